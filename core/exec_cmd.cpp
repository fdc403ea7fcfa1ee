#include "core/exec_cmd.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>

#include <boost/format.hpp>

#include "common/error.h"
#include "core/descriptor.h"
#include "core/progress.h"
#include "core/sigpipe_block.h"
#include "core/system_cmd.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// executeCommand looks at the cancellation state at least this often while
// its command runs, so that a cancel request stops the command promptly.
constexpr milliseconds kCancelPollInterval{100};

// After executeCommand's runner has ended, a process the command left
// behind may still hold the output pipe. Its output is drained until the
// pipe has been quiet this long; a silent one does not hold up the return.
constexpr milliseconds kLeftBehindQuietPeriod{200};

// ChildProcess::wait sleeps in poll until a pipe is ready; it looks at the
// child at least this often, to notice its end while a process it left
// behind keeps the pipes open.
constexpr milliseconds kChildPollInterval{100};

// How long runInBackground keeps offering input to a command that takes
// none of it: long enough for a slow tool to start reading, short enough
// that a tool that never reads its standard input does not block the
// installer for good.
constexpr milliseconds kBackgroundInputTimeout{30000};

// Reads move this many bytes at a time; a 64 KiB pipe empties in one read.
constexpr std::size_t kChunk = 65536;

// Reads of one drain pass before executeCommand looks at the runner and the
// cancellation state again, so that a command that writes without pause is
// still stopped.
constexpr int kMaxReadsPerPass = 64;

std::atomic<exec_cmd_testing::WaitFunction> g_wait_function{nullptr};
std::atomic<long long> g_input_timeout_ms{kBackgroundInputTimeout.count()};

pid_t wait_for(pid_t pid, int* status, int options) {
  exec_cmd_testing::WaitFunction hook = g_wait_function.load();
  for (;;) {
    const pid_t r = hook != nullptr ? hook(pid, status, options) : ::waitpid(pid, status, options);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// A blocking wait that cannot fail in a way the caller could act on.
int reap(pid_t pid) {
  int status = -1;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Collects the child `pid` when it has ended, without waiting; true when it
// has been collected, with its wait status in `status`.
bool collect_if_ended(pid_t pid, int& status) {
  pid_t r;
  while ((r = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  return r == pid;
}

void close_fd(int& fd) {
  if (fd != -1) ::close(fd);
  fd = -1;
}

bool set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Logs "<catalogue text> (<system error>)." at level 1 and throws the
// catalogue text with the codes of a failed system call of the runners.
[[noreturn]] void fail_system_call(const char* key, int err) {
  const std::string& text = Messages::getMessage(key);
  LogStream(1) << (text + " (" + system_error_text(err) + ").") << std::endl;
  error e(4, 1, 0, 2);
  e << text;
  throw e;
}

[[noreturn]] void throw_catalogue_error(const char* key) {
  error e(4, 1, 0, 2);
  e << Messages::getMessage(key);
  throw e;
}

// ---- SIGCHLD while executeCommand runs.
//
// The handler only wakes executeCommand's poll, through a pipe made once per
// process: the signal may be delivered to any thread, and it may come from
// any child of the installer, so the runner itself is always checked with
// waitpid on its own pid.

std::atomic<int> g_wake_fd{-1};
int g_wake_read_fd = -1;
std::once_flag g_wake_once;

void make_wake_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // poll's timeout still bounds the wait
  g_wake_read_fd = ends[0];
  g_wake_fd.store(ends[1]);
}

extern "C" void on_sigchld(int) {
  const int saved = errno;
  const int fd = g_wake_fd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const char byte = 1;
    ssize_t ignored = ::write(fd, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

void drain_wake_pipe() {
  if (g_wake_read_fd < 0) return;
  char buffer[256];
  while (::read(g_wake_read_fd, buffer, sizeof buffer) > 0) {
  }
}

// Installs the handler and puts back the disposition that was in force
// before, at the latest when it goes out of scope.
class SigchldHandler {
 public:
  SigchldHandler() {
    std::call_once(g_wake_once, make_wake_pipe);
    drain_wake_pipe();
    installed_ =
        child_exec::set_signal_action(SIGCHLD, on_sigchld, SA_RESTART | SA_NOCLDSTOP, &previous_);
  }
  ~SigchldHandler() { restore(); }
  SigchldHandler(const SigchldHandler&) = delete;
  SigchldHandler& operator=(const SigchldHandler&) = delete;

  void restore() {
    if (installed_) ::sigaction(SIGCHLD, &previous_, nullptr);
    installed_ = false;
  }
  bool active() const { return installed_; }

 private:
  struct sigaction previous_;
  bool installed_;
};

// The runner of executeCommand, until it has been reaped: when the call
// leaves by an exception, the runner's whole group is stopped and the
// runner reaped, so that neither the command nor a zombie is left behind.
class RunnerGuard {
 public:
  explicit RunnerGuard(pid_t pid) : pid_(pid) {}
  ~RunnerGuard() {
    if (pid_ > 0) child_exec::stop_group(pid_);
  }
  RunnerGuard(const RunnerGuard&) = delete;
  RunnerGuard& operator=(const RunnerGuard&) = delete;
  void release() { pid_ = 0; }

 private:
  pid_t pid_;
};

// The runner does not exec, so it would keep the handlers the installer
// has for its termination signals: SIGTERM and SIGHUP get their default
// action back (a SIGHUP the installer ignores stays ignored), so that the
// runner ends with its group when a cancel stops the group.
void default_termination_signals() noexcept {
  child_exec::set_signal_action(SIGTERM, SIG_DFL);
  struct sigaction hup;
  if (::sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler != SIG_IGN) {
    child_exec::set_signal_action(SIGHUP, SIG_DFL);
  }
}

// The body of executeCommand's runner process: leads the command's process
// group, runs the shell as system() would (SIGINT and SIGQUIT ignored in
// the runner while it waits, the shell's output on the pipe) and exits with
// the shell's exit status, or 1 when the shell could not be forked or was
// ended by a signal. Only async-signal-safe calls.
[[noreturn]] void run_runner(int read_end, int write_end, const child_exec::ShellProgram& program,
                             const child_exec::FailureLine& system_failed) {
  child_exec::lead_own_group();
  ::close(read_end);
  child_exec::reset_signals();
  default_termination_signals();
  if (!child_exec::redirect(-1, write_end, write_end)) {
    system_failed.write(errno);
    ::_exit(1);
  }
  if (write_end > 2) ::close(write_end);

  struct sigaction old_int, old_quit;
  child_exec::set_signal_action(SIGINT, SIG_IGN, 0, &old_int);
  child_exec::set_signal_action(SIGQUIT, SIG_IGN, 0, &old_quit);

  const pid_t shell = ::fork();
  if (shell == 0) {
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    program.exec();
    ::_exit(127);  // as system() reports a shell that cannot be executed
  }
  int code = 1;
  if (shell < 0) {
    system_failed.write(errno);
  } else {
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(shell, &status, 0)) < 0 && errno == EINTR) {
    }
    if (r == shell && WIFEXITED(status)) code = WEXITSTATUS(status);
  }
  ::close(STDOUT_FILENO);
  ::close(STDERR_FILENO);
  ::_exit(code);
}

}  // namespace

// ---------------------------------------------------------------------------
// executeCommand

int executeCommand(const char* command_text, bool show, bool check, std::ostringstream* capture) {
  const std::string command = command_text != nullptr ? command_text : "";
  LogStream(2) << ("Execute command " + command) << std::endl;

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) fail_system_call("err_exec_pipefail", errno);
  Descriptor read_end(ends[0]);
  Descriptor write_end(ends[1]);

  // Prepared before the fork: the runner only calls async-signal-safe code.
  const child_exec::ShellProgram program("sh", command, true);
  const child_exec::FailureLine system_failed(child_exec::log_descriptor(1),
                                              Messages::getMessage("err_exec_systemfail") + " (", ").\n");

  SigchldHandler sigchld;
  const pid_t runner = ::fork();
  if (runner < 0) {
    const int err = errno;
    read_end.reset();
    write_end.reset();
    fail_system_call("err_exec_forkfail", err);
  }
  if (runner == 0) run_runner(read_end.get(), write_end.get(), program, system_failed);
  child_exec::put_in_own_group(runner);

  RunnerGuard guard(runner);
  write_end.reset();
  if (!set_nonblocking(read_end.get())) fail_system_call("err_exec_pipenoblock", errno);

  const int level = show ? 0 : 2;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  bool reaped = false;
  bool at_eof = false;
  int status = 0;
  Clock::time_point last_activity = Clock::now();
  // Set once this call has taken a cancel request: the command's group is
  // ending, and the call returns only when every process of it has ended.
  std::optional<child_exec::GroupStop> stop;

  for (;;) {
    if (!reaped) {
      int wait_status = 0;
      const pid_t r = wait_for(runner, &wait_status, WNOHANG);
      if (r == runner) {
        reaped = true;
        status = wait_status;
        guard.release();
        last_activity = Clock::now();
        LogStream(3) << "executeCommand: arrive SIGCHLD, " << static_cast<long>(r) << std::endl;
        sigchld.restore();
      } else if (r != 0) {
        // The runner cannot be waited for: someone else reaped it.
        guard.release();
        throw internal_error("exec_cmd", 462);
      } else if (!stop && Progress::takeCancelRequest()) {
        LogStream(3) << "DEBUG: send SIGTERM to child process because Holvantis Installer was canceled by user.\n";
        stop.emplace(runner);
      }
    }

    // Move whatever the pipe holds into the log.
    for (int reads = 0; !at_eof && reads < kMaxReadsPerPass; ++reads) {
      const ssize_t n = ::read(read_end.get(), buffer.get(), kChunk);
      if (n > 0) {
        {
          LogStream line(level);
          line.write(buffer.get(), static_cast<int>(n));
        }
        if (capture != nullptr) capture->write(buffer.get(), n);
        last_activity = Clock::now();
        continue;
      }
      if (n == 0) {
        at_eof = true;
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      fail_system_call("err_exec_pipenoread", errno);
    }

    milliseconds timeout = kCancelPollInterval;
    if (stop) {
      // What the ending processes still write is drained meanwhile, so that
      // none of them stays blocked on a full pipe.
      const bool ended = stop->ended();
      if (ended && reaped) break;
      timeout = std::min(timeout, milliseconds(ended ? 0 : stop->next_look_ms()));
    } else if (reaped) {
      if (at_eof) break;
      const auto quiet = std::chrono::duration_cast<milliseconds>(Clock::now() - last_activity);
      if (quiet >= kLeftBehindQuietPeriod) break;
      timeout = kLeftBehindQuietPeriod - quiet;
    }

    struct pollfd fds[2];
    nfds_t count = 0;
    if (!at_eof) fds[count++] = {read_end.get(), POLLIN, 0};
    if (!reaped && g_wake_read_fd >= 0) fds[count++] = {g_wake_read_fd, POLLIN, 0};
    ::poll(fds, count, static_cast<int>(std::max<long long>(timeout.count(), stop ? 0 : 1)));
    if (!reaped) drain_wake_pipe();
  }
  read_end.reset();

  // Whatever the runner's end, a command stopped for a cancel ends the call
  // with the user-canceled error.
  if (stop) Progress::checkCancel();
  if (WIFSIGNALED(status)) {
    Progress::checkCancel();
    const std::string& text = Messages::getMessage("err_exec_signal");
    LogStream(1) << (text + " (" + std::to_string(WTERMSIG(status)) + ")") << std::endl;
    error e(4, 2, 0, 2);
    e << text;
    throw e;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  if (!check) return code;
  if (code == 0) return 0;
  if (code == 127) {
    error e(4, 1, 0, 3);
    e << (boost::format(Messages::getMessage("err_exec_cmd_not_found")) % programName(command));
    throw e;
  }
  error e(0, 0, 0, 0);
  e << (boost::format("Command %s exited with non-zero status (%s).") % programName(command) % code);
  throw e;
}

// ---------------------------------------------------------------------------
// getCommandOutput, getCommandOutputLine

std::vector<std::string> getCommandOutput(const std::string& program, const std::string& arguments) {
  const std::string command = arguments.empty() ? program : program + " " + arguments;
  LogStream(3) << ("Get output from command '" + command + "'") << std::endl;
  LogStream(2) << ("ziradizi: read output of " + command + " with popen\n");
  const int cancel_at_start = Progress::cancelState();

  // What popen(command, "r") does, with a child that resets its signals
  // and leads its own process group like every other runner: the command's
  // standard output on a pipe, its standard input and error and the
  // environment inherited.
  const child_exec::ShellProgram shell("sh", command, false);
  errno = 0;
  int ends[2];
  pid_t pid = -1;
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    pid = ::fork();
    if (pid == 0) {
      child_exec::lead_own_group();
      child_exec::reset_signals();
      if (child_exec::redirect(-1, ends[1], -1)) shell.exec();
      ::_exit(127);
    }
    const int err = errno;
    ::close(ends[1]);
    if (pid < 0) {
      ::close(ends[0]);
    } else {
      child_exec::put_in_own_group(pid);
    }
    errno = err;
  }
  if (pid < 0) {
    LogStream(2) << ("popen error: " + system_error_text(errno)) << std::endl;
    error e(4, 2, 2, 2);
    e << "ziradizi: Can't execute " << programName(command);
    throw e;
  }

  Descriptor read_end(ends[0]);
  if (!set_nonblocking(read_end.get())) {
    const int err = errno;
    read_end.reset();
    child_exec::stop_group(pid);
    LogStream(2) << ("popen error: " + system_error_text(err)) << std::endl;
    error e(4, 2, 2, 2);
    e << "ziradizi: Can't execute " << programName(command);
    throw e;
  }

  // The lines as fgets into a 4096-byte buffer gives them: a line ends at
  // its line end or after 4095 bytes, and a last line without a line end
  // counts too; each is trimmed.
  std::vector<std::string> lines;
  char line[4096];
  std::size_t length = 0;
  auto end_line = [&] {
    line[length] = '\0';
    length = 0;
    trim(line);
    lines.emplace_back(line);
  };

  // Set once a cancel request was taken: the command's group is ending.
  std::optional<child_exec::GroupStop> stop;
  bool reaped = false;
  int status = -1;
  try {
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    bool at_eof = false;
    for (;;) {
      if (!stop && Progress::takeCancelRequest()) stop.emplace(pid);
      if (stop) {
        if (!reaped) reaped = collect_if_ended(pid, status);
        if (stop->ended()) break;
      }
      bool got = false;
      for (int reads = 0; !at_eof && reads < kMaxReadsPerPass; ++reads) {
        const ssize_t n = ::read(read_end.get(), buffer.get(), kChunk);
        if (n > 0) {
          const char* at = buffer.get();
          const char* const stop_at = at + n;
          while (at < stop_at) {
            // Up to the line end or until the line is full, whichever is first.
            const std::size_t room = sizeof line - 1 - length;
            const std::size_t left = static_cast<std::size_t>(stop_at - at);
            const std::size_t span = std::min(room, left);
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', span));
            const std::size_t take = newline != nullptr ? static_cast<std::size_t>(newline - at) + 1 : span;
            std::memcpy(line + length, at, take);
            length += take;
            at += take;
            if (newline != nullptr || length == sizeof line - 1) end_line();
          }
          got = true;
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        at_eof = true;  // end of file, or a read error, which ends the output as it ends fgets
      }
      if (at_eof && !stop) break;
      if (got) continue;
      struct pollfd pfd = {read_end.get(), POLLIN, 0};
      const int timeout = stop ? stop->next_look_ms() : static_cast<int>(kCancelPollInterval.count());
      ::poll(&pfd, at_eof ? 0 : 1, timeout);
    }
    if (length > 0) end_line();
  } catch (...) {
    read_end.reset();
    if (!reaped) {
      if (stop || child_exec::stopped_by_cancel(cancel_at_start)) {
        child_exec::stop_group(pid);
      } else {
        reap(pid);
      }
    }
    throw;
  }
  read_end.reset();

  if (stop) {
    // Every process of the group has ended; a command not collected yet is
    // a zombie.
    if (!reaped) status = reap(pid);
    reaped = true;
    Progress::checkCancel();
  }

  errno = 0;
  if (!reaped) status = reap(pid);
  if (status != 0) {
    LogStream(2) << ("pclose error: " + system_error_text(errno)) << std::endl;
    LogStream(2) << ("Execution of '" + programName(command) + "' failed - exit code not zero") << std::endl;
    error e(4, 2, 2, 2);
    e << "ziradizi: Error in execution of " << programName(command);
    throw e;
  }
  LogStream(2) << "ziradizi: pclose OK\n";
  return lines;
}

std::string getCommandOutputLine(const std::string& program, const std::string& arguments) {
  std::vector<std::string> lines = getCommandOutput(program, arguments);
  if (lines.empty()) {
    error e(0, 0, 0, 0);
    e << (boost::format(Messages::getMessage("err_empty_output")) % programName(program));
    throw e;
  }
  return lines.front();
}

// ---------------------------------------------------------------------------
// runInBackground

namespace {

// Writes `input` to a command's standard input, giving up on the first
// error (the command exited: EPIPE) or when the command has taken nothing
// for the input time-out.
void feed_background_input(int fd, const std::string& input) {
  if (!set_nonblocking(fd)) return;
  SigpipeBlock no_sigpipe;
  const milliseconds timeout{g_input_timeout_ms.load()};
  std::size_t pos = 0;
  Clock::time_point deadline = Clock::now() + timeout;
  while (pos < input.size()) {
    const ssize_t n = ::write(fd, input.data() + pos, input.size() - pos);
    if (n > 0) {
      pos += static_cast<std::size_t>(n);
      deadline = Clock::now() + timeout;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return;
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      LogStream(2) << "runInBackground: the command has taken none of its input for "
                   << static_cast<long long>(timeout.count()) << " ms; the remaining "
                   << static_cast<unsigned long long>(input.size() - pos) << " bytes are dropped" << std::endl;
      return;
    }
    struct pollfd pfd = {fd, POLLOUT, 0};
    ::poll(&pfd, 1, static_cast<int>(std::max<long long>(left.count(), 1)));
  }
}

}  // namespace

void runInBackground(const std::string& command, const std::string* input) {
  LogStream(2) << ("Execute command " + command) << std::endl;

  Descriptor read_end, write_end;
  if (input != nullptr) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw_catalogue_error("err_exec_pipefail");
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
  }

  const child_exec::ShellProgram program("/bin/sh", command, false);
  const int log_fd = child_exec::log_descriptor(1);
  const child_exec::FailureLine no_dev_null(log_fd, "Unable to read from '/dev/null'\n");
  const child_exec::FailureLine system_failed(log_fd, Messages::getMessage("err_exec_systemfail") + " (", ").\n");

  const pid_t intermediate = ::fork();
  if (intermediate < 0) fail_system_call("err_exec_forkfail", errno);
  if (intermediate == 0) {
    child_exec::reset_signals();
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) {
      no_dev_null.write();
      ::_exit(1);
    }
    if (!child_exec::redirect(read_end.get(), null, null)) {
      system_failed.write(errno);
      ::_exit(1);
    }
    if (write_end.get() != -1) ::close(write_end.get());
    if (::fork() == 0) {
      program.exec();
      system_failed.write(errno);
      ::_exit(127);
    }
    ::_exit(0);  // also when the fork failed: the caller is not told
  }

  read_end.reset();
  if (input != nullptr) feed_background_input(write_end.get(), *input);
  write_end.reset();
  reap(intermediate);
}

// ---------------------------------------------------------------------------
// ChildProcess

struct ChildProcess::Impl {
  int stdin_pipe[2] = {-1, -1};
  int stdout_pipe[2] = {-1, -1};
  int stderr_pipe[2] = {-1, -1};
  pid_t pid = -1;
  std::istream* input = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  bool reaped = false;
  int status = -1;
  int cancel_at_start = Progress::cancelState();

  ~Impl() {
    for (int* pipe : {stdin_pipe, stdout_pipe, stderr_pipe}) {
      close_fd(pipe[0]);
      close_fd(pipe[1]);
    }
  }

  // Reads what one output pipe holds into `sink` (and descriptor 2 with
  // echo); closes the end at end of file or on an error. With `all`, reads
  // until the pipe is empty, else at most a few chunks.
  void pump(int& fd, std::ostream* sink, bool echo, char* buffer, bool all) {
    for (int reads = 0; fd != -1 && (all || reads < 16); ++reads) {
      const ssize_t n = ::read(fd, buffer, kChunk);
      if (n > 0) {
        if (sink != nullptr) sink->write(buffer, n);
        if (echo) write_all(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      close_fd(fd);
    }
  }
};

ChildProcess::ChildProcess(const std::string& command, std::istream* input, std::ostream* out, std::ostream* err)
    : impl_(new Impl) {
  Impl& p = *impl_;
  p.input = input;
  p.out = out;
  p.err = err;
  LogStream(3) << ("Impl: " + command) << std::endl;

  for (int* pipe : {p.stdin_pipe, p.stdout_pipe, p.stderr_pipe}) {
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
      pipe[0] = pipe[1] = -1;
      throw_catalogue_error("err_exec_pipefail");  // ~Impl closes the ends made so far
    }
  }

  const child_exec::ShellProgram program("sh", command, true);
  const child_exec::FailureLine exec_failed(STDERR_FILENO, "execl: ", "\n");

  const pid_t pid = ::fork();
  if (pid < 0) throw_catalogue_error("err_exec_forkfail");
  if (pid == 0) {
    child_exec::lead_own_group();
    child_exec::reset_signals();
    if (child_exec::redirect(p.stdin_pipe[0], p.stdout_pipe[1], p.stderr_pipe[1])) program.exec();
    exec_failed.write(errno);
    ::_exit(1);
  }
  child_exec::put_in_own_group(pid);
  p.pid = pid;

  // The child's ends belong to the child alone: a copy kept here would hide
  // its end of file from wait().
  close_fd(p.stdin_pipe[0]);
  close_fd(p.stdout_pipe[1]);
  close_fd(p.stderr_pipe[1]);
  set_nonblocking(p.stdin_pipe[1]);
  set_nonblocking(p.stdout_pipe[0]);
  set_nonblocking(p.stderr_pipe[0]);
}

ChildProcess::~ChildProcess() {
  // A child left running while the run is being cancelled ends with its
  // group: nothing of a cancelled run outlives it.
  Impl& p = *impl_;
  if (p.pid > 0 && !p.reaped && child_exec::stopped_by_cancel(p.cancel_at_start)) {
    close_fd(p.stdin_pipe[1]);
    p.status = child_exec::stop_group(p.pid, {p.stdout_pipe[0], p.stderr_pipe[0]});
    p.reaped = true;
  }
}

int ChildProcess::wait(bool echo) {
  Impl& p = *impl_;
  if (p.reaped || p.pid < 0) return p.status;

  int& in_fd = p.stdin_pipe[1];
  int& out_fd = p.stdout_pipe[0];
  int& err_fd = p.stderr_pipe[0];

  SigpipeBlock no_sigpipe;
  std::unique_ptr<char[]> pending(new char[kChunk]);
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  std::size_t pending_pos = 0;
  std::size_t pending_len = 0;

  // Set once a cancel request was taken: the child's group is ending, and
  // what its processes still write is collected until every one has ended.
  std::optional<child_exec::GroupStop> stop;

  for (;;) {
    if (!stop && Progress::takeCancelRequest()) {
      stop.emplace(p.pid);
      close_fd(in_fd);
    }
    if (stop && stop->ended()) break;
    if (in_fd == -1 && out_fd == -1 && err_fd == -1) break;

    struct pollfd fds[3];
    nfds_t count = 0;
    int in_index = -1, out_index = -1, err_index = -1;
    if (in_fd != -1) {
      in_index = static_cast<int>(count);
      fds[count++] = {in_fd, POLLOUT, 0};
    }
    if (out_fd != -1) {
      out_index = static_cast<int>(count);
      fds[count++] = {out_fd, POLLIN, 0};
    }
    if (err_fd != -1) {
      err_index = static_cast<int>(count);
      fds[count++] = {err_fd, POLLIN, 0};
    }
    const int timeout = stop ? stop->next_look_ms() : static_cast<int>(kChildPollInterval.count());
    if (::poll(fds, count, timeout) < 0 && errno != EINTR) break;

    if (in_index >= 0 && (fds[in_index].revents & POLLOUT) != 0) {
      if (pending_pos == pending_len) {
        pending_pos = pending_len = 0;
        if (p.input == nullptr || !p.input->good()) {
          close_fd(in_fd);
        } else {
          p.input->read(pending.get(), kChunk);
          pending_len = static_cast<std::size_t>(p.input->gcount());
          if (pending_len == 0 && !p.input->good()) close_fd(in_fd);
        }
      }
      if (in_fd != -1 && pending_pos < pending_len) {
        const ssize_t n = ::write(in_fd, pending.get() + pending_pos, pending_len - pending_pos);
        if (n > 0) {
          if (echo) write_all(STDERR_FILENO, pending.get() + pending_pos, static_cast<std::size_t>(n));
          pending_pos += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          close_fd(in_fd);  // EPIPE: the command no longer reads
        }
      }
    } else if (in_index >= 0 && (fds[in_index].revents & (POLLERR | POLLHUP)) != 0) {
      close_fd(in_fd);
    }
    if (out_index >= 0 && fds[out_index].revents != 0) p.pump(out_fd, p.out, echo, buffer.get(), false);
    if (err_index >= 0 && fds[err_index].revents != 0) p.pump(err_fd, p.err, echo, buffer.get(), false);

    int status = 0;
    if (!p.reaped && collect_if_ended(p.pid, status)) {
      p.reaped = true;
      p.status = status;
      if (!stop) {
        // What the child wrote before it ended is in the pipes now; a
        // process it left behind may keep them open, so read only what is
        // there.
        p.pump(out_fd, p.out, echo, buffer.get(), true);
        p.pump(err_fd, p.err, echo, buffer.get(), true);
        close_fd(in_fd);
        close_fd(out_fd);
        close_fd(err_fd);
        return status;
      }
    }
  }
  if (stop) {
    while (!stop->ended()) ::poll(nullptr, 0, stop->next_look_ms());
    close_fd(in_fd);
    close_fd(out_fd);
    close_fd(err_fd);
    // Every process of the group has ended; a child not collected yet is a
    // zombie.
    if (!p.reaped) p.status = reap(p.pid);
    p.reaped = true;
    Progress::checkCancel();
    return p.status;
  }
  p.status = reap(p.pid);
  p.reaped = true;
  return p.status;
}

// ---------------------------------------------------------------------------

std::string copyString(const std::string& text) { return text; }

namespace exec_cmd_testing {

void setWaitFunction(WaitFunction wait) { g_wait_function.store(wait); }

void setBackgroundInputTimeout(std::chrono::milliseconds timeout) {
  g_input_timeout_ms.store(timeout.count() > 0 ? timeout.count() : kBackgroundInputTimeout.count());
}

}  // namespace exec_cmd_testing
