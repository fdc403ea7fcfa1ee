// The web-server process as the back end starts and stops it: the login
// secret reaches the child and leaves the back end, an early death is
// reported at once, and a child that ignores SIGTERM is killed.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/error.h"
#include "core/tests/test_support.h"
#include "webui/backend/web_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WebServerProcess : public ::testing::Test {
 protected:
  void TearDown() override { web_server_testing::forgetWebSecret(); }
  core_test::TempDir dir_;
};

// Whether the process has ended and was reaped.
bool gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST_F(WebServerProcess, TheSecretReachesTheChildOnlyAndComesBackForARestart) {
  core_test::ScopedEnv secret("WEB_SECRET", "abcdefghijabcdefghij");
  const std::string seen = dir_ / "seen";
  int pid = 0;
  startWebServer(
      pid,
      [seen] {
        const char* value = std::getenv("WEB_SECRET");
        std::ofstream(seen) << (value != nullptr ? value : "(none)");
        for (;;) ::pause();
        return 0;
      },
      200ms);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(std::getenv("WEB_SECRET"), nullptr);
  EXPECT_EQ(keptWebSecret(), "abcdefghijabcdefghij");
  const auto limit = Clock::now() + 10s;
  while (core_test::read_file(seen).empty()) {
    ASSERT_LT(Clock::now(), limit);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(core_test::read_file(seen), "abcdefghijabcdefghij");
  stopWebServer(pid);
  EXPECT_TRUE(gone(pid));
  restoreWebSecret();
  ASSERT_NE(std::getenv("WEB_SECRET"), nullptr);
  EXPECT_STREQ(std::getenv("WEB_SECRET"), "abcdefghijabcdefghij");
}

TEST_F(WebServerProcess, AChildThatEndsAtOnceIsReportedWithoutWaitingTheWholeCheck) {
  int pid = -1;
  const auto begin = Clock::now();
  const auto failure = core_test::thrown_error([&] {
    startWebServer(
        pid, [] { return 1; }, 10s);
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), "Can't start build-in web-server\n");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 2, 1, 2}));
  EXPECT_EQ(pid, 0);
  EXPECT_LT(Clock::now() - begin, 5s);
}

TEST_F(WebServerProcess, AChildThatIgnoresSigtermIsKilledAfterTheLimit) {
  int pid = 0;
  startWebServer(
      pid,
      [] {
        ::signal(SIGTERM, SIG_IGN);
        for (;;) ::pause();
        return 0;
      },
      100ms);
  ASSERT_GT(pid, 0);
  const auto begin = Clock::now();
  stopWebServer(pid);
  const auto waited = Clock::now() - begin;
  EXPECT_TRUE(gone(pid));
  EXPECT_GE(waited, 5s);
  EXPECT_LT(waited, 8s);
  // Nothing happens for no process.
  stopWebServer(0);
}

}  // namespace
