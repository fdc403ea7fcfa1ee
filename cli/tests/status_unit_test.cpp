// Pure parts of the remote status server: the alarm schedule, the cookie
// comparison, the progress element built from a status record, the
// admission of connections to its table, the order of a turn's answers, the
// bounds of a request and the start report on its pipe.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/tests/time_factor.h"
#include "cli/status_server/answer_queue.h"
#include "cli/status_server/connection_table.h"
#include "cli/status_server/limits.h"
#include "cli/status_server/request_answer.h"
#include "cli/status_server/server_process.h"
#include "webserver/httpd/admission.h"

namespace {

using status_server::constantTimeEquals;
using status_server::nextAlarmDelay;

TEST(StatusServerAlarms, TwentySecondAlarmStopsTheServer1263SecondsAfterTheLoopBegan) {
  std::vector<unsigned> alarm_times;
  unsigned now = status_server::kFirstAlarmSeconds;
  for (int count = 0;; ++count) {
    ASSERT_LT(count, 100) << "the schedule never stops the server";
    alarm_times.push_back(now);
    unsigned delay = nextAlarmDelay(count);
    if (delay == 0) break;
    now += delay;
  }
  ASSERT_EQ(alarm_times.size(), 22u);
  EXPECT_EQ(alarm_times[0], 3u);
  EXPECT_EQ(alarm_times[1], 63u);
  EXPECT_EQ(alarm_times[20], 1203u);
  EXPECT_EQ(alarm_times.back(), 1263u);
}

TEST(StatusServerCookie, ComparesWholeTexts) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"abc", "abc", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abd", "abc", false},
      {"", "abc", false},
      {"abc", "", false},
      {"abc", "abcd", false},  // a prefix is not the cookie
      {"abcd", "abc", false},
      {std::string("ab\0c", 4), std::string("ab\0d", 4), false},
      {std::string("ab\0", 3), "ab", false},
      {"\xff\x80", "\xff\x80", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(constantTimeEquals(c.a, c.b), c.equal) << "'" << c.a << "' vs '" << c.b << "'";
  }
}

// A record as the installer leaves it, built without the shared segment.
class ProgressElement : public ::testing::Test {
 protected:
  ProgressElement() { std::memset(&record_, 0, sizeof record_); }

  std::string print() {
    TiXmlElement progress("progress");
    fillProgressElement(progress, record_);
    std::ostringstream out;
    out << progress;
    return out.str();
  }

  StatusRecord record_;
};

TEST_F(ProgressElement, ZeroRecordHasStageAndStepOnly) {
  EXPECT_EQ(print(),
            "<progress><stage stage=\"0\" stage_n=\"0\" id=\"\" title=\"\" />"
            "<step step=\"0\" step_n=\"0\" id=\"\" title=\"\" /></progress>");
}

// The line end of a multi-line report is written as a character reference,
// so the answer stays on one line.
TEST_F(ProgressElement, FailedRunPutsFlagsInOrderAndTheErrorFirst) {
  record_.stage = 4;
  record_.last_stage = 4;
  copyToField(record_.stage_id, "inst");
  copyToField(record_.stage_title, "Starting installation of packages");
  record_.step = 2;
  record_.step_count = 5;
  copyToField(record_.step_id, "pkg");
  copyToField(record_.step_title, "Installing x");
  record_.finished = 1;
  record_.failed = 1;
  copyToField(record_.error_text, "boom\nline 2");
  EXPECT_EQ(
      print(),
      "<progress finished=\"true\" failed=\"true\"><error>boom&#x0A;line 2</error>"
      "<stage stage=\"4\" stage_n=\"4\" id=\"inst\" title=\"Starting installation of packages\" />"
      "<step step=\"2\" step_n=\"5\" id=\"pkg\" title=\"Installing x\" /></progress>");
}

TEST_F(ProgressElement, FinishedRunWithoutFailureHasNoErrorChild) {
  record_.finished = 1;
  copyToField(record_.error_text, "stale text of an earlier failure");
  const std::string text = print();
  EXPECT_EQ(text.find("<progress finished=\"true\"><stage "), 0u) << text;
  EXPECT_EQ(text.find("failed"), std::string::npos) << text;
  EXPECT_EQ(text.find("stale"), std::string::npos) << text;
}

TEST_F(ProgressElement, TextsAreEscapedAndFullFieldsDoNotRunOver) {
  record_.failed = 1;
  record_.finished = 1;
  copyToField(record_.error_text, "a<b & c>d");
  copyToField(record_.step_title, "say \"hi\"");
  // A field filled to its last byte without a terminator ends at its size.
  std::memset(record_.stage_id, 'x', sizeof record_.stage_id);
  const std::string text = print();
  EXPECT_NE(text.find("<error>a&lt;b &amp; c&gt;d</error>"), std::string::npos) << text;
  EXPECT_NE(text.find("title='say &quot;hi&quot;'"), std::string::npos) << text;
  EXPECT_NE(text.find("id=\"" + std::string(sizeof record_.stage_id, 'x') + "\""),
            std::string::npos)
      << text;
}

// ---- The admission of a newcomer to the connection table.

using status_server::Admission;
using status_server::ConnectionTable;

// A connection of the table as a case writes it: reading, answering, or
// (queued) its request whole and waiting for its answer.
struct Held {
  std::string client;
  bool reading;
  long long since;
  bool queued = false;
};

// `count` connections of `client`, reading or answering, the first waiting
// since `since` ms and each later one a millisecond later.
std::vector<Held> entries(int count, const std::string& client, bool reading, long long since) {
  std::vector<Held> table;
  for (int i = 0; i < count; ++i) table.push_back({client, reading, since + i});
  return table;
}

// `count` connections of as many addresses ("<prefix>0", "<prefix>1", ...),
// as entries() makes them.
std::vector<Held> spread(int count, const std::string& prefix, bool reading, long long since) {
  std::vector<Held> table;
  for (int i = 0; i < count; ++i) table.push_back({prefix + std::to_string(i), reading, since + i});
  return table;
}

// `count` connections of as many addresses whose requests came whole and
// wait for their answers.
std::vector<Held> waiting(int count, const std::string& prefix) {
  std::vector<Held> table;
  for (int i = 0; i < count; ++i) table.push_back({prefix + std::to_string(i), false, 0, true});
  return table;
}

std::vector<Held> joined(std::initializer_list<std::vector<Held>> parts) {
  std::vector<Held> table;
  for (const std::vector<Held>& part : parts) table.insert(table.end(), part.begin(), part.end());
  return table;
}

TEST(StatusServerAdmission, ShareCapGraceAndTheConnectionThatGivesItsPlaceUp) {
  const int full = 64;
  const int share = 8;
  // Long after every connection of the cases came, unless a case says.
  const long long late = 100000;
  const long long grace = status_server::kGraceMs;
  const Admission::Outcome admit = Admission::kAdmit, replace = Admission::kReplace,
                           refuse = Admission::kRefuse;
  struct Case {
    const char* name;
    std::vector<Held> table;
    std::string newcomer;
    Admission::Outcome outcome;
    int replaced;  // for kReplace: the index of the case's table
    long long now;
  };
  const Case cases[] = {
      {"an empty table", {}, "m", admit, 0, late},
      {"room, the address under its share",
       joined({entries(share - 1, "m", true, 100), spread(20, "f", true, 0)}), "m", admit, 0, late},
      {"room, but the address holds its share", joined({entries(share, "m", false, 100)}), "m", refuse, 0,
       late},
      {"a full table and the address holds its share, though some read",
       joined({entries(share, "m", true, 0), spread(full - share, "f", true, 100)}), "m", refuse, 0, late},
      {"a full table of readers: the one that has waited longest goes",
       joined({spread(20, "f", true, 200), entries(1, "old", true, 50), spread(full - 21, "g", true, 300)}),
       "m", replace, 20, late},
      {"the oldest reader has had its time to the millisecond",
       joined({spread(20, "f", true, 200), entries(1, "old", true, 50), spread(full - 21, "g", true, 300)}),
       "m", replace, 20, 50 + grace},
      {"every reader younger than the grace: the newcomer is closed",
       joined({spread(20, "f", true, 200), entries(1, "old", true, 50), spread(full - 21, "g", true, 300)}),
       "m", refuse, 0, 50 + grace - 1},
      {"young readers and answering ones idle for long: the newcomer is closed all the same",
       joined({spread(10, "a", false, 0), spread(full - 10, "f", true, 1000)}), "m", refuse, 0, 1000 + grace - 1},
      {"answering ones idle longer than every reader still stay",
       joined({spread(10, "a", false, 0), spread(full - 11, "f", true, 500), entries(1, "r", true, 400)}),
       "m", replace, full - 1, late},
      {"a full table of readers of one address at its share and others: still the oldest reader",
       joined({entries(share, "s", true, 300), spread(full - share - 1, "f", true, 200),
               entries(1, "f-old", true, 10)}),
       "f-old", replace, full - 1, late},
      {"every one answering: of the address that holds the most, the idlest",
       joined({spread(full - 5, "a", false, 0), entries(5, "big", false, 100)}), "m", replace, full - 5, late},
      {"every one answering, each address holding one, a new address: the idlest",
       joined({spread(full - 1, "a", false, 100), entries(1, "z", false, 20)}), "m", replace, full - 1, late},
      {"every one answering, the newcomer's address holds as many as any: refused",
       joined({spread(full - 1, "a", false, 100), entries(1, "m", false, 20)}), "m", refuse, 0, late},
      // A request that came whole is owed its answer: its connection is no
      // reader and gives its place up to none.
      {"a full table of readers whose oldest came whole: the next oldest reader goes",
       joined({waiting(1, "q"), spread(full - 1, "f", true, 200)}), "m", replace, 1, late},
      {"the idlest of the address that holds the most waits for its answer: that address's next goes",
       joined({waiting(1, "big"), entries(4, "big", false, 100), spread(full - 5, "a", false, 50)}), "m",
       replace, 1, late},
      {"every other one waits for its answer: the answering one goes",
       joined({waiting(full - 1, "q"), entries(1, "a", false, 20)}), "m", replace, full - 1, late},
      {"every place waits for its answer: the newcomer is closed", waiting(full, "q"), "m", refuse, 0,
       late},
  };
  for (const Case& c : cases) {
    ConnectionTable table(full);
    ASSERT_EQ(table.share(), static_cast<std::size_t>(share));
    ASSERT_LE(c.table.size(), static_cast<std::size_t>(full)) << c.name;
    for (std::size_t i = 0; i < c.table.size(); ++i) {
      const Held& h = c.table[i];
      table.enter(static_cast<int>(i), h.client, h.reading || h.queued, h.since);
      if (h.queued) table.queued(static_cast<int>(i));
    }
    const Admission admission = table.admissionFor(c.newcomer, c.now);
    EXPECT_EQ(admission.outcome, c.outcome) << c.name;
    if (c.outcome == replace && admission.outcome == replace) {
      EXPECT_EQ(admission.replaced, c.replaced) << c.name;
    }
  }
}

// The table follows its connections: a reader that answers is no longer
// the one to go, a place given up is free again, and the share counts
// what an address holds now.
TEST(StatusServerAdmission, TheTableFollowsItsConnections) {
  const long long grace = status_server::kGraceMs;
  ConnectionTable table(2);
  EXPECT_EQ(table.share(), 1u) << "an eighth of a small table is one place";
  table.enter(7, "a", true, 0);
  EXPECT_EQ(table.fullUntil(1), std::nullopt) << "room";
  table.enter(9, "b", true, 10);
  // Full of readers: the wait for the oldest to have had its time.
  EXPECT_EQ(table.fullUntil(1), grace);
  EXPECT_EQ(table.fullUntil(grace), std::nullopt);
  EXPECT_EQ(table.admissionFor("c", 1000).replaced, 7);
  table.answeringSince(7, 20);
  EXPECT_EQ(table.fullUntil(1), 10 + grace) << "the answering one is no reader";
  EXPECT_EQ(table.admissionFor("c", 1000).replaced, 9) << "the answering one is no reader";
  table.answeringSince(9, 30);
  EXPECT_EQ(table.fullUntil(1), std::nullopt)
      << "none reads: the newcomer may take an answering one's place";
  // Every one answers: of the addresses that hold the most (one each), the
  // idlest.
  EXPECT_EQ(table.admissionFor("c", 1000).replaced, 7);
  EXPECT_EQ(table.admissionFor("a", 1000).outcome, Admission::kRefuse) << "a holds its share";
  table.leave(7);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.held("a"), 0u);
  EXPECT_EQ(table.admissionFor("a", 1000).outcome, Admission::kAdmit);

  // The moment a place comes free may be any value of the clock, its zero
  // too.
  ConnectionTable early(1);
  early.enter(1, "a", true, -grace);
  EXPECT_EQ(early.fullUntil(-1), std::optional<long long>(0));
}

// The rule's decisions over a whole table of `capacity` places, as a scan
// of it finds them, for a newcomer of each of `clients`: the share, room,
// the oldest reader once it has had its time, and when none reads the web
// server's choice at its cap among the answering ones (a connection whose
// request waits for its answer is none of the candidates).
std::vector<Admission> scanned(const std::map<int, Held>& table, std::size_t capacity,
                               const std::vector<std::string>& clients, long long now) {
  std::vector<int> ids;
  std::vector<shttpd::cap_candidate> candidates;
  std::map<std::string, int> held;
  int oldest_reader = -1;
  for (const auto& [id, h] : table) {
    ++held[h.client];
    if (h.queued) continue;
    ids.push_back(id);
    candidates.push_back({&h.client, shttpd::request_state::answered, h.since});
    if (h.reading && (oldest_reader < 0 || h.since < table.at(oldest_reader).since)) {
      oldest_reader = id;
    }
  }
  const int share = shttpd::client_share(static_cast<int>(capacity));
  const auto held_by = [&](const std::string& key) {
    const auto at = held.find(key);
    return at != held.end() ? at->second : 0;
  };
  std::vector<Admission> decisions;
  for (const std::string& newcomer : clients) {
    const int newcomer_held = held_by(newcomer);
    if (newcomer_held >= share) {
      decisions.push_back({Admission::kRefuse, 0});
    } else if (table.size() < capacity) {
      decisions.push_back({Admission::kAdmit, 0});
    } else if (oldest_reader >= 0) {
      const bool had_its_time = now - table.at(oldest_reader).since >= status_server::kGraceMs;
      decisions.push_back(had_its_time ? Admission{Admission::kReplace, oldest_reader}
                                       : Admission{Admission::kRefuse, 0});
    } else {
      const int chosen = shttpd::choose_at_cap(candidates, newcomer_held, held_by);
      if (chosen == shttpd::REFUSE_NEWCOMER) {
        decisions.push_back({Admission::kRefuse, 0});
      } else {
        decisions.push_back({Admission::kReplace, ids[static_cast<std::size_t>(chosen)]});
      }
    }
  }
  return decisions;
}

// The table keeps its candidates in order as connections come, answer and
// go: after every change of a long run of them, its decision for a
// newcomer of each address is the rule's over the whole table.
TEST(StatusServerAdmission, TheDecisionAfterEveryChangeIsTheRulesOverTheWholeTable) {
  const std::size_t full = 64;
  const std::vector<std::string> clients = {"a", "b", "c", "d", "e", "f",
                                            "g", "h", "i", "j", "k", "l"};
  ConnectionTable table(full);
  std::map<int, Held> mirror;
  std::mt19937 random(84);
  const auto any_held = [&] {
    auto at = mirror.begin();
    std::advance(at, static_cast<long>(random() % mirror.size()));
    return at->first;
  };
  // Every change comes a millisecond or more after the last: no two waits
  // are equal, so that the choice is one connection. In some stretches
  // newcomers mostly read, in others they mostly answer at once.
  long long now = 0;
  for (int change = 0; change < 6000; ++change) {
    now += 1 + static_cast<long long>(random() % 3);
    const bool readers_come = change / 500 % 2 == 0;
    const unsigned what = random() % 8;
    if (what == 0 && !mirror.empty()) {
      const int id = any_held();
      table.leave(id);
      mirror.erase(id);
    } else if (what < 4) {
      // A newcomer, taken in as the server takes it.
      const bool reading = random() % (readers_come ? 2 : 16) == 0;
      const Held h{clients[random() % clients.size()], reading, now};
      const Admission admission = table.admissionFor(h.client, now);
      int id = -1;
      if (admission.outcome == Admission::kReplace) {
        id = admission.replaced;
        table.leave(id);
        mirror.erase(id);
      } else if (admission.outcome == Admission::kAdmit) {
        while (id < 0 || mirror.count(id) != 0) id = static_cast<int>(random() % (2 * full));
      }
      if (id >= 0) {
        table.enter(id, h.client, h.reading, h.since);
        mirror[id] = h;
      }
    } else if (!mirror.empty()) {
      // Time in which nothing changes lets readers have their grace.
      if (what == 4) now += status_server::kGraceMs / 8;
      const int id = any_held();
      if (what == 5 && mirror[id].reading) {
        // Its request came whole: it waits for its answer.
        table.queued(id);
        mirror[id].reading = false;
        mirror[id].queued = true;
      } else {
        table.answeringSince(id, now);
        mirror[id] = {mirror[id].client, false, now};
      }
    }
    ASSERT_EQ(table.size(), mirror.size());
    const std::vector<Admission> wanted = scanned(mirror, full, clients, now);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      const Admission got = table.admissionFor(clients[i], now);
      const std::string what_of =
          "change " + std::to_string(change) + ", a newcomer of " + clients[i];
      ASSERT_EQ(got.outcome, wanted[i].outcome) << what_of;
      if (got.outcome == Admission::kReplace) {
        ASSERT_EQ(got.replaced, wanted[i].replaced) << what_of;
      }
    }
  }
}

TEST(StatusServerAdmission, TheTableHoldsWhatTheProcessMayOpenLessItsReserve) {
  const std::size_t reserve = status_server::kReservedDescriptors;
  EXPECT_EQ(status_server::tableCapacity(1024), 1024 - reserve);
  EXPECT_EQ(status_server::tableCapacity(48), 48 - reserve);
  EXPECT_EQ(status_server::tableCapacity(1048576), status_server::kMaxConnections);
  EXPECT_EQ(status_server::tableCapacity(reserve), 1u);
  EXPECT_EQ(status_server::tableCapacity(0), 1u);
}

// The requests that came whole: one address after the other, each
// address's in the order they came, a part of each in a turn, and no more
// waiting of one address than its part.
TEST(StatusServerAdmission, WholeRequestsAreAnsweredAddressByAddress) {
  using status_server::AnswerQueue;
  const std::size_t part = status_server::kTurnRequestsPerClient;
  const std::size_t waiting = status_server::kPendingRequestsPerClient;
  // The ids of a turn's requests (their serial numbers are the ids).
  const auto ids = [](const std::vector<AnswerQueue::Request>& turn) {
    std::vector<int> taken;
    for (const AnswerQueue::Request& request : turn) taken.push_back(request.first);
    return taken;
  };
  const auto add = [](AnswerQueue& queue, const std::string& client, int id) {
    return queue.add(client, {id, static_cast<std::uint64_t>(id)});
  };

  AnswerQueue turns;
  const char* clients[] = {"a", "a", "a", "b", "a", "c", "b"};
  for (int id = 0; id < 7; ++id) ASSERT_TRUE(add(turns, clients[id], id));
  EXPECT_EQ(ids(turns.takeTurn()), (std::vector<int>{0, 3, 5, 1, 6, 2, 4}));
  EXPECT_TRUE(turns.empty());

  // A flood of one address ahead of a monitor: the monitor's comes second,
  // the flood's others wait for the next turns, and its requests beyond
  // what one address may have waiting are refused.
  AnswerQueue flood;
  int id = 0;
  for (std::size_t i = 0; i < waiting; ++i) ASSERT_TRUE(add(flood, "f", id++));
  EXPECT_FALSE(add(flood, "f", 1000)) << "one more than an address may have waiting";
  ASSERT_TRUE(add(flood, "m", 2000));
  std::vector<int> first = {0, 2000};
  for (std::size_t i = 1; i < part; ++i) first.push_back(static_cast<int>(i));
  EXPECT_EQ(ids(flood.takeTurn()), first);
  EXPECT_TRUE(add(flood, "f", 1001)) << "room again after a turn";
  std::vector<int> second;
  for (std::size_t i = part; i < 2 * part; ++i) second.push_back(static_cast<int>(i));
  EXPECT_EQ(ids(flood.takeTurn()), second);
  std::size_t answered = 2 * part + 1;
  while (!flood.empty()) answered += flood.takeTurn().size();
  EXPECT_EQ(answered, waiting + 2);
}

// ---- The start report between the server and the installer.

// A pipe, as the server and the installer share it.
struct Pipe {
  Pipe() {
    if (::pipe(fds) != 0) ADD_FAILURE() << "pipe";
  }
  ~Pipe() {
    closeWriter();
    ::close(fds[0]);
  }
  void closeWriter() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }

  int fds[2] = {-1, -1};
};

TEST(StatusServerStartReport, WhatTheServerSaysBecomesTheLogLine) {
  // Long enough that the reports which end at once are not mistaken for
  // the ones which wait for the limit.
  const int timeout_ms = core_test::time_bound(500);
  const std::string not_started = "Server for reporting status did not start: port 10108: ";
  struct Case {
    const char* name;
    std::function<void(int)> server;  // writes to the pipe
    bool closes;                      // then ends its side
    std::string line;
  };
  const Case cases[] = {
      {"listening", [](int fd) { start_report::reportListening(fd, 4321); }, true,
       "Server for reporting status run OK: pid=4321"},
      {"listening, the pipe still open", [](int fd) { start_report::reportListening(fd, 77); }, false,
       "Server for reporting status run OK: pid=77"},
      {"the bind failed",
       [](int fd) { start_report::reportFailure(fd, "ERROR on binding: Address already in use\n"); },
       true, not_started + "ERROR on binding: Address already in use"},
      {"a text of several lines stays one line",
       [](int fd) { start_report::reportFailure(fd, "first\nsecond\r\n\n"); }, false,
       not_started + "first second"},
      {"ended without a word", [](int) {}, true, not_started + "it ended without reporting that it listens"},
      {"ended within its line",
       [](int fd) { ASSERT_EQ(::write(fd, "listening 12", 12), 12); }, true,
       not_started + "it ended without reporting that it listens"},
      {"silent", [](int) {}, false,
       not_started + "no report that it listens within " + std::to_string(timeout_ms) + " ms"},
      {"not a report", [](int fd) { ASSERT_EQ(::write(fd, "listening 12x\n", 14), 14); }, true,
       not_started + "unreadable start report"},
  };
  for (const Case& c : cases) {
    Pipe pipe;
    c.server(pipe.fds[1]);
    if (c.closes) pipe.closeWriter();
    const auto begun = std::chrono::steady_clock::now();
    const start_report::StartReport report =
        start_report::readStartReport(pipe.fds[0], std::chrono::milliseconds(timeout_ms));
    const auto waited = std::chrono::steady_clock::now() - begun;
    EXPECT_EQ(status_server::startLogLine(report, timeout_ms), c.line) << c.name;
    if (c.closes || report.outcome != start_report::StartReport::kLate) {
      EXPECT_LT(waited, std::chrono::milliseconds(timeout_ms)) << c.name << ": waited for the time limit";
    } else {
      EXPECT_GE(waited, std::chrono::milliseconds(timeout_ms)) << c.name << ": gave up early";
    }
  }
}

// A long error text is cut to the report's line, which the installer still
// reads whole.
TEST(StatusServerStartReport, ALongReasonIsCut) {
  Pipe pipe;
  start_report::reportFailure(pipe.fds[1], std::string(5000, 'e'));
  const start_report::StartReport report =
      start_report::readStartReport(pipe.fds[0], std::chrono::milliseconds(300));
  ASSERT_EQ(report.outcome, start_report::StartReport::kFailed);
  EXPECT_EQ(report.reason, std::string(1023 - 7, 'e'));
}

// The answer crosses the network: the error text's URL passwords are
// masked, whatever the record holds.
TEST_F(ProgressElement, TheServersAnswerMasksTheUrlPasswordsOfTheErrorText) {
  record_.finished = 1;
  record_.failed = 1;
  copyToField(record_.error_text,
              "Cannot parse /m/http_/zz_S3cret@h_9/t.inf3 of http://zz:S3cr/et@h:9/ [mail a@b]");
  const std::string answer = answerStatusRequest("<status/>", record_);
  EXPECT_NE(answer.find("<error>Cannot parse /m/http_/zz_***@h_9/t.inf3 of http://zz:***@h:9/ "
                        "[mail a@b]</error>"),
            std::string::npos)
      << answer;
}

// A request is refused unparsed beyond its bounds, at the byte and at the
// '<' that crosses them; at the bounds it is parsed and answered.
TEST_F(ProgressElement, RequestsBeyondTheirBoundsAreRefusedUnparsed) {
  const std::string parse_error = "<error text=\"error parse request\" />";
  const std::size_t bytes = status_server::kMaxRequestBytes;
  const std::size_t tags = status_server::kMaxRequestTags;
  // <status note="..."/> of `size` bytes.
  const auto of_size = [](std::size_t size) {
    return "<status note=\"" + std::string(size - 17, 'x') + "\"/>";
  };
  // A root holding empty elements: `count` '<' in all.
  const auto of_tags = [](std::size_t count) {
    std::string text = "<s>";
    for (std::size_t i = 2; i < count; ++i) text += "<a/>";
    return text + "</s>";
  };
  struct Case {
    std::string request;
    bool answered;
  };
  const Case cases[] = {
      {of_size(bytes), true},
      {of_size(bytes + 1), false},
      {of_tags(tags), true},
      {of_tags(tags + 1), false},
  };
  for (const Case& c : cases) {
    const std::string answer = answerStatusRequest(c.request, record_);
    if (c.answered) {
      EXPECT_EQ(answer.rfind("<progress>", 0), 0u) << c.request.size() << " bytes: " << answer;
    } else {
      EXPECT_EQ(answer, parse_error) << c.request.size() << " bytes";
    }
  }
  ASSERT_EQ(of_size(bytes).size(), bytes);
  const std::string at_tags = of_tags(tags);
  ASSERT_EQ(static_cast<std::size_t>(std::count(at_tags.begin(), at_tags.end(), '<')), tags);
}

}  // namespace
