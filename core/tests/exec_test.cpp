// executeCommand, getCommandOutput, getCommandOutputLine and ChildProcess,
// with real shell commands. runInBackground and the descriptor check run in
// the sandbox (exec_sandbox_test.cpp).

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/exec_cmd.h"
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
using commands_test::StderrCapture;
using commands_test::HeldLock;
using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::TempDir;
using core_test::thrown_error;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- One table over every runner that reports a result.

// The result of a runner: a status (exit code; 128 + N for an end by signal
// N where the runner reports it that way) or the error it threw.
struct Outcome {
  std::optional<int> status;
  std::string text;  // error text without its final line end
  std::vector<int> codes;
};

using Runner = std::function<int(const std::string& command, bool check)>;

int run_execute(const std::string& command, bool check) {
  return executeCommand(command.c_str(), false, check, nullptr);
}

int run_system_cmd(const std::string& command, bool check) {
  SystemCmd cmd(command, SystemCmd::READ, check);
  char line[4096];
  while (std::fgets(line, sizeof line, cmd.file) != nullptr) {
  }
  const int status = cmd.wait();
  cmd.close();
  return status;
}

int run_child_process(const std::string& command, bool) {
  std::istringstream in;
  std::ostringstream out;
  ChildProcess child(command, &in, &out, &out);
  const int raw = child.wait(false);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

int run_get_output(const std::string& command, bool) {
  getCommandOutput(command, "");
  return 0;
}

int run_get_output_line(const std::string& command, bool) {
  getCommandOutputLine(command, "");
  return 0;
}

Outcome outcome_of(const Runner& runner, const std::string& command, bool check) {
  Outcome result;
  try {
    result.status = runner(command, check);
  } catch (const error& e) {
    result.text = e.getText();
    if (!result.text.empty() && result.text.back() == '\n') result.text.pop_back();
    result.codes = codes(e);
  }
  return result;
}

Outcome status(int s) { return Outcome{s, "", {}}; }

int exit_code(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }
Outcome failure(const std::string& text, std::vector<int> c) { return Outcome{std::nullopt, text, std::move(c)}; }

TEST(CommandRunners, StatusesAndErrorsAsEachContractSays) {
  struct Case {
    const char* runner_name;
    Runner runner;
    const char* command;
    bool check;
    Outcome expected;
  };
  const std::vector<int> kExecutionError = {4, 2, 2, 2};
  const Case cases[] = {
      {"executeCommand", run_execute, "true", false, status(0)},
      {"executeCommand", run_execute, "exit 3", false, status(3)},
      {"executeCommand", run_execute, "no_such_tool_xyz", false, status(127)},
      {"executeCommand", run_execute, "true", true, status(0)},
      {"executeCommand", run_execute, "no_such_tool_xyz --opt", true,
       failure("Failed to execute an external command no_such_tool_xyz: command not found", {4, 1, 0, 3})},
      {"executeCommand", run_execute, "false", true,
       failure("Command false exited with non-zero status (1).", {0, 0, 0, 0})},
      {"executeCommand", run_execute, "env LANG=C sh -c 'exit 2'", true,
       failure("Command -c exited with non-zero status (2).", {0, 0, 0, 0})},
      // A shell ended by a signal makes the runner exit 1: a status.
      {"executeCommand", run_execute, "kill -TERM $$", false, status(1)},
      {"SystemCmd", run_system_cmd, "exit 3", false, status(3)},
      {"SystemCmd", run_system_cmd, "kill -TERM $$", false, status(127)},
      {"SystemCmd", run_system_cmd, "no_such_tool_xyz 2>/dev/null", true,
       failure("ziradizi: Error in execution of no_such_tool_xyz", kExecutionError)},
      {"ChildProcess", run_child_process, "exit 3", false, status(3)},
      {"ChildProcess", run_child_process, "no_such_tool_xyz", false, status(127)},
      {"ChildProcess", run_child_process, "kill -TERM $$", false, status(128 + SIGTERM)},
      {"getCommandOutput", run_get_output, "true", false, status(0)},
      {"getCommandOutput", run_get_output, "false", false,
       failure("ziradizi: Error in execution of false", kExecutionError)},
      {"getCommandOutput", run_get_output, "kill -TERM $$", false,
       failure("ziradizi: Error in execution of kill", kExecutionError)},
      {"getCommandOutputLine", run_get_output_line, "true", false,
       failure("No data received from the true utility.", {0, 0, 0, 0})},
      // The failed command is reported before the missing output.
      {"getCommandOutputLine", run_get_output_line, "false", false,
       failure("ziradizi: Error in execution of false", kExecutionError)},
      // A command that closes its output long before its end: the end, not
      // the end of the output, gives the status.
      {"executeCommand", run_execute, "exec >&- 2>&-; sleep 0.2; exit 3", false, status(3)},
      {"SystemCmd", run_system_cmd, "exec >&- 2>&-; sleep 0.2; exit 3", false, status(3)},
      {"ChildProcess", run_child_process, "exec >&- 2>&-; sleep 0.2; exit 3", false, status(3)},
      {"getCommandOutput", run_get_output, "exec >&-; sleep 0.2; exit 3", false,
       failure("ziradizi: Error in execution of exec", kExecutionError)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.runner_name) + " '" + c.command + "'" + (c.check ? " checked" : ""));
    const Outcome actual = outcome_of(c.runner, c.command, c.check);
    EXPECT_EQ(actual.status, c.expected.status);
    EXPECT_EQ(actual.text, c.expected.text);
    EXPECT_EQ(actual.codes, c.expected.codes);
  }
}

// A fixed pause in a runner (a sleep after each read, or before the child
// is collected) costs every command its whole length; 100 ms is the
// shortest such pause a runner of this kind has been known to take. The
// runner is timed against a plain fork and exec of the same shell, so that
// the machine's load does not count, and half the pause is left to the
// runner's own work.
TEST(CommandRunners, ShortCommandsTakeNoFixedPause) {
  if (core_test::kAddressSanitizer) GTEST_SKIP() << commands_test::kSanitizedSpawnTimes;
  const double kShortestPause = 0.100;
  struct Case {
    const char* name;
    Runner runner;
    bool through_child;  // the shell is forked by a runner process
  };
  const Case cases[] = {{"executeCommand", run_execute, true},
                        {"ChildProcess", run_child_process, false},
                        {"getCommandOutput", run_get_output, false}};
  for (const Case& c : cases) {
    const double extra = commands_test::least_extra_seconds([&] { c.runner("true", true); }, 30, c.through_child);
    EXPECT_LT(extra, kShortestPause / 2) << c.name;
  }
}

TEST(CommandRunners, CLocaleOnlyWhereTheContractSetsIt) {
  EnvOverride lang("LANG", "de_DE.UTF-8");
  EnvOverride lc_all("LC_ALL", "de_DE.UTF-8");
  const std::string probe = "echo \"$LC_ALL/$LANG\"";

  std::ostringstream capture;
  executeCommand(probe.c_str(), false, true, &capture);
  EXPECT_EQ(capture.str(), "C/C\n");

  std::istringstream in;
  std::ostringstream out;
  ChildProcess child(probe, &in, &out, &out);
  child.wait(false);
  EXPECT_EQ(out.str(), "C/C\n");

  EXPECT_EQ(getCommandOutputLine("echo", "\"$LC_ALL/$LANG\""), "de_DE.UTF-8/de_DE.UTF-8");
}

// A handler installed without SA_RESTART, as a timer's or a job-control
// signal's may be.
void ignore_signal(int) {}

// Sends SIGUSR1 to one thread every 200 microseconds while it lives, so
// that whatever that thread waits in (poll, read, write, waitpid) is
// interrupted again and again.
class SignalStorm {
 public:
  explicit SignalStorm(pthread_t target) : target_(target) {
    struct sigaction action = {};
    action.sa_handler = ignore_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &saved_);
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        ::pthread_kill(target_, SIGUSR1);
        ++sent_;
        ::usleep(200);
      }
    });
  }
  // Runs in the target thread: every signal sent has been delivered to it
  // once the join has returned, before the old disposition comes back.
  ~SignalStorm() {
    stop_.store(true);
    thread_.join();
    ::sigaction(SIGUSR1, &saved_, nullptr);
  }
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;

  int sent() const { return sent_.load(); }

 private:
  pthread_t target_;
  struct sigaction saved_ = {};
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

// Interrupted waits, reads and writes are resumed: the output, the input
// and the status come through whole. (SystemCmd's caller reads through
// stdio, whose interrupted reads are the caller's business; its wait is
// the runner's.)
TEST(CommandRunners, InterruptedSystemCallsAreResumed) {
  const std::string input = core_test::pattern(1 << 20);
  const std::string million = "head -c 1000000 /dev/zero | tr '\\0' a";
  SignalStorm storm(::pthread_self());

  std::ostringstream capture;
  EXPECT_EQ(executeCommand((million + "; sleep 0.2; exit 3").c_str(), false, false, &capture), 3);
  EXPECT_TRUE(capture.str() == std::string(1000000, 'a')) << capture.str().size() << " bytes captured";

  EXPECT_EQ(getCommandOutput(million + " | fold -w 1000; sleep 0.2", ""),
            std::vector<std::string>(1000, std::string(1000, 'a')));

  std::istringstream in(input);
  std::ostringstream out, err;
  ChildProcess child("cat; sleep 0.2; echo done >&2; exit 4", &in, &out, &err);
  EXPECT_EQ(exit_code(child.wait(false)), 4);
  EXPECT_TRUE(out.str() == input) << out.str().size() << " of " << input.size() << " bytes passed through";
  EXPECT_EQ(err.str(), "done\n");

  SystemCmd cmd("sleep 0.2; exit 5", SystemCmd::READ, false);
  EXPECT_EQ(cmd.wait(), 5);
  cmd.close();
  EXPECT_GT(storm.sent(), 100);
}

// ---- executeCommand

TEST(ExecuteCommand, MergedOutputIsLoggedAndCapturedInOrder) {
  const std::string command = "echo one; echo two >&2; echo three";
  for (bool show : {false, true}) {
    SCOPED_TRACE(show ? "shown" : "not shown");
    TempDir dir;
    LogTail log;
    const std::size_t mail_before = Log::getMailText().size();
    std::ostringstream capture;
    StderrCapture console(dir / "stderr");
    EXPECT_EQ(executeCommand(command.c_str(), show, false, &capture), 0);
    console.stop();

    EXPECT_EQ(capture.str(), "one\ntwo\nthree\n");
    const std::string text = log.text();
    EXPECT_THAT(text, HasSubstr("Execute command " + command + "\n"));
    const auto one = text.find("one\n", text.find("Execute command"));
    const auto two = text.find("two\n", one);
    const auto three = text.find("three\n", two);
    EXPECT_NE(one, std::string::npos);
    EXPECT_NE(two, std::string::npos);
    EXPECT_NE(three, std::string::npos);
    // Level 0 reaches the console and the mail text; level 2 neither.
    const std::string mail = Log::getMailText().substr(mail_before);
    if (show) {
      EXPECT_THAT(mail, HasSubstr("one\ntwo\nthree\n"));
      EXPECT_THAT(console.text(), HasSubstr("one\ntwo\nthree\n"));
    } else {
      EXPECT_THAT(mail, Not(HasSubstr("two\n")));
      EXPECT_THAT(console.text(), Not(HasSubstr("two\n")));
    }
  }
}

TEST(ExecuteCommand, LargeOutputIsCapturedWhole) {
  std::ostringstream capture;
  EXPECT_EQ(executeCommand("head -c 3000000 /dev/zero | tr '\\0' a", false, true, &capture), 0);
  EXPECT_EQ(capture.str(), std::string(3000000, 'a'));
}

TEST(ExecuteCommand, RunnerKilledWithoutCancelIsASystemError) {
  HeldLock hold;
  LogTail log;
  std::optional<error> e;
  // The shell kills its parent, the runner, and stays behind holding the
  // output pipe.
  const double seconds =
      seconds_in([&] { e = thrown_error([&] { executeCommand(("kill -TERM $PPID; " + hold.waiter()).c_str(), false, false, nullptr); }); });
  hold.release();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getText(), catalogue("err_exec_signal") + "\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{4, 2, 0, 2}));
  EXPECT_LT(seconds, core_test::time_bound(1.0));
  EXPECT_THAT(log.text(), HasSubstr(catalogue("err_exec_signal") + " (15)\n"));
  EXPECT_FALSE(Progress::isCancelled());
}

TEST(ExecuteCommand, OutputOfProcessesLeftBehind) {
  // The runner's steps and the command's are timed against the quiet period
  // of the drain: at the top priority, so that a busy machine does not
  // lengthen them.
  const commands_test::TopPriority priority;
  // Written after the runner was reaped: still drained.
  std::ostringstream capture;
  EXPECT_EQ(executeCommand("(sleep 0.1; echo late) & echo early", false, true, &capture), 0);
  EXPECT_EQ(capture.str(), "early\nlate\n");

  // A silent process holding the pipe does not keep the call waiting past
  // the quiet period.
  HeldLock hold;
  const std::string command = hold.waiter() + " & echo started";
  const double seconds = seconds_in([&] { executeCommand(command.c_str(), false, true, nullptr); });
  hold.release();
  EXPECT_LT(seconds, core_test::time_bound(0.6));
}

// The test's own SIGCHLD handler, which executeCommand must put back.
void test_sigchld_handler(int) {}

pid_t steal_the_runner(pid_t pid, int* status, int) {
  ::waitpid(pid, status, 0);
  errno = ECHILD;
  return -1;
}

TEST(ExecuteCommand, SigchldDispositionIsRestoredAndOtherChildrenAreLeftAlone) {
  struct sigaction mine = {};
  mine.sa_handler = test_sigchld_handler;
  sigemptyset(&mine.sa_mask);
  struct sigaction saved = {};
  ASSERT_EQ(::sigaction(SIGCHLD, &mine, &saved), 0);
  auto current_handler = [] {
    struct sigaction now = {};
    ::sigaction(SIGCHLD, nullptr, &now);
    return now.sa_handler;
  };

  // A child of the test ends while the command runs: the command lets it go
  // and then waits until it has ended.
  TempDir dir;
  Fifo go(dir / "go");
  Fifo done(dir / "done");
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    const int in = ::open(go.path().c_str(), O_RDONLY);
    char c;
    if (::read(in, &c, 1) != 1) ::_exit(2);
    ::open(done.path().c_str(), O_WRONLY);  // held open until the exit
    ::_exit(0);
  }
  const std::string command = "echo go > " + go.path() + "; cat " + done.path();
  EXPECT_EQ(executeCommand(command.c_str(), false, true, nullptr), 0);
  int other_status = -1;
  EXPECT_EQ(::waitpid(other, &other_status, 0), other) << "executeCommand reaped a child it does not own";
  EXPECT_TRUE(WIFEXITED(other_status) && WEXITSTATUS(other_status) == 0);
  EXPECT_EQ(current_handler(), test_sigchld_handler) << "after a return";

  EXPECT_TRUE(thrown_error([] { executeCommand("false", false, true, nullptr); }));
  EXPECT_EQ(current_handler(), test_sigchld_handler) << "after a throw";

  // A wait on the runner that fails is an internal error.
  exec_cmd_testing::setWaitFunction(steal_the_runner);
  auto e = thrown_error([] { executeCommand("true", false, false, nullptr); });
  exec_cmd_testing::setWaitFunction(nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getText(), "An internal error occured in ravel-kit, rev.303666 exec_cmd, line 462.\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
  EXPECT_EQ(current_handler(), test_sigchld_handler) << "after the internal error";

  ::sigaction(SIGCHLD, &saved, nullptr);
}

// ---- A cancel ends the command's whole process group

using Clock = std::chrono::steady_clock;

// A shell that starts a background child and waits for it, both trapping
// TERM: either ending on it (each writes its name into "trapped") or
// ignoring it. The shell writes both process ids into "pids"; the child,
// its trap set and the ids written, says "go" into the named pipe and runs
// for some 10 s (a runner that misses the cancel returns after that, and
// the test fails instead of hanging). With `closes_output`, the shell first
// closes its standard output and error, so that the runner sees their end
// long before the command's.
class GroupCommand {
 public:
  GroupCommand() : started_(dir_ / "started") {}

  std::string command(bool ends_on_term, bool closes_output) const {
    auto trap = [&](const std::string& who) {
      return ends_on_term ? "trap \"echo " + who + " >> " + (dir_ / "trapped") + "; exit 0\" TERM; "
                          : std::string("trap '' TERM; ");
    };
    const std::string pids = dir_ / "pids";
    return std::string(closes_output ? "exec >&- 2>&-; " : "") + trap("shell") + "(" + trap("child") +
           "while [ ! -s " + pids + " ]; do sleep 0.01; done; echo go > " + started_.path() +
           "; i=0; while [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done) & echo $$ $! > " + pids +
           "; wait; echo never";
  }
  const Fifo& started() const { return started_; }

  std::vector<pid_t> pids() const {
    std::istringstream in(core_test::read_file(dir_ / "pids"));
    std::vector<pid_t> pids;
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
  }
  // The names in "trapped", sorted, one per line.
  std::string trapped() const {
    std::istringstream in(::access((dir_ / "trapped").c_str(), F_OK) == 0 ? core_test::read_file(dir_ / "trapped") : "");
    std::vector<std::string> names;
    for (std::string name; std::getline(in, name);) names.push_back(name);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return text;
  }

 private:
  TempDir dir_;
  Fifo started_;
};

// Once the command has said "go": the cancel request, with SIGTERM's number
// as the installer's handler records it, and its moment.
void request_when_started(const Fifo& started, Clock::time_point& requested) {
  EXPECT_EQ(started.wait_line(), "go");
  requested = Clock::now();
  Progress::requestCancel(SIGTERM);
}

// Runs `call` while another thread requests the cancel.
template <typename F>
void with_canceller(const Fifo& started, Clock::time_point& requested, F&& call) {
  std::thread canceller([&] { request_when_started(started, requested); });
  try {
    call();
  } catch (...) {
    canceller.join();
    throw;
  }
  canceller.join();
}

using CancelRun = std::function<void(const std::string& command, const Fifo& started, Clock::time_point& requested)>;

TEST(CancelledCommand, TheWholeGroupEndsBeforeTheCallThrows) {
  struct Runner {
    const char* name;
    CancelRun run;
    bool logs_sigterm_line;
  };
  const Runner runners[] = {
      {"executeCommand",
       [](const std::string& command, const Fifo& started, Clock::time_point& requested) {
         with_canceller(started, requested, [&] { executeCommand(command.c_str(), false, false, nullptr); });
       },
       true},
      {"executeCommand checked",
       [](const std::string& command, const Fifo& started, Clock::time_point& requested) {
         with_canceller(started, requested, [&] { executeCommand(command.c_str(), false, true, nullptr); });
       },
       true},
      {"ChildProcess::wait",
       [](const std::string& command, const Fifo& started, Clock::time_point& requested) {
         std::istringstream in;
         std::ostringstream out;
         ChildProcess child(command, &in, &out, &out);
         with_canceller(started, requested, [&] { child.wait(false); });
       },
       false},
      {"ChildProcess left unwaited at the caller's checkpoint",
       [](const std::string& command, const Fifo& started, Clock::time_point& requested) {
         std::istringstream in;
         std::ostringstream out;
         ChildProcess child(command, &in, &out, &out);
         request_when_started(started, requested);
         Progress::checkCancel();
       },
       false},
      {"getCommandOutput",
       [](const std::string& command, const Fifo& started, Clock::time_point& requested) {
         with_canceller(started, requested, [&] { getCommandOutput(command, ""); });
       },
       false},
      {"SystemCmd::close",
       [](const std::string& command, const Fifo& started, Clock::time_point& requested) {
         SystemCmd cmd(command, SystemCmd::READ, true);
         request_when_started(started, requested);
         cmd.close();
       },
       false},
      {"SystemCmd destroyed at the caller's checkpoint",
       [](const std::string& command, const Fifo& started, Clock::time_point& requested) {
         SystemCmd cmd(command, SystemCmd::READ, true);
         request_when_started(started, requested);
         Progress::checkCancel();
       },
       false},
  };
  struct Trap {
    const char* what;
    bool ends_on_term;
    std::chrono::milliseconds kill_delay;
  };
  // Ending on SIGTERM, the group is gone long before SIGKILL would be due;
  // ignoring it, the group lasts until the (lowered) SIGKILL.
  const Trap traps[] = {{"TERM trapped, ending", true, core_test::time_bound(std::chrono::milliseconds(20000))},
                        {"TERM ignored", false, std::chrono::milliseconds(300)}};
  for (const Trap& trap : traps) {
    for (const Runner& runner : runners) {
      for (bool closes_output : {false, true}) {
        SCOPED_TRACE(std::string(runner.name) + ", " + trap.what + (closes_output ? ", output closed early" : ""));
        child_exec::set_group_kill_delay(trap.kill_delay);
        GroupCommand group;
        LogTail log;
        Clock::time_point requested{};
        const auto e = thrown_error(
            [&] { runner.run(group.command(trap.ends_on_term, closes_output), group.started(), requested); });
        const double seconds = std::chrono::duration<double>(Clock::now() - requested).count();

        ASSERT_TRUE(e);
        EXPECT_EQ(e->getText(), "Interrupted by user\n");
        EXPECT_EQ(codes(*e), (std::vector<int>{2, 2, 2, 1}));
        EXPECT_TRUE(Progress::isCancelled());
        const std::vector<pid_t> pids = group.pids();
        ASSERT_EQ(pids.size(), 2u);
        EXPECT_FALSE(commands_test::process_alive(pids[0])) << "the shell";
        EXPECT_FALSE(commands_test::process_alive(pids[1])) << "its background child";
        if (trap.ends_on_term) {
          EXPECT_EQ(group.trapped(), "child\nshell\n") << "SIGTERM reached both";
          EXPECT_LT(seconds, core_test::time_bound(5.0));
        } else {
          EXPECT_GE(seconds, 0.3);
          EXPECT_LT(seconds, core_test::time_bound(5.0));
          EXPECT_THAT(log.text(), HasSubstr("; send SIGKILL to its process group "));
        }
        EXPECT_EQ(log.text().find("DEBUG: send SIGTERM to child process because Holvantis Installer was canceled by "
                                  "user.\n") != std::string::npos,
                  runner.logs_sigterm_line);
        Progress::resetCancel();
      }
    }
  }
  child_exec::set_group_kill_delay(std::chrono::milliseconds(0));
}

// A stopped run still runs commands on its way out (a roll-back action, the
// restore of the package tool): they run to their end, also those whose
// runner would stop them for a cancel that is still on its way.
TEST(CancelledCommand, CommandsStartedAfterTheRunStoppedRunToTheirEnd) {
  Progress::resetCancel();
  Progress::requestCancel(SIGTERM);
  ASSERT_TRUE(thrown_error([] { Progress::checkCancel(); }));
  const std::string command = "sleep 0.2; echo done";

  std::ostringstream capture;
  EXPECT_EQ(executeCommand(command.c_str(), false, true, &capture), 0);
  EXPECT_EQ(capture.str(), "done\n");
  EXPECT_EQ(getCommandOutput(command, ""), std::vector<std::string>{"done"});
  {
    SystemCmd cmd(command, SystemCmd::READ, true);
    EXPECT_EQ(cmd.wait(), 0);
    char line[64] = "";
    EXPECT_STREQ(std::fgets(line, sizeof line, cmd.file) != nullptr ? line : "(nothing)", "done\n");
    EXPECT_FALSE(thrown_error([&] { cmd.close(); }));
  }
  {
    std::istringstream in;
    std::ostringstream out;
    ChildProcess child(command, &in, &out, &out);
    EXPECT_EQ(exit_code(child.wait(false)), 0);
    EXPECT_EQ(out.str(), "done\n");
  }
  // Left unwaited, it keeps running as outside a cancel.
  TempDir dir;
  {
    std::istringstream in;
    std::ostringstream out;
    ChildProcess child("sleep 0.2; echo done > " + (dir / "done"), &in, &out, &out);
  }
  for (int tries = 0; tries < core_test::time_bound(500) && ::access((dir / "done").c_str(), F_OK) != 0; ++tries) {
    ::usleep(10000);
  }
  EXPECT_EQ(::access((dir / "done").c_str(), F_OK), 0) << "the unwaited child was stopped";
  EXPECT_TRUE(Progress::isCancelled());
  Progress::resetCancel();
}

// The handler the installer has for SIGINT, SIGHUP and SIGTERM.
void forward_as_cancel(int signal) { Progress::requestCancel(signal); }

// A terminal's Ctrl-C goes to its foreground process group, the
// installer's. The command runs in a group of its own: it never sees the
// SIGINT, and the installer forwards it as a cancel, SIGTERM to the
// command's group.
TEST(CancelledCommand, CtrlCReachesTheInstallerOnly) {
  TempDir dir;
  Fifo started(dir / "started");
  const std::string seen = dir / "seen";
  const std::string command = "trap \"echo INT >> " + seen + "\" INT; trap \"echo TERM >> " + seen +
                              "; exit 0\" TERM; echo go > " + started.path() +
                              "; i=0; while [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done";
  // The installer, leading a process group as a program started from a
  // terminal's shell does.
  const pid_t installer = ::fork();
  ASSERT_GE(installer, 0);
  if (installer == 0) {
    ::setpgid(0, 0);
    struct sigaction action = {};
    action.sa_handler = forward_as_cancel;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    int code = 1;
    try {
      executeCommand(command.c_str(), false, false, nullptr);
    } catch (const error& e) {
      code = e.getText() == "Interrupted by user\n" ? 0 : 2;
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  ::setpgid(installer, installer);
  ASSERT_EQ(started.wait_line(), "go");
  EXPECT_EQ(::kill(-installer, SIGINT), 0);  // what the terminal does on Ctrl-C
  int status = 0;
  ASSERT_EQ(::waitpid(installer, &status, 0), installer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(core_test::read_file(seen), "TERM\n");
}

// ---- The terminal's foreground around a command of the terminal

// The foreground is handed over only when the installer's group can be
// named (a group outside the installer's PID namespace reads as 0) and
// holds it; an installer whose group reads as 0 keeps the command in that
// group, so that the foreground never has to be given back.
TEST(TerminalHandOverRule, OnlyANamedGroupInTheForegroundHandsItOver) {
  struct Row {
    const char* what;
    bool terminal;
    pid_t own;
    pid_t foreground;
    TerminalHandOver expected;
  };
  const Row rows[] = {
      {"in the foreground", true, 4242, 4242, TerminalHandOver::kHandOver},
      {"in the background", true, 4242, 4343, TerminalHandOver::kNone},
      {"the foreground outside the namespace", true, 4242, 0, TerminalHandOver::kNone},
      {"the foreground unknown", true, 4242, -1, TerminalHandOver::kNone},
      {"both outside the namespace", true, 0, 0, TerminalHandOver::kInstallersGroup},
      {"the own group outside, the foreground inside", true, 0, 4343, TerminalHandOver::kInstallersGroup},
      {"no terminal", false, 4242, 4242, TerminalHandOver::kNone},
      {"no terminal, the own group outside", false, 0, 0, TerminalHandOver::kNone},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(static_cast<int>(terminalHandOver(row.terminal, row.own, row.foreground)), static_cast<int>(row.expected))
        << row.what;
  }
}

// ---- getCommandOutput, getCommandOutputLine

TEST(GetCommandOutput, TrimsEachLineAndLogsTheRun) {
  LogTail log;
  const std::string arguments = "'  a b  \\n\\nc\\n'";
  EXPECT_EQ(getCommandOutput("printf", arguments), (std::vector<std::string>{"a b", "", "c"}));
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("Get output from command 'printf " + arguments + "'\n"));
  EXPECT_THAT(text, HasSubstr("ziradizi: read output of printf " + arguments + " with popen\n"));
  EXPECT_THAT(text, HasSubstr("ziradizi: pclose OK\n"));
}

TEST(GetCommandOutput, LinesLongerThanTheBufferBecomeSeveralEntries) {
  const auto lines = getCommandOutput("head -c 5000 /dev/zero | tr '\\0' x", "");
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(4095, 'x'), std::string(905, 'x')}));
}

TEST(GetCommandOutput, FailedCommandIsLoggedBeforeTheThrow) {
  LogTail log;
  EXPECT_TRUE(thrown_error([] { getCommandOutput("false", ""); }));
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("pclose error: "));
  EXPECT_THAT(text, HasSubstr("Execution of 'false' failed - exit code not zero\n"));
}

// The time limit: a command that does not end in time (here a process it
// left behind still holds the output, so the command itself has ended) has
// its whole group stopped and fails as a failed command; one that ends in
// time answers as without a limit.
TEST(GetCommandOutput, ACommandPastItsTimeLimitIsStoppedWithItsGroup) {
  using std::chrono::milliseconds;
  TempDir dir;
  const std::string pidFile = dir / "pid";
  for (const bool leaderWaits : {true, false}) {
    SCOPED_TRACE(leaderWaits ? "the command sleeps" : "a process left behind sleeps");
    // The shell leads the command's group.
    const std::string command = "echo early; echo $$ >'" + pidFile + "'; sleep " +
                                std::to_string(core_test::time_bound(20)) + " &" +
                                std::string(leaderWaits ? " wait" : "");
    LogTail log;
    const auto start = std::chrono::steady_clock::now();
    const std::optional<error> failure =
        thrown_error([&] { getCommandOutputLine(command, "", milliseconds(300)); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, core_test::time_bound(std::chrono::seconds(10)));
    ASSERT_TRUE(failure) << log.text();
    EXPECT_EQ(failure->getText(), "ziradizi: Error in execution of echo\n");
    EXPECT_EQ(codes(*failure), (std::vector<int>{4, 2, 2, 2}));
    EXPECT_THAT(log.text(), HasSubstr("did not end within 300 ms; its process group was stopped.\n"));
    const pid_t group = static_cast<pid_t>(std::stol(core_test::read_file(pidFile)));
    EXPECT_FALSE(child_exec::group_alive(group));
  }
  EXPECT_EQ(getCommandOutputLine("echo", "in-time", core_test::time_bound(milliseconds(5000))), "in-time");
}

TEST(GetCommandOutputLine, GivesTheFirstLineEvenWhenEmpty) {
  EXPECT_EQ(getCommandOutputLine("printf", "'\\nsecond\\n'"), "");
  EXPECT_EQ(getCommandOutputLine("echo", "'  first  '; echo second"), "first");
}

// ---- ChildProcess

bool sigpipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

TEST(ChildProcess, PassesOneMebibyteThroughAndEchoesToDescriptorTwo) {
  TempDir dir;
  LogTail log;
  const std::string input = core_test::pattern(1 << 20);
  std::istringstream in(input);
  std::ostringstream out, err;
  StderrCapture console(dir / "stderr");
  ChildProcess child("cat; echo to-stderr >&2", &in, &out, &err);
  const int raw = child.wait(true);
  console.stop();
  EXPECT_EQ(exit_code(raw), 0);
  EXPECT_TRUE(out.str() == input) << "output of " << out.str().size() << " bytes differs from the input";
  EXPECT_EQ(err.str(), "to-stderr\n");
  // The input and both outputs go to descriptor 2 as they pass, not to the log.
  const std::string echoed = console.text();
  EXPECT_EQ(echoed.size(), 2 * input.size() + err.str().size());
  EXPECT_THAT(echoed, HasSubstr("to-stderr\n"));
  EXPECT_THAT(log.text(), Not(HasSubstr(input.substr(0, 200))));
  EXPECT_EQ(child.wait(true), raw) << "a second wait returns the same status";
}

TEST(ChildProcess, SameStreamForOutputAndErrorCollectsBoth) {
  std::istringstream in;
  std::ostringstream both;
  ChildProcess child("echo a; echo b >&2", &in, &both, &both);
  EXPECT_EQ(exit_code(child.wait(false)), 0);
  EXPECT_EQ(both.str(), "a\nb\n");
}

// An input stream whose data becomes available only once the command has
// written a line into a named pipe: the first write to the command then
// meets whatever state the command has put its standard input in.
class GatedInput : public std::streambuf {
 public:
  GatedInput(const Fifo& gate, std::string data) : gate_(gate), data_(std::move(data)) {}

 protected:
  int_type underflow() override {
    if (!opened_) {
      opened_ = true;
      EXPECT_EQ(gate_.wait_line(), "closed");
      setg(&data_[0], &data_[0], &data_[0] + data_.size());
    }
    return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }

 private:
  const Fifo& gate_;
  std::string data_;
  bool opened_ = false;
};

TEST(ChildProcess, InputLeftUnreadRaisesNoSigpipe) {
  const std::string input(1 << 20, 'i');
  std::istringstream in(input);
  std::ostringstream out;
  ChildProcess child("head -c 10", &in, &out, &out);
  EXPECT_EQ(exit_code(child.wait(false)), 0);
  EXPECT_EQ(out.str(), std::string(10, 'i'));
  EXPECT_FALSE(sigpipe_pending());

  // The command closes its standard input before the first byte is
  // written: that write fails with EPIPE and the command's output still
  // arrives.
  TempDir dir;
  Fifo gate(dir / "gate");
  GatedInput gated(gate, std::string(1000, 'g'));
  std::istream gated_in(&gated);
  std::ostringstream out2;
  ChildProcess closes("exec 0<&-; echo closed > " + gate.path() + "; echo still-here", &gated_in, &out2, &out2);
  EXPECT_EQ(exit_code(closes.wait(false)), 0);
  EXPECT_EQ(out2.str(), "still-here\n");
  EXPECT_FALSE(sigpipe_pending());
}

TEST(ChildProcess, OutputStillInThePipesAtTheEndIsCollected) {
  std::istringstream in;
  std::ostringstream out;
  ChildProcess child("head -c 1048576 /dev/zero; exit 3", &in, &out, &out);
  EXPECT_EQ(exit_code(child.wait(false)), 3);
  EXPECT_EQ(out.str().size(), 1048576u);

  // A process left behind holding the pipes does not keep wait() waiting.
  HeldLock hold;
  std::istringstream in2;
  std::ostringstream out2;
  ChildProcess leaves(hold.waiter() + " & echo x", &in2, &out2, &out2);
  const double seconds = seconds_in([&] { EXPECT_EQ(exit_code(leaves.wait(false)), 0); });
  hold.release();
  EXPECT_EQ(out2.str(), "x\n");
  EXPECT_LT(seconds, core_test::time_bound(1.0));
}

// The lock's waiter also ends when it comes to the lock only after the
// release, as a command that a busy machine starts late does.
TEST(HeldLock, AWaiterThatComesAfterTheReleaseEnds) {
  HeldLock hold;
  const std::string command = "sleep 0.2; " + hold.waiter();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  hold.release();
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::seconds(5));
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended != pid) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the waiter still waited after 5 s";
  }
  EXPECT_EQ(exit_code(status), 0);
}

TEST(ChildProcess, IdleWaitUsesLittleCpu) {
  std::istringstream in;
  std::ostringstream out;
  ChildProcess child("sleep 1", &in, &out, &out);
  struct timespec before, after;
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  EXPECT_EQ(exit_code(child.wait(false)), 0);
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  const double cpu = static_cast<double>(after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
  EXPECT_LT(cpu, 0.05);
}

}  // namespace
