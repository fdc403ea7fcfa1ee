// ProcessHandle: a signal through the handle reaches the process it was
// made for, and none once that process has ended, even when another process
// has got its pid number; its end is seen without waiting for it. Runs in
// the sandbox's own PID namespace, where the next pid can be chosen.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "core/process_handle.h"

namespace {

using Clock = std::chrono::steady_clock;

pid_t start_sleeper() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (;;) ::pause();
  }
  return pid;
}

void end_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// A new sleeper that has the pid number `pid`: the namespace's last pid is
// set to the one before it.
pid_t start_sleeper_as(pid_t pid) {
  {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    last << pid - 1;
  }
  return start_sleeper();
}

TEST(ProcessHandle, SignalsOnlyTheProcessItWasMadeFor) {
  const pid_t first = start_sleeper();
  ASSERT_GT(first, 0);
  const ProcessHandle handle(first);
  ASSERT_TRUE(handle.held()) << handle.error();
  end_and_reap(first);

  const pid_t second = start_sleeper_as(first);
  ASSERT_EQ(second, first) << "the pid number was not taken again";
  EXPECT_FALSE(handle.signal(SIGTERM));
  EXPECT_FALSE(handle.signal(SIGKILL));
  const ProcessHandle other(second);
  EXPECT_FALSE(other.endedBy(Clock::now() + std::chrono::milliseconds(200)))
      << "the process that got the pid was signalled";
  end_and_reap(second);
}

TEST(ProcessHandle, SeesTheEndOfItsProcess) {
  const pid_t pid = start_sleeper();
  const ProcessHandle handle(pid);
  ASSERT_TRUE(handle.held());
  EXPECT_FALSE(handle.endedBy(Clock::now() + std::chrono::milliseconds(50)));
  EXPECT_TRUE(handle.signal(SIGTERM));
  // Ended, not yet reaped: a zombie counts as ended.
  EXPECT_TRUE(handle.endedBy(Clock::now() + std::chrono::seconds(10)));
  ::waitpid(pid, nullptr, 0);
}

TEST(ProcessHandle, HoldsNothingForAFreePid) {
  const pid_t pid = start_sleeper();
  end_and_reap(pid);
  const ProcessHandle handle(pid);
  EXPECT_FALSE(handle.held());
  EXPECT_EQ(handle.error(), ESRCH);
  EXPECT_FALSE(handle.signal(SIGTERM));
  EXPECT_TRUE(handle.endedBy(Clock::now()));
}

}  // namespace
