// The start report beyond its lines (which the status server's tests
// show): the reader that is asked to give up, the report that nobody reads,
// and the launcher's report that a started program takes from its
// environment.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/start_report.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"

namespace {

using namespace std::chrono_literals;

struct Pipe {
  explicit Pipe(int flags = O_CLOEXEC) {
    if (::pipe2(fds, flags) != 0) ADD_FAILURE() << "pipe";
  }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  // Everything written until every write end is closed.
  std::string readAll() const {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
  int fds[2] = {-1, -1};
};

// A silent writer: the reader gives up as soon as it is asked to, long
// before the limit; without being asked it waits for the limit.
TEST(StartReport, TheReaderGivesUpWhenAsked) {
  Pipe pipe;
  int asked = 0;
  const auto begun = std::chrono::steady_clock::now();
  const start_report::StartReport report =
      start_report::readStartReport(pipe.fds[0], core_test::time_bound(10s), [&asked] { return ++asked > 3; });
  EXPECT_EQ(report.outcome, start_report::StartReport::kStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, core_test::time_bound(2s));
  EXPECT_EQ(asked, 4);
  // A report that came is read, whatever the question would say later.
  start_report::reportListening(pipe.fds[1], 31);
  EXPECT_EQ(start_report::readStartReport(pipe.fds[0], 1s, [] { return false; }).pid, 31);
}

// Only the write end of a pipe named by the variable is taken as the
// launcher's; the variable leaves the environment whatever it held, and a
// descriptor it names wrongly is left alone.
TEST(LauncherReport, OnlyAPipesWriteEndIsTaken) {
  // Inherited as a launcher hands it over: not close-on-exec.
  Pipe pipe(0);
  ASSERT_EQ(::fcntl(pipe.fds[1], F_GETFD) & FD_CLOEXEC, 0);
  const int file = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  const struct {
    std::string value;
    bool taken;
  } cases[] = {
      {"", false},
      {"x", false},
      {"2", false},
      {std::to_string(pipe.fds[1]) + "x", false},
      {std::to_string(pipe.fds[0]), false},  // the read end
      {std::to_string(file), false},         // not a pipe
      {"999999", false},                     // not open
      {std::to_string(pipe.fds[1]), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    core_test::ScopedEnv variable(start_report::kLauncherReportVariable, c.value);
    start_report::takeLauncherReport();
    EXPECT_EQ(std::getenv(start_report::kLauncherReportVariable), nullptr);
    EXPECT_EQ(start_report::launcherWaits(), c.taken);
    EXPECT_GE(::fcntl(pipe.fds[0], F_GETFD), 0);
    EXPECT_GE(::fcntl(file, F_GETFD), 0);
  }
  ::close(file);
  // Handed on to an exec in this one's place, for as long as the object
  // lives.
  {
    const start_report::LauncherReportHandedOn handedOn;
    EXPECT_EQ(std::getenv(start_report::kLauncherReportVariable), std::to_string(pipe.fds[1]));
  }
  EXPECT_EQ(std::getenv(start_report::kLauncherReportVariable), nullptr);
  start_report::keepLauncherReportFromExec();
  EXPECT_NE(::fcntl(pipe.fds[1], F_GETFD) & FD_CLOEXEC, 0);

  // One report, then the pipe is closed: the launcher reads to its end.
  start_report::tellLauncherFailure("Can't start\nport 8447\\\r\n\n");
  start_report::tellLauncherListening();
  EXPECT_FALSE(start_report::launcherWaits());
  EXPECT_EQ(::fcntl(pipe.fds[1], F_GETFD), -1);
  pipe.fds[1] = -1;
  EXPECT_EQ(pipe.readAll(), "failed Can't start\\nport 8447\\\\\n");
}

// A report that nobody reads (the reader's end closed: a launcher that gave
// up) fails, without a signal that would end the writer; one that is read
// succeeds, and so does the launcher's report where no launcher waits.
TEST(StartReport, AReportNobodyReadsFailsWithoutEndingTheWriter) {
  const core_test::DefaultSigpipe sigpipe;
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read ? "read" : "nobody reads");
    Pipe pipe;
    if (!read) {
      ::close(pipe.fds[0]);
      pipe.fds[0] = -1;
    }
    EXPECT_EQ(start_report::reportListening(pipe.fds[1], 31), read);
    EXPECT_EQ(start_report::reportFailure(pipe.fds[1], "why"), read);
    core_test::ScopedEnv variable(start_report::kLauncherReportVariable, std::to_string(pipe.fds[1]));
    start_report::takeLauncherReport();
    ASSERT_TRUE(start_report::launcherWaits());
    EXPECT_EQ(start_report::tellLauncherListening(), read);
    EXPECT_FALSE(start_report::launcherWaits());
    pipe.fds[1] = -1;  // closed by the report
    EXPECT_TRUE(start_report::tellLauncherListening());
  }
}

// A reason of several lines comes back as it was sent (but the line ends
// at its end); a cut that leaves half an escape drops that half.
TEST(StartReport, AReasonKeepsItsLines) {
  const struct {
    std::string sent;
    std::string read;
  } cases[] = {
      {"Can't start build-in web-server\ncannot open port 8447\n", "Can't start build-in web-server\ncannot open port 8447"},
      {"a\\nb\r\nc", "a\\nb\r\nc"},
      {std::string(start_report::kMaxStartReport - 9, 'e') + "\n", std::string(start_report::kMaxStartReport - 9, 'e')},
      {std::string(start_report::kMaxStartReport - 9, 'e') + "\nx", std::string(start_report::kMaxStartReport - 9, 'e')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    Pipe pipe;
    start_report::reportFailure(pipe.fds[1], c.sent);
    const start_report::StartReport report = start_report::readStartReport(pipe.fds[0], 1s);
    EXPECT_EQ(report.outcome, start_report::StartReport::kFailed);
    EXPECT_EQ(report.reason, c.read);
  }
}

}  // namespace
