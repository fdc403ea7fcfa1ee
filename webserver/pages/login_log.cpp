/*
 * Turns events into log lines through a table of addresses, so that repeated events become counts
 * instead of lines. An event enters at LoginLog::note or LanguageLog::note, which word it and pass
 * it to AddressLog::note; that calls flush first and then tells, counts or drops the event. flush
 * closes a period that has ended before it writes the counts that are due, because closing is what
 * frees the line budget. No timer runs here: a due line appears at the next call of note or flush.
 */
#include "webserver/pages/login_log.h"

#include <algorithm>

namespace {

constexpr char kPrefix[] = "Web interface: ";

std::string refusalLine(const std::string& address, LoginRefusal what, int wait) {
  switch (what) {
    case LoginRefusal::failed:
      // The prefix is a char array, so one operand has to be a std::string before + can join them.
      return kPrefix + std::string("failed login from ") + address;
    case LoginRefusal::throttled:
      return kPrefix + std::string("refused the login from ") + address +
             " unchecked, after its failures it may try again in " + std::to_string(wait) + " s";
    case LoginRefusal::busy:
      break;
  }
  return kPrefix + std::string("too many logins in progress, refused the login from ") + address;
}

// The sorts are indexed by the LoginRefusal value cast to int, so they must stay in the order of
// that enum: failed 0, throttled 1, busy 2.
const AddressLog::Words kRefusalWords = {
    "refused login",
    "refused logins",
    {" failed", " refused unchecked after earlier failures", " refused while too many logins were in progress"},
    1,
};

const AddressLog::Words kLanguageWords = {
    "login page language choice",
    "login page language choices",
    {" switched", " refused", nullptr},
    2,
};

}  // namespace

AddressLog::AddressLog(const Words& words, LoginClock::duration period) : words_(words), period_(period) {}

LoginClock::time_point AddressLog::dueAt(const Entry& e) const {
  // A named address's counts are due a period after its last line; a new
  // or held-back one's with the end of this period.
  return e.named && !e.heldBack ? e.since + period_ : periodStart_ + period_;
}

bool AddressLog::due(const Entry& e, LoginClock::time_point now) const {
  return e.total() > 0 && (e.heldBack || !e.named || now - e.since >= period_);
}

std::string AddressLog::events(long long count) const {
  return std::to_string(count) + " " + (count == 1 ? words_.one : words_.many);
}

std::string AddressLog::countLine(const std::string& address, const Entry& e, LoginClock::time_point now) const {
  // duration_cast cuts off the fraction, so the added 500 ms rounds to the nearest second: 59.6 s
  // gives 60, 59.4 s gives 59.
  const long long seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now - e.since + std::chrono::milliseconds(500)).count();
  std::string line = kPrefix + std::to_string(e.total()) + (e.named ? " more " : " ") +
                     (e.total() == 1 ? words_.one : words_.many) + " from " + address + " in the last " +
                     std::to_string(seconds) + " s:";
  const char* separator = " ";
  for (int i = 0; i < 3; ++i) {
    // Skipping zero counts also keeps a null word, such as the third of kLanguageWords, out of the
    // string; a sort without a word must therefore stay uncounted.
    if (e.counts[i] == 0) continue;
    line += separator + std::to_string(e.counts[i]) + words_.sorts[i];
    separator = ", ";
  }
  return line;
}

// The heldBack flags stay set, so writeDue, which flush calls next, still finds these entries due
// and can give them lines from the reset budget. The new period starts at `now`, not where the old
// one ended: with a period of a minute, an idle hour costs one period end, not sixty.
void AddressLog::endPeriod(LoginClock::time_point now, LoginLogLines& lines) {
  std::size_t addresses = 0;
  long long held = 0;
  for (const auto& item : entries_) {
    if (!item.second.heldBack) continue;
    ++addresses;
    held += item.second.total();
  }
  if (addresses > 0 || unkept_ > 0) {
    std::string line = kPrefix;
    if (addresses > 0) {
      line += events(held) + " from " + std::to_string(addresses) +
              (addresses == 1 ? " address wait" : " addresses wait") + " for their lines (at most " +
              std::to_string(kLinesPerPeriod) + " a minute)";
    }
    if (unkept_ > 0) {
      line += std::string(addresses > 0 ? "; " : "") + events(unkept_) + " came from addresses beyond the " +
              std::to_string(kMaxAddresses) + " that the log keeps apart";
    }
    lines.push_back({words_.level, line});
  }
  periodStart_ = now;
  linesInPeriod_ = 0;
  unkept_ = 0;
}

void AddressLog::writeDue(LoginClock::time_point now, LoginLogLines& lines) {
  // Pointers into the map stay valid here: erasing from an unordered_map invalidates only the
  // erased element, and nothing is inserted before they are used.
  std::vector<std::pair<const std::string*, Entry*>> waiting;
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = it->second;
    if (e.total() == 0 && now - e.since >= period_) {
      // Told and quiet for a period: its next event is told at once.
      it = entries_.erase(it);
      continue;
    }
    if (due(e, now)) waiting.emplace_back(&it->first, &e);
    ++it;
  }
  // Addresses never named first, then the longest waiting.
  std::sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
    if (a.second->named != b.second->named) return !a.second->named;
    return a.second->since < b.second->since;
  });
  for (auto& item : waiting) {
    Entry& e = *item.second;
    // Lines told at once by note use the same budget. With 290 already written and 25 entries
    // waiting, 10 get their line and 15 are marked for the summary.
    if (linesInPeriod_ >= kLinesPerPeriod) {
      e.heldBack = true;
      continue;
    }
    lines.push_back({words_.level, countLine(*item.first, e, now)});
    ++linesInPeriod_;
    // The fresh entry drops the counts and the heldBack flag; its next count line is due one
    // period from now.
    e = Entry();
    e.named = true;
    e.since = now;
  }
  // Computed anew from the remaining entries, since the old minimum may belong to an entry just
  // written.
  nextDue_ = LoginClock::time_point::max();
  for (const auto& item : entries_) {
    if (item.second.total() > 0) nextDue_ = std::min(nextDue_, dueAt(item.second));
  }
}

LoginLogLines AddressLog::flush(LoginClock::time_point now) {
  LoginLogLines lines;
  // The first call starts the period at `now`; a default time_point would measure it from the
  // clock's epoch.
  if (!started_) {
    started_ = true;
    periodStart_ = now;
  }
  const bool periodEnded = now - periodStart_ >= period_;
  if (now < nextDue_ && !periodEnded) return lines;
  if (periodEnded) endPeriod(now, lines);
  writeDue(now, lines);
  return lines;
}

LoginLogLines AddressLog::note(const std::string& address, int sort, LoginLogLines told,
                               LoginClock::time_point now) {
  LoginLogLines lines = flush(now);
  auto it = entries_.find(address);
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxAddresses) {
      ++unkept_;
      return lines;
    }
    it = entries_.emplace(address, Entry()).first;
  }
  Entry& e = it->second;
  // The age is tested here as well because flush may have returned early and left an expired entry
  // in the map. With a 60 s period and a line at 0 s, an event at 20 s is counted, while one at 70
  // s with nothing counted before it is quiet and can be told.
  const bool quiet = e.total() == 0 && (!e.named || now - e.since >= period_);
  if (quiet && linesInPeriod_ < kLinesPerPeriod) {
    lines.insert(lines.end(), told.begin(), told.end());
    // A told event takes one unit of the budget even when `told` holds a detail line too.
    ++linesInPeriod_;
    e.named = true;
    e.since = now;
    return lines;
  }
  if (quiet) {
    // Due, but over this period's limit: it waits for the next one.
    e.since = now;
    e.heldBack = true;
  }
  ++e.counts[sort];
  // A new count can only bring the next due moment forward; without this, flush would return early
  // past it.
  nextDue_ = std::min(nextDue_, dueAt(e));
  return lines;
}

LoginLog::LoginLog(LoginClock::duration period) : AddressLog(kRefusalWords, period) {}

LoginLogLines LoginLog::note(const std::string& address, LoginRefusal what, const std::string& detail, int wait,
                             LoginClock::time_point now) {
  LoginLogLines told;
  if (!detail.empty()) told.push_back({2, detail});
  told.push_back({1, refusalLine(address, what, wait)});
  return AddressLog::note(address, static_cast<int>(what), told, now);
}

LanguageLog::LanguageLog(LoginClock::duration period) : AddressLog(kLanguageWords, period) {}

LoginLogLines LanguageLog::note(const std::string& address, LanguageChoice what, const std::string& detail,
                                LoginClock::time_point now) {
  const char* done = what == LanguageChoice::switched ? "switched" : "refused";
  LoginLogLines told;
  if (!detail.empty()) told.push_back({2, detail});
  told.push_back({2, kPrefix + std::string("login page language ") + done + " from " + address});
  return AddressLog::note(address, static_cast<int>(what), told, now);
}
