// Pure parts of the remote status server: the alarm schedule, the cookie
// comparison and the progress element built from a status record.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/progress.h"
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
