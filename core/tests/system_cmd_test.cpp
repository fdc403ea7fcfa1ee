// SystemCmd (a command whose standard output is read through a stream),
// its pipe record and programName.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/system_cmd.h"
#include "core/tests/exec_test_support.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "log/log.h"

namespace {

using commands_test::seconds_in;
using commands_test::StderrCapture;
using core_test::codes;
using core_test::LogTail;
using core_test::TempDir;
using core_test::thrown_error;
using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<int> kExecutionError = {4, 2, 2, 2};

std::vector<std::string> read_lines(FILE* file) {
  std::vector<std::string> lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(ProgramName, NamesTheFirstWordThatIsNotEnvShOrAnAssignment) {
  struct Case {
    const char* line;
    const char* program;
  };
  const Case cases[] = {
      {"env LANG=C LC_ALL=C yum info x", "yum"},
      {"sh -c foo", "-c"},
      {"A=1 B=2", "A=1 B=2"},
      {"", ""},
      {"   ", "   "},
      {"env\tx y", "env\tx"},
      {"  rpm  -qa", "rpm"},
      {"env sh ", "env sh "},
      {"gunzip  --stdout /x", "gunzip"},
  };
  for (const Case& c : cases) EXPECT_EQ(programName(c.line), c.program) << "line '" << c.line << "'";
}

TEST(Pipe, EndsAreCloseOnExecAndAClosedEndIsRefused) {
  Pipe pipe;
  for (int fd : {pipe.out(), pipe.in()}) EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

  const int read_end = pipe.out();
  pipe.closeOut();
  pipe.closeOut();  // already closed: nothing
  EXPECT_EQ(::fcntl(read_end, F_GETFD), -1) << "the read end is still open";
  auto e = thrown_error([&] { pipe.out(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getText(), "Pipe: out() end is already closed\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 2, 1, 3}));

  pipe.closeIn();
  e = thrown_error([&] { pipe.in(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getText(), "Pipe: in() end is already closed\n");
}

TEST(SystemCmd, ReadsTheOutputLinesAndLogsItsLifecycle) {
  LogTail log;
  const std::string command = "printf 'a\\nb\\n'";
  SystemCmd cmd(command, SystemCmd::READ, true);
  EXPECT_EQ(read_lines(cmd.file), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(thrown_error([&] { cmd.close(); }));
  EXPECT_EQ(cmd.file, nullptr);

  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("ziradizi: read output of " + command + "\n"));
  const auto entry = text.find("SystemCmd::~SystemCmd() entry \n");
  const auto out = text.find("SystemCmd::~SystemCmd() out \n");
  ASSERT_NE(entry, std::string::npos);
  ASSERT_NE(out, std::string::npos);
  EXPECT_LT(entry, out);
}

TEST(SystemCmd, StandardErrorGoesToEveryLevelZeroSink) {
  TempDir dir;
  LogTail log;
  const std::size_t mail_before = Log::getMailText().size();
  StderrCapture console(dir / "stderr");
  {
    SystemCmd cmd("echo oops >&2; echo second-line >&2", SystemCmd::READ, true);
    char line[64];
    EXPECT_EQ(std::fgets(line, sizeof line, cmd.file), nullptr)
        << "standard output must reach end of file at once";
    cmd.close();
  }
  console.stop();
  EXPECT_THAT(console.text(), HasSubstr("oops\nsecond-line\n"));
  EXPECT_THAT(Log::getMailText().substr(mail_before), HasSubstr("oops\n"));
  EXPECT_THAT(log.text(), HasSubstr("oops\n"));
}

TEST(SystemCmd, OutcomesOfFailedCommands) {
  // A command ended by a signal counts as 127; wait() reaps once and keeps
  // the result, and close() uses it.
  {
    SystemCmd cmd("kill -TERM $$", SystemCmd::READ, true);
    EXPECT_EQ(cmd.wait(), 127);
    EXPECT_EQ(cmd.wait(), 127);
    auto e = thrown_error([&] { cmd.close(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getText(), "ziradizi: Error in execution of kill\n");
    EXPECT_EQ(codes(*e), kExecutionError);
    EXPECT_FALSE(thrown_error([&] { cmd.close(); })) << "a second close does nothing";
  }
  // Without the check flag the status is the caller's business.
  {
    SystemCmd cmd("exit 4", SystemCmd::READ, false);
    EXPECT_EQ(cmd.wait(), 4);
    EXPECT_FALSE(thrown_error([&] { cmd.close(); }));
  }
  // The program name, not the command line, is in the text.
  {
    SystemCmd cmd("env LANG=C LC_ALL=C false --quiet", SystemCmd::READ, true);
    auto e = thrown_error([&] { cmd.close(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getText(), "ziradizi: Error in execution of false\n");
  }
}

TEST(SystemCmd, DestructorLogsACheckedFailureInsteadOfThrowing) {
  LogTail log;
  EXPECT_NO_THROW({ SystemCmd cmd("exit 3", SystemCmd::READ, true); });
  EXPECT_THAT(log.text(), HasSubstr("ziradizi: Error in execution of exit\n"));
}

TEST(SystemCmd, CallerStoppingEarlyEndsTheCommandOnABrokenPipe) {
  for (bool check : {false, true}) {
    SCOPED_TRACE(check ? "check" : "no check");
    const double seconds = seconds_in([&] {
      SystemCmd cmd("yes", SystemCmd::READ, check);
      char line[64];
      ASSERT_NE(std::fgets(line, sizeof line, cmd.file), nullptr);
      EXPECT_STREQ(line, "y\n");
      auto e = thrown_error([&] { cmd.close(); });
      if (check) {
        ASSERT_TRUE(e);
        EXPECT_EQ(e->getText(), "ziradizi: Error in execution of yes\n");
      } else {
        EXPECT_FALSE(e);
      }
    });
    EXPECT_LT(seconds, core_test::time_bound(5.0));
  }
}

TEST(SystemCmd, AnotherDirectionIsAnInternalError) {
  auto e = thrown_error([] { SystemCmd cmd("true", 1, false); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
  EXPECT_THAT(e->getText(), HasSubstr("system_cmd, line "));
}

TEST(SystemCmd, CommandSeesTheCLocale) {
  commands_test::EnvOverride lang("LANG", "de_DE.UTF-8");
  commands_test::EnvOverride lc_all("LC_ALL", "de_DE.UTF-8");
  commands_test::EnvOverride other("ZIRADIZI_TEST_KEPT", "kept");
  SystemCmd cmd("echo \"$LC_ALL $LANG $ZIRADIZI_TEST_KEPT\"; env | grep -c '^LANG='", SystemCmd::READ, true);
  EXPECT_EQ(read_lines(cmd.file), (std::vector<std::string>{"C C kept", "1"}));
  cmd.close();
}

// A fixed pause when the object is closed (100 ms, as such a command
// object has been known to take) costs every command its whole length. The
// command is timed against a plain fork and exec of the same shell, so that
// the machine's load does not count, and half the pause is left to the
// object's own work (its logger thread, the stream).
TEST(SystemCmd, ShortCommandsTakeNoFixedPause) {
  if (core_test::kAddressSanitizer) GTEST_SKIP() << commands_test::kSanitizedSpawnTimes;
  const double kPause = 0.100;
  const double extra = commands_test::least_extra_seconds(
      [] {
        SystemCmd cmd("true", SystemCmd::READ, true);
        cmd.close();
      },
      30);
  EXPECT_LT(extra, kPause / 2);
}

}  // namespace
