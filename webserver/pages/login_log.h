#ifndef ZIRADIZI_WEBSERVER_PAGES_LOGIN_LOG_H
#define ZIRADIZI_WEBSERVER_PAGES_LOGIN_LOG_H

// The log lines of what anyone may post to the login page, bounded whatever
// the flood: refused logins (LoginLog) and choices of its language
// (LanguageLog), each in a log of its own.
//
// An event from an address that had no line within the last period (a
// minute) is told at once. Further events from that address are counted,
// and once its period has passed one line gives their count: an address
// adds at most one line a period. At most kLinesPerPeriod address lines are
// written in a period; the addresses over that limit wait for a later
// period, those never named first, and a summary line at the end of the
// period tells how many events from how many addresses wait. So a flood of
// any size adds at most kLinesPerPeriod lines and a summary a minute, and
// every address is named, late when the flood is large. At most
// kMaxAddresses addresses are kept apart; events from further addresses
// are only counted in the summary.
//
// The classes are plain data: they answer the lines to write, and the
// caller writes them (outside its locks).

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "webserver/pages/login_attempts.h"

enum class LoginRefusal { failed, throttled, busy };

// A line to write, at its log level.
struct LoginLogLine {
  int level;
  std::string text;
};
using LoginLogLines = std::vector<LoginLogLine>;

// The bounded log of one kind of event, with up to three sorts of it.
class AddressLog {
 public:
  static constexpr std::size_t kLinesPerPeriod = 300;
  static constexpr std::size_t kMaxAddresses = 4096;

  // What the log's lines call its events.
  struct Words {
    const char* one;       // "refused login"
    const char* many;      // "refused logins"
    const char* sorts[3];  // as a count line lists them: " failed"; null: none
    int level;             // of its address, count and summary lines
  };

  // The lines that are due at `now`: the counts of addresses whose period
  // has passed, and the summary of a period that has ended. Cheap while
  // nothing is due.
  LoginLogLines flush(LoginClock::time_point now);

 protected:
  AddressLog(const Words& words, LoginClock::duration period);
  // An event of sort `sort` from `address` at `now`; `told` are the lines
  // that tell it when it is told at once. Answers the lines to write now.
  LoginLogLines note(const std::string& address, int sort, LoginLogLines told, LoginClock::time_point now);

 private:
  struct Entry {
    bool named = false;             // it had a line
    bool heldBack = false;          // a line of it was due, over the limit
    LoginClock::time_point since;   // its last line, or its first counted event
    int counts[3] = {0, 0, 0};      // events since, by sort
    int total() const { return counts[0] + counts[1] + counts[2]; }
  };

  // When the next line of `e` (an entry with events counted) is due.
  LoginClock::time_point dueAt(const Entry& e) const;
  bool due(const Entry& e, LoginClock::time_point now) const;
  std::string events(long long count) const;
  std::string countLine(const std::string& address, const Entry& e, LoginClock::time_point now) const;
  void endPeriod(LoginClock::time_point now, LoginLogLines& lines);
  void writeDue(LoginClock::time_point now, LoginLogLines& lines);

  Words words_;
  LoginClock::duration period_;
  std::unordered_map<std::string, Entry> entries_;
  LoginClock::time_point periodStart_;
  bool started_ = false;
  std::size_t linesInPeriod_ = 0;
  // Events from addresses beyond kMaxAddresses in this period.
  long long unkept_ = 0;
  // No line is due before this moment (nor the end of the period).
  LoginClock::time_point nextDue_ = LoginClock::time_point::max();
};

// The refused logins.
class LoginLog : public AddressLog {
 public:
  explicit LoginLog(LoginClock::duration period = std::chrono::minutes(1));

  // A refused login from `address` at `now`. `detail` (may be empty) is a
  // line told before the address's own line when that is written at once
  // (PAM's reason for a failure, at level 2; the others are at level 1);
  // `wait` the seconds a throttled address must still wait.
  LoginLogLines note(const std::string& address, LoginRefusal what, const std::string& detail, int wait,
                     LoginClock::time_point now);
};

// The languages that clients who have not logged in post to the login page:
// every line at level 2.
class LanguageLog : public AddressLog {
 public:
  explicit LanguageLog(LoginClock::duration period = std::chrono::minutes(1));

  // A language from `address` at `now`. `detail` is the line that tells it
  // (the catalogue's switch, or the refusal of the name), told before the
  // address's own line when that is written at once.
  LoginLogLines note(const std::string& address, LanguageChoice what, const std::string& detail,
                     LoginClock::time_point now);
};

#endif
