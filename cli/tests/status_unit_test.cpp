// Pure parts of the remote status server: the alarm schedule, the cookie
// comparison, the progress element built from a status record, the
// admission of connections to its table and the start report on its pipe.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/tests/time_factor.h"
#include "cli/status_server.h"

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
using status_server::TableEntry;

// `count` connections of `client`, reading or answering, the first waiting
// since `since` ms and each later one a millisecond later.
std::vector<TableEntry> entries(int count, const std::string& client, bool reading, long long since) {
  std::vector<TableEntry> table;
  for (int i = 0; i < count; ++i) table.push_back({client, reading, since + i});
  return table;
}

// `count` connections of as many addresses ("<prefix>0", "<prefix>1", ...),
// as entries() makes them.
std::vector<TableEntry> spread(int count, const std::string& prefix, bool reading, long long since) {
  std::vector<TableEntry> table;
  for (int i = 0; i < count; ++i) table.push_back({prefix + std::to_string(i), reading, since + i});
  return table;
}

std::vector<TableEntry> joined(std::initializer_list<std::vector<TableEntry>> parts) {
  std::vector<TableEntry> table;
  for (const std::vector<TableEntry>& part : parts) table.insert(table.end(), part.begin(), part.end());
  return table;
}

TEST(StatusServerAdmission, ShareCapAndTheConnectionThatGivesItsPlaceUp) {
  const int full = static_cast<int>(status_server::kMaxConnections);
  const int share = static_cast<int>(status_server::kClientShare);
  ASSERT_EQ(full, 64);
  ASSERT_EQ(share, 8);
  const Admission::Outcome admit = Admission::kAdmit, replace = Admission::kReplace,
                           refuse = Admission::kRefuse;
  struct Case {
    const char* name;
    std::vector<TableEntry> table;
    std::string newcomer;
    Admission::Outcome outcome;
    std::size_t replaced;  // for kReplace
  };
  const Case cases[] = {
      {"an empty table", {}, "m", admit, 0},
      {"room, the address under its share",
       joined({entries(share - 1, "m", true, 100), spread(20, "f", true, 0)}), "m", admit, 0},
      {"room, but the address holds its share", joined({entries(share, "m", false, 100)}), "m", refuse, 0},
      {"a full table and the address holds its share, though some read",
       joined({entries(share, "m", true, 0), spread(full - share, "f", true, 100)}), "m", refuse, 0},
      {"a full table of readers: the one that has waited longest goes",
       joined({spread(20, "f", true, 200), entries(1, "old", true, 50), spread(full - 21, "g", true, 300)}),
       "m", replace, 20},
      {"answering ones idle longer than every reader still stay",
       joined({spread(10, "a", false, 0), spread(full - 11, "f", true, 500), entries(1, "r", true, 400)}),
       "m", replace, static_cast<std::size_t>(full - 1)},
      {"a full table of readers of one address at its share and others: still the oldest reader",
       joined({entries(share, "s", true, 300), spread(full - share - 1, "f", true, 200),
               entries(1, "f-old", true, 10)}),
       "f-old", replace, static_cast<std::size_t>(full - 1)},
      {"every one answering: of the address that holds the most, the idlest",
       joined({spread(full - 5, "a", false, 0), entries(5, "big", false, 100)}), "m", replace,
       static_cast<std::size_t>(full - 5)},
      {"every one answering, each address holding one, a new address: the idlest",
       joined({spread(full - 1, "a", false, 100), entries(1, "z", false, 20)}), "m", replace,
       static_cast<std::size_t>(full - 1)},
      {"every one answering, the newcomer's address holds as many as any: refused",
       joined({spread(full - 1, "a", false, 100), entries(1, "m", false, 20)}), "m", refuse, 0},
  };
  for (const Case& c : cases) {
    ASSERT_LE(c.table.size(), status_server::kMaxConnections) << c.name;
    const Admission admission = status_server::admitNewcomer(c.table, c.newcomer);
    EXPECT_EQ(admission.outcome, c.outcome) << c.name;
    if (c.outcome == replace && admission.outcome == replace) {
      EXPECT_EQ(admission.replaced, c.replaced) << c.name;
    }
  }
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
      {"listening", [](int fd) { status_server::reportListening(fd, 4321); }, true,
       "Server for reporting status run OK: pid=4321"},
      {"listening, the pipe still open", [](int fd) { status_server::reportListening(fd, 77); }, false,
       "Server for reporting status run OK: pid=77"},
      {"the bind failed",
       [](int fd) { status_server::reportStartFailure(fd, "ERROR on binding: Address already in use\n"); },
       true, not_started + "ERROR on binding: Address already in use"},
      {"a text of several lines stays one line",
       [](int fd) { status_server::reportStartFailure(fd, "first\nsecond\r\n\n"); }, false,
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
    const status_server::StartReport report = status_server::readStartReport(pipe.fds[0], timeout_ms);
    const auto waited = std::chrono::steady_clock::now() - begun;
    EXPECT_EQ(status_server::startLogLine(report, timeout_ms), c.line) << c.name;
    if (c.closes || report.outcome != status_server::StartReport::kLate) {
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
  status_server::reportStartFailure(pipe.fds[1], std::string(5000, 'e'));
  const status_server::StartReport report = status_server::readStartReport(pipe.fds[0], 300);
  ASSERT_EQ(report.outcome, status_server::StartReport::kFailed);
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

}  // namespace
