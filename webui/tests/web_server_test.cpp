// The web-server process as the back end starts and stops it: the login
// secret reaches the child and leaves the back end, an early death is
// reported at once, a child that listens after the launcher gave up is
// stopped, and a child that ignores SIGTERM is killed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/error.h"
#include "core/start_report.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "core/utils.h"
#include "messages/messages.h"
#include "webserver/pages/one_time_secret.h"
#include "webserver/transport/transport.h"
#include "webui/web_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WebServerProcess : public ::testing::Test {
 protected:
  void TearDown() override {
    web_server_testing::forgetWebSecret();
    ::unsetenv(kSecretDeadlineVariable);
  }
  core_test::TempDir dir_;
};

// Whether the process has ended and was reaped.
bool gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Waits until the child has written the file `path`; its text.
std::string awaitFile(const std::string& path) {
  const auto limit = Clock::now() + core_test::time_bound(10s);
  // The child makes the file and then writes it: wait for both.
  while (::access(path.c_str(), F_OK) != 0 || core_test::read_file(path).empty()) {
    if (Clock::now() >= limit) throw std::runtime_error("the child wrote no " + path);
    std::this_thread::sleep_for(5ms);
  }
  return core_test::read_file(path);
}

// A web server that writes the value of the environment variable `name` to
// the file `path`, then waits for its end.
WebServerBody environmentReporter(const char* name, const std::string& path) {
  return [name, path](int startReport) {
    const char* value = std::getenv(name);
    std::ofstream(path) << (value != nullptr ? value : "(none)");
    start_report::reportListening(startReport, ::getpid());
    for (;;) ::pause();
    return 0;
  };
}

TEST_F(WebServerProcess, TheSecretReachesTheChildOnlyAndComesBackForARestart) {
  core_test::ScopedEnv secret("WEB_SECRET", "abcdefghijabcdefghij");
  const std::string seen = dir_ / "seen";
  int pid = 0;
  startWebServer(pid, environmentReporter("WEB_SECRET", seen), core_test::time_bound(10s));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(std::getenv("WEB_SECRET"), nullptr);
  EXPECT_EQ(keptWebSecret(), "abcdefghijabcdefghij");
  EXPECT_EQ(awaitFile(seen), "abcdefghijabcdefghij");
  stopWebServer(pid);
  EXPECT_TRUE(gone(pid));
  restoreWebSecret();
  ASSERT_NE(std::getenv("WEB_SECRET"), nullptr);
  EXPECT_STREQ(std::getenv("WEB_SECRET"), "abcdefghijabcdefghij");
}

// A web server that takes the secret as the front end does and, with `use`,
// logs a browser in with it; it writes what the login got, then waits for
// its end.
WebServerBody secretServer(const std::string& report, bool use) {
  return [report, use](int startReport) {
    start_report::reportListening(startReport, ::getpid());
    takeOneTimeSecret(SecretClock::now());
    const SecretUse got =
        use ? useOneTimeSecret("abcdefghijabcdefghij", SecretClock::now()) : SecretUse::kRefused;
    std::ofstream(report) << (got == SecretUse::kAccepted ? "accepted" : "not used");
    for (;;) ::pause();
    return 0;
  };
}

// A secret that logged a browser in before a self-upgrade restart is not
// handed on, so the restarted installer's web server refuses it; an unused
// one is handed on with the deadline it had, not with a fresh one.
TEST_F(WebServerProcess, ARestartHandsOnOnlyAnUnusedSecretWithItsDeadline) {
  for (const bool used : {true, false}) {
    SCOPED_TRACE(used ? "used" : "unused");
    web_server_testing::forgetWebSecret();
    core_test::ScopedEnv secret("WEB_SECRET", "abcdefghijabcdefghij");
    // The secret came with ten minutes left (an earlier restart).
    const SecretClock::time_point deadline = SecretClock::now() + 10min;
    core_test::ScopedEnv handed(kSecretDeadlineVariable, secretDeadlineText(deadline));
    const std::string report = dir_ / (used ? "used" : "unused");
    int pid = 0;
    startWebServer(pid, secretServer(report, used), core_test::time_bound(10s));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(std::getenv(kSecretDeadlineVariable), nullptr);
    EXPECT_EQ(awaitFile(report), used ? "accepted" : "not used");
    stopWebServer(pid);

    core_test::LogTail log;
    restoreWebSecret();
    if (used) {
      EXPECT_EQ(std::getenv("WEB_SECRET"), nullptr);
      EXPECT_EQ(std::getenv(kSecretDeadlineVariable), nullptr);
      EXPECT_EQ(log.text(),
                "The one-time login secret was used or has expired: the restarted installer does "
                "not get it.\n");
    } else {
      ASSERT_NE(std::getenv("WEB_SECRET"), nullptr);
      EXPECT_STREQ(std::getenv("WEB_SECRET"), "abcdefghijabcdefghij");
      EXPECT_EQ(get_env(kSecretDeadlineVariable), secretDeadlineText(deadline));
    }
    // The restarted installer's web server: the used secret is refused;
    // the unused one has expired at the original deadline, where a fresh
    // one would still have twenty minutes.
    takeOneTimeSecret(SecretClock::now());
    EXPECT_EQ(useOneTimeSecret("abcdefghijabcdefghij", deadline),
              used ? SecretUse::kRefused : SecretUse::kExpired);
  }
}

// A secret whose deadline passed before the restart is not handed on.
TEST_F(WebServerProcess, ARestartWithholdsAnExpiredSecret) {
  core_test::ScopedEnv secret("WEB_SECRET", "abcdefghijabcdefghij");
  core_test::ScopedEnv handed(kSecretDeadlineVariable,
                              secretDeadlineText(SecretClock::now() + 200ms));
  int pid = 0;
  startWebServer(pid, secretServer(dir_ / "report", false), core_test::time_bound(10s));
  awaitFile(dir_ / "report");
  stopWebServer(pid);
  std::this_thread::sleep_for(300ms);
  restoreWebSecret();
  EXPECT_EQ(std::getenv("WEB_SECRET"), nullptr);
}

// The session id that a restart handed on reaches the web server and no
// other command of the back end.
TEST_F(WebServerProcess, AHandedOnSessionIdReachesTheWebServerOnly) {
  core_test::ScopedEnv session("RK_WEB_UI_SESSION_ID", "handedhandedhandedhanded");
  takeHandedOnSession();
  EXPECT_EQ(std::getenv("RK_WEB_UI_SESSION_ID"), nullptr);
  EXPECT_EQ(core_test::command_output("echo \"${RK_WEB_UI_SESSION_ID-unset}\""), "unset\n");
  const std::string seen = dir_ / "seen";
  int pid = 0;
  startWebServer(pid, environmentReporter("RK_WEB_UI_SESSION_ID", seen), core_test::time_bound(10s));
  EXPECT_EQ(std::getenv("RK_WEB_UI_SESSION_ID"), nullptr);
  EXPECT_EQ(awaitFile(seen), "handedhandedhandedhanded");
  stopWebServer(pid);
}

TEST_F(WebServerProcess, AChildThatEndsAtOnceIsReportedWithoutWaitingTheWholeCheck) {
  int pid = -1;
  const auto begin = Clock::now();
  const auto failure = core_test::thrown_error([&] {
    startWebServer(
        pid, [](int) { return 1; }, core_test::time_bound(10s));
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), "Can't start build-in web-server\n");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 2, 1, 2}));
  EXPECT_EQ(pid, 0);
  EXPECT_LT(Clock::now() - begin, core_test::time_bound(5s));
}

// What comes on the pipe until its end; "(still held)" when the end does
// not come.
std::string readToEnd(int fd) {
  std::string text;
  const auto limit = Clock::now() + core_test::time_bound(5s);
  for (;;) {
    struct pollfd item = {fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
    if (left.count() <= 0 || ::poll(&item, 1, static_cast<int>(left.count())) <= 0) return "(still held)";
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// The start report decides: a child that listens is told to the launcher
// waiting for this installer, which then reads to the end of its pipe while
// the child runs (the child holds none of it); one that fails, says nothing
// within the limit or ends is stopped and reported with its reason, and the
// launcher is told nothing here (the top-level handler tells it why).
TEST_F(WebServerProcess, OnlyAChildThatReportsListeningCountsAsStarted) {
  const auto limit = core_test::time_bound(300ms);
  const struct {
    const char* name;
    std::function<void(int)> body;
    std::string failure;  // "" for a start
  } cases[] = {
      {"listening", [](int fd) { start_report::reportListening(fd, ::getpid()); }, ""},
      {"failed",
       [](int fd) {
         start_report::reportFailure(fd, "cannot open port 8447: Address already in use");
         ::_exit(1);
       },
       "Can't start build-in web-server\ncannot open port 8447: Address already in use\n"},
      {"silent", [](int) {},
       "Can't start build-in web-server\nno report that it listens within " +
           std::to_string(limit.count()) + " ms\n"},
      {"ended", [](int) { ::_exit(0); }, "Can't start build-in web-server\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int launcher[2];
    ASSERT_EQ(::pipe2(launcher, O_CLOEXEC), 0);
    core_test::ScopedEnv variable(start_report::kLauncherReportVariable, std::to_string(launcher[1]));
    start_report::takeLauncherReport();
    ASSERT_TRUE(start_report::launcherWaits());
    int pid = -1;
    const auto begin = Clock::now();
    const auto failure = core_test::thrown_error([&] {
      startWebServer(
          pid,
          [&c](int fd) {
            c.body(fd);
            for (;;) ::pause();
            return 0;
          },
          limit);
    });
    if (c.failure.empty()) {
      EXPECT_FALSE(failure.has_value()) << failure->getText();
      EXPECT_GT(pid, 0);
      EXPECT_FALSE(start_report::launcherWaits());
    } else {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getText(), c.failure);
      EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 2, 1, 2}));
      EXPECT_EQ(pid, 0);
      EXPECT_TRUE(start_report::launcherWaits());
      start_report::forgetLauncherReport();
    }
    // The launcher's read ends: nothing else holds its pipe.
    EXPECT_EQ(readToEnd(launcher[0]),
              c.failure.empty() ? "listening " + std::to_string(::getpid()) + "\n" : "");
    ::close(launcher[0]);
    stopWebServer(pid);
    EXPECT_LT(Clock::now() - begin, limit + core_test::time_bound(3s));
  }
}

// A child that listens while the launcher that waits for this installer
// has given up (its read end closed) is stopped: nobody got the login
// secret. The run is told so by an error whose report nobody reads (tag 2),
// and no SIGPIPE ends it on the way.
TEST_F(WebServerProcess, AChildThatListensAfterItsLauncherGaveUpIsStopped) {
  const core_test::DefaultSigpipe sigpipe;
  int launcher[2];
  ASSERT_EQ(::pipe2(launcher, O_CLOEXEC), 0);
  ::close(launcher[0]);
  core_test::ScopedEnv variable(start_report::kLauncherReportVariable, std::to_string(launcher[1]));
  start_report::takeLauncherReport();
  ASSERT_TRUE(start_report::launcherWaits());
  const std::string child = dir_ / "child";
  int pid = -1;
  const auto failure = core_test::thrown_error([&] {
    startWebServer(
        pid,
        [child](int fd) {
          std::ofstream(child) << ::getpid();
          start_report::reportListening(fd, ::getpid());
          for (;;) ::pause();
          return 0;
        },
        core_test::time_bound(10s));
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), Messages::getMessage("err_webui_launcher_gone") + "\n");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 2, 1, 1}));
  EXPECT_TRUE(failure->hasTag(2));
  EXPECT_EQ(pid, 0);
  EXPECT_FALSE(start_report::launcherWaits());
  EXPECT_TRUE(gone(std::stoi(awaitFile(child)))) << "the child was stopped and reaped";
}

// Whatever its body does, the child runs it with the default actions of
// SIGINT, SIGHUP and SIGTERM and ends through _exit: nothing of the
// parent's stack is unwound in it, and the inherited socket file stays.
TEST_F(WebServerProcess, TheChildEndsWithoutReleasingTheParentsState) {
  WebUiTransport::Settings settings;
  settings.socketPath = dir_ / "socket";
  WebUiTransport transport(1, settings);
  struct Unwound {
    std::string path;
    ~Unwound() { std::ofstream(path, std::ios::app) << "unwound\n"; }
  };
  const int signals[] = {SIGINT, SIGHUP, SIGTERM};
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before[3] = {};
  for (int i = 0; i < 3; ++i) ::sigaction(signals[i], &ignore, &before[i]);
  const std::string unwoundPath = dir_ / "unwound";
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "a body that throws" : "a body that returns");
    const std::string seen = dir_ / (throws ? "seen-throw" : "seen-return");
    // Written when this scope is left, in the parent at the end of the
    // round, and in the child only if the child unwound the parent's stack.
    ::unlink(unwoundPath.c_str());
    const Unwound unwound{unwoundPath};
    int pid = 0;
    const auto failure = core_test::thrown_error([&] {
      startWebServer(
          pid,
          [seen, &signals, throws](int) -> int {
            std::ofstream out(seen);
            for (int signal : signals) {
              struct sigaction now = {};
              ::sigaction(signal, nullptr, &now);
              out << (now.sa_handler == SIG_DFL ? "default " : "changed ");
            }
            out.close();
            if (throws) throw std::runtime_error("front end failed");
            return 0;
          },
          10s);
    });
    ASSERT_TRUE(failure.has_value()) << "the child ended at once";
    EXPECT_EQ(core_test::read_file(seen), "default default default ");
    EXPECT_FALSE(core_test::lexists(unwoundPath)) << core_test::read_file(unwoundPath);
    EXPECT_TRUE(core_test::lexists(settings.socketPath));
  }
  for (int i = 0; i < 3; ++i) ::sigaction(signals[i], &before[i], nullptr);
}

TEST_F(WebServerProcess, AChildThatIgnoresSigtermIsKilledAfterTheLimit) {
  const std::string ignoring = dir_ / "ignoring";
  int pid = 0;
  startWebServer(
      pid,
      [ignoring](int startReport) {
        ::signal(SIGTERM, SIG_IGN);
        std::ofstream(ignoring) << "yes";
        start_report::reportListening(startReport, ::getpid());
        for (;;) ::pause();
        return 0;
      },
      core_test::time_bound(10s));
  ASSERT_GT(pid, 0);
  // The child ignores SIGTERM from here on (a slow start may take longer
  // than the start check).
  const auto limit = Clock::now() + core_test::time_bound(10s);
  while (core_test::read_file(ignoring).empty()) {
    ASSERT_LT(Clock::now(), limit);
    std::this_thread::sleep_for(5ms);
  }
  const auto begin = Clock::now();
  stopWebServer(pid);
  const auto waited = Clock::now() - begin;
  EXPECT_TRUE(gone(pid));
  EXPECT_GE(waited, 5s);
  EXPECT_LT(waited, 5s + core_test::time_bound(3s));
  // Nothing happens for no process.
  stopWebServer(0);
}

}  // namespace
