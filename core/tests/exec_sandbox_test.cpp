// Command runners whose tests write into /tmp, leave background commands
// running or take the real lock file: runInBackground and the descriptors a
// command inherits. They run only inside tests/sandbox/run-in-sandbox,
// whose private /tmp and PID namespace take everything away afterwards.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/exec_cmd.h"
#include "core/lock.h"
#include "core/progress.h"
#include "core/system_cmd.h"
#include "core/tests/exec_test_support.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "log/log.h"

namespace {

using commands_test::EnvOverride;
using commands_test::Fifo;
using commands_test::seconds_in;
using core_test::LogTail;
using core_test::read_file;
using core_test::write_file;
using ::testing::HasSubstr;

using core_test::in_sandbox;

class InSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(in_sandbox()) << "these tests write into /tmp and take the lock file; they run only inside "
                                 "tests/sandbox/run-in-sandbox";
  }
};

bool sigpipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

// ---- runInBackground

using RunInBackground = InSandbox;

TEST_F(RunInBackground, ReturnsBeforeTheCommandEnds) {
  ::unlink("/tmp/bg.out");
  Fifo done("/tmp/bg.done");
  const std::string command = "sleep " + std::to_string(core_test::time_bound(2)) +
                              "; echo x > /tmp/bg.out; echo end > /tmp/bg.done";
  const double seconds = seconds_in([&command] { runInBackground(command.c_str(), nullptr); });
  // Well before the command's end, with room for a loaded machine.
  EXPECT_LT(seconds, core_test::time_bound(1.5));
  EXPECT_EQ(done.wait_line(), "end");
  EXPECT_EQ(read_file("/tmp/bg.out"), "x\n");
  ::unlink("/tmp/bg.done");
}

TEST_F(RunInBackground, FeedsTheInputAndWritesSucceed) {
  Fifo done("/tmp/bg.done");
  const std::string input = "hello\n";
  runInBackground("cat > /tmp/bg.in; echo end > /tmp/bg.done", &input);
  EXPECT_EQ(done.wait_line(), "end");
  EXPECT_EQ(read_file("/tmp/bg.in"), "hello\n");

  // Standard output is /dev/null opened for writing: the echo succeeds.
  runInBackground("echo hi && touch /tmp/bg.ok; echo end > /tmp/bg.done", nullptr);
  EXPECT_EQ(done.wait_line(), "end");
  EXPECT_TRUE(core_test::lexists("/tmp/bg.ok"));
  ::unlink("/tmp/bg.done");
}

TEST_F(RunInBackground, EnvironmentIsInherited) {
  EnvOverride lang("LANG", "de_DE.UTF-8");
  Fifo done("/tmp/bg.done");
  runInBackground("echo \"$LANG\" > /tmp/bg.done", nullptr);
  EXPECT_EQ(done.wait_line(), "de_DE.UTF-8");
  ::unlink("/tmp/bg.done");
}

TEST_F(RunInBackground, InputTheCommandDoesNotTakeNeitherKillsNorBlocks) {
  const std::string input(1 << 20, 'i');
  // The command exits at once: the writes fail with EPIPE, no SIGPIPE.
  const double quick = seconds_in([&] { runInBackground("true", &input); });
  EXPECT_LT(quick, core_test::time_bound(5.0));
  EXPECT_FALSE(sigpipe_pending());

  // The command never reads: the call gives up after the time-out.
  LogTail log;
  exec_cmd_testing::setBackgroundInputTimeout(std::chrono::milliseconds(300));
  const double bounded = seconds_in([&] { runInBackground("exec sleep 30", &input); });
  exec_cmd_testing::setBackgroundInputTimeout(std::chrono::milliseconds(0));
  EXPECT_GE(bounded, 0.3);
  EXPECT_LT(bounded, core_test::time_bound(5.0));
  EXPECT_THAT(log.text(), HasSubstr("runInBackground: the command has taken none of its input for 300 ms"));
  EXPECT_FALSE(sigpipe_pending());
}

// ---- Descriptor hygiene

// The descriptor numbers that the shell running `report` lists, one per
// line of the text.
std::set<int> descriptor_numbers(const std::string& listing) {
  std::set<int> numbers;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) numbers.insert(std::stoi(line));
  }
  return numbers;
}

// Each way of marking the inherited descriptors, in a child: every one from
// 3 up ends close-on-exec, 0 to 2 stay.
TEST(InheritedDescriptors, EveryWayMarksThemCloseOnExec) {
  for (int way = 0; way <= 2; ++way) {
    SCOPED_TRACE(way);
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open("/dev/null", O_RDONLY);
      if (fd < 0 || ::dup2(fd, 10) != 10 || ::dup2(fd, 251) != 251) ::_exit(2);
      child_exec::for_tests::markInheritedCloseOnExec(way);
      for (int n : {fd, 10, 251}) {
        if ((::fcntl(n, F_GETFD) & FD_CLOEXEC) == 0) ::_exit(3);
      }
      for (int n : {0, 1, 2}) {
        const int flags = ::fcntl(n, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) != 0) ::_exit(4);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST_F(InSandbox, CommandsInheritOnlyTheirStandardDescriptors) {
  // Descriptors inherited from whoever started the installer are open
  // without close-on-exec, as a shell leaves 10 and 251: no command gets them.
  const int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 0);
  ASSERT_EQ(10, ::dup2(inherited, 10));
  ASSERT_EQ(251, ::dup2(inherited, 251));
  ::close(inherited);
  LogTail log;  // the log file is open
  Lock lock(0, false);
  SystemCmd other("echo other-output; echo other-error >&2", SystemCmd::READ, false);

  // "; :" keeps the shell from replacing itself by ls, so that $$ is the
  // shell the runner started.
  const std::string report = "ls /proc/$$/fd; :";
  const std::set<int> standard = {0, 1, 2};

  {
    SystemCmd cmd(report, SystemCmd::READ, true);
    std::string listing;
    char line[256];
    while (std::fgets(line, sizeof line, cmd.file) != nullptr) listing += line;
    cmd.close();
    EXPECT_EQ(descriptor_numbers(listing), standard) << "SystemCmd:\n" << listing;
  }
  {
    std::ostringstream capture;
    executeCommand(report.c_str(), false, true, &capture);
    EXPECT_EQ(descriptor_numbers(capture.str()), standard) << "executeCommand:\n" << capture.str();
  }
  {
    std::string listing;
    for (const std::string& line : getCommandOutput(report, "")) listing += line + "\n";
    EXPECT_EQ(descriptor_numbers(listing), standard) << "getCommandOutput:\n" << listing;
  }
  {
    std::istringstream in;
    std::ostringstream out, err;
    ChildProcess child(report, &in, &out, &err);
    child.wait(false);
    EXPECT_EQ(descriptor_numbers(out.str()), standard) << "ChildProcess:\n" << out.str();
  }
  {
    Fifo done("/tmp/fds.done");
    const std::string input = "x\n";
    // "exec >" moves the shell's own output for good; a redirection of one
    // command would make the shell keep a saved copy of descriptor 1.
    runInBackground("exec > /tmp/fds.list; ls /proc/$$/fd; echo end > /tmp/fds.done", &input);
    EXPECT_EQ(done.wait_line(), "end");
    EXPECT_EQ(descriptor_numbers(read_file("/tmp/fds.list")), standard) << "runInBackground";
    ::unlink("/tmp/fds.done");
  }
  other.close();
  ::close(10);
  ::close(251);
}

// A descriptor handed to runInBackground is the command's descriptor 3,
// whatever its own number, beside the standard ones only (not the inherited
// 10); what the command writes there reaches the caller, whose read ends
// once the command has ended, as nothing else holds the pipe. 1 stands for
// a handed descriptor that the command's standard output would overwrite,
// 40 for one above 3.
TEST_F(InSandbox, TheHandedDescriptorIsTheBackgroundCommandsThird) {
  const int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 0);
  ASSERT_EQ(10, ::dup2(inherited, 10));
  ::close(inherited);
  for (const int number : {1, 40}) {
    SCOPED_TRACE(number);
    const int saved = ::dup(number);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::dup3(ends[1], number, O_CLOEXEC), number);
    ::close(ends[1]);
    ::unlink("/tmp/fds.list");
    // "exec >" moves the shell's own output for good (see above).
    runInBackground("exec > /tmp/fds.list; ls /proc/$$/fd; echo reported >&3", nullptr, number);
    if (saved >= 0) {
      ::dup2(saved, number);
      ::close(saved);
    } else {
      ::close(number);
    }
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::seconds(10));
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      struct pollfd item = {ends[0], POLLIN, 0};
      ASSERT_GT(::poll(&item, 1, static_cast<int>(std::max<long long>(left.count(), 0))), 0)
          << "the pipe is still held, after: " << got;
      char buffer[64];
      const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    EXPECT_EQ(got, "reported\n");
    EXPECT_EQ(descriptor_numbers(read_file("/tmp/fds.list")), (std::set<int>{0, 1, 2, 3}));
  }
  ::close(10);
}

// ---- Commands of the terminal (runAttached) where the installer's group
// cannot be named

// Runs `body` as an installer that a shell with job control started on a
// pseudo-terminal: in a session of its own (the shell's job), whose group
// holds the terminal's foreground. With `pidNamespace` the installer runs in
// a PID namespace of its own entered after that group was made, as the
// sandbox and "unshare --pid --fork" put a program that a shell outside
// starts: its group reads as 0 there. The namespace has a /proc of its own.
// The result is what the body returns, or -1 when the installer has not
// ended in time (it is killed then).
int run_as_terminal_job(const std::string& keys, bool pidNamespace, const std::function<int()>& body) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  const pid_t job = ::fork();
  if (job == 0) {
    ::close(master);
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(120);
    for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
    ::close(slave);
    if (pidNamespace && ::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(121);
    const pid_t installer = ::fork();
    if (installer == 0) {
      if (pidNamespace && (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                           ::mount("proc", "/proc", "proc", 0, nullptr) != 0)) {
        ::_exit(122);
      }
      ::_exit(body());
    }
    int status = 0;
    if (installer < 0 || ::waitpid(installer, &status, 0) != installer) ::_exit(123);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 124);
  }
  ::close(slave);
  if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "typing";
  // The echo of the keys and the output go to the master: read and dropped.
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::seconds(20));
  while (::waitpid(job, &status, WNOHANG) == 0) {
    char drop[256];
    while (::read(master, drop, sizeof drop) > 0) {
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-job, SIGKILL);
      ::waitpid(job, &status, 0);
      status = -1;
      break;
    }
    ::usleep(10000);
  }
  ::close(master);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command of the terminal reads a key and the installer reads the next
// one afterwards. On a plain terminal the command's own group holds the
// foreground meanwhile; in a PID namespace whose terminal lies outside, no
// foreground could be given back to the installer's group, so the command
// runs in that group instead: either way the installer still reads the
// terminal after the command.
TEST_F(InSandbox, ACommandOfTheTerminalLeavesTheInstallerInTheForeground) {
  core_test::TempDir dir;
  for (const bool pidNamespace : {false, true}) {
    SCOPED_TRACE(pidNamespace ? "in a PID namespace" : "on a plain terminal");
    const std::string seen = dir / "command", read = dir / "installer";
    ::unlink(seen.c_str());
    ::unlink(read.c_str());
    const int code = run_as_terminal_job("first\nsecond\n", pidNamespace, [&] {
      // The command's key, its pid and the group it ran in.
      const AttachedEnding ending = runAttached(
          "read line; read -r _ _ _ _ group _ < /proc/$$/stat; echo \"$line $$ $group\" > " + seen, nullptr, true);
      char line[64];
      const ssize_t n = ::read(STDIN_FILENO, line, sizeof line);
      write_file(read, n > 0 ? std::string(line, static_cast<std::size_t>(n))
                             : std::string("read failed: ") + std::strerror(errno));
      return ending.started && ending.status == 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(read), "second\n") << "the installer's read after the command";
    std::istringstream command(read_file(seen));
    std::string key;
    long pid = 0, group = -1;
    ASSERT_TRUE(command >> key >> pid >> group) << read_file(seen);
    EXPECT_EQ(key, "first");
    // The group the command ran in, as the namespace sees it.
    EXPECT_EQ(group, pidNamespace ? 0 : pid);
  }
}

// A cancel while such a command runs in the installer's group stops the
// command and what it started, not the installer: SIGTERM, or SIGKILL after
// the kill delay for processes that ignore SIGTERM.
TEST_F(InSandbox, ACancelStopsACommandInTheInstallersGroup) {
  core_test::TempDir dir;
  for (const bool ignoresTerm : {false, true}) {
    SCOPED_TRACE(ignoresTerm ? "SIGTERM ignored" : "SIGTERM ends them");
    const std::string pids = dir / "pids", result = dir / "result";
    Fifo started(dir / (ignoresTerm ? "started-ignoring" : "started"));
    const int code = run_as_terminal_job("", true, [&] {
      child_exec::set_group_kill_delay(std::chrono::milliseconds(300));
      std::thread canceller([&] {
        if (started.wait_line() == "go") Progress::requestCancel(SIGTERM);
      });
      const AttachedEnding ending =
          runAttached(std::string(ignoresTerm ? "trap '' TERM; " : "") + "sleep 20 & echo $$ $! > " + pids +
                          "; echo go > " + started.path() + "; wait",
                      nullptr, true);
      canceller.join();
      std::istringstream in(read_file(pids));
      pid_t shell = 0, child = 0;
      in >> shell >> child;
      write_file(result, std::string(ending.stopped ? "stopped" : "not stopped") +
                             (commands_test::process_alive(shell) ? ", the command alive" : "") +
                             (commands_test::process_alive(child) ? ", its child alive" : "") + "\n");
      return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(result), "stopped\n");
  }
}

}  // namespace
