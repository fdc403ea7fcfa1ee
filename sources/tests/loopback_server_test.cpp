// The loopback servers of the download tests end with the test that
// started them: a test process that dies (a crash, a kill) leaves no server
// behind to hold the pipes it inherited, such as CTest's output pipe, on
// which CTest would wait until the test's time limit.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "sources/tests/download_test_support.h"

namespace {

TEST(LoopbackServer, EndsWithATestProcessThatDies) {
  // The pipe stands for CTest's: its writing end is inherited by the test
  // process and by the server it starts.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  core_test::TempDir root;
  const pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    ::close(pipe[0]);
    // A group of its own, so that whatever it leaves can be ended below.
    ::setpgid(0, 0);
    try {
      const download_test::HttpServer server(root.path());
      const int port = server.port();
      if (::write(pipe[1], &port, sizeof port) != sizeof port) ::_exit(1);
      // The test dies here, its server running.
      for (;;) ::pause();
    } catch (...) {
      ::_exit(1);
    }
  }
  ::close(pipe[1]);
  int port = 0;
  ASSERT_EQ(::read(pipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  EXPECT_GT(port, 0);
  ::kill(test, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(test, &status, 0), test);

  // Every holder of the pipe's writing end has ended once it reads its end.
  const auto give_up = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::seconds(5));
  bool ended = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          give_up - std::chrono::steady_clock::now())
                          .count();
    pollfd item = {pipe[0], POLLIN, 0};
    if (left <= 0 || ::poll(&item, 1, static_cast<int>(left)) <= 0) break;
    char byte;
    if (::read(pipe[0], &byte, 1) == 0) {
      ended = true;
      break;
    }
  }
  ::close(pipe[0]);
  // What the test left, if anything: its server, in the test's group.
  ::kill(-test, SIGKILL);
  EXPECT_TRUE(ended) << "the server outlived the test that started it";
}

}  // namespace
