#include "core/exec_cmd.h"

#include <fcntl.h>
#include <signal.h>
#include <pthread.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/command_engine.h"
#include "core/descriptor.h"
#include "core/progress.h"
#include "core/system_cmd.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"

namespace {

using command_engine::Exchange;
using std::chrono::milliseconds;

// After executeCommand's runner has ended, a process the command left
// behind may still hold the output pipe. Its output is drained until the
// pipe has been quiet this long; a silent one does not hold up the return.
constexpr milliseconds kLeftBehindQuietPeriod{200};

// How long runInBackground keeps offering input to a command that takes
// none of it: long enough for a slow tool to start reading, short enough
// that a tool that never reads its standard input does not block the
// installer for good.
constexpr milliseconds kBackgroundInputTimeout{30000};

std::atomic<long long> g_input_timeout_ms{kBackgroundInputTimeout.count()};

// A pipe, both ends close-on-exec; false with errno set when it cannot be
// made.
bool make_pipe(Descriptor& read_end, Descriptor& write_end) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  read_end.reset(ends[0]);
  write_end.reset(ends[1]);
  return true;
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

// ---- executeCommand's runner process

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

// The body of executeCommand's runner, which leads the command's process
// group with the pipe as its standard output and error: runs the shell as
// system() would (SIGINT and SIGQUIT ignored in the runner while it waits)
// and exits with the shell's exit status, or 1 when the shell could not be
// forked or was ended by a signal. Only async-signal-safe calls.
[[noreturn]] void run_shell_as_system(int read_end, int write_end, const child_exec::ShellProgram& program,
                                      const child_exec::FailureLine& system_failed) noexcept {
  ::close(read_end);
  if (write_end > 2) ::close(write_end);
  default_termination_signals();
  struct sigaction old_int, old_quit;
  child_exec::set_signal_action(SIGINT, SIG_IGN, 0, &old_int);
  child_exec::set_signal_action(SIGQUIT, SIG_IGN, 0, &old_quit);

  command_engine::ChildSetup in_runner_group;
  in_runner_group.own_group = false;
  const pid_t shell = command_engine::start(in_runner_group, [&] {
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    command_engine::exec_shell(program, nullptr, 127);  // as system() reports a shell that cannot be executed
  });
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

// How executeCommand's exchange treats its runner (`runner` is read once
// the runner has started): processes the command left behind get the quiet
// period, SIGCHLD wakes the poll, and the runner's end, a cancel and the
// failures are logged or thrown as executeCommand's contract says.
Exchange::Options execute_options(const pid_t& runner, command_engine::SigchldWake& sigchld) {
  Exchange::Options options;
  options.linger = kLeftBehindQuietPeriod;
  options.wake = &sigchld;
  options.on_end = [&runner] {
    LogStream(3) << "executeCommand: arrive SIGCHLD, " << static_cast<long>(runner) << std::endl;
  };
  options.on_stop = [] {
    LogStream(3) << "DEBUG: send SIGTERM to child process because Holvantis Installer was canceled by user.\n";
  };
  // The runner cannot be waited for: someone else reaped it.
  options.on_lost = [](int) { throw internal_error("exec_cmd", 462); };
  options.on_read_error = [](int err) { fail_system_call("err_exec_pipenoread", err); };
  return options;
}

// What executeCommand returns or throws for its runner's end.
int execute_result(const std::string& command, const command_engine::Ending& ending, bool check) {
  // Whatever the runner's end, a command stopped for a cancel ends the call
  // with the user-canceled error.
  if (ending.stopped) Progress::checkCancel();
  const int status = ending.status;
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

}  // namespace

// ---------------------------------------------------------------------------
// executeCommand

int executeCommand(const char* command_text, bool show, bool check, std::ostringstream* capture) {
  const std::string command = command_text != nullptr ? command_text : "";
  LogStream(2) << ("Execute command " + command) << std::endl;

  Descriptor read_end, write_end;
  if (!make_pipe(read_end, write_end)) fail_system_call("err_exec_pipefail", errno);

  // Prepared before the fork: the runner only calls async-signal-safe code.
  const child_exec::ShellProgram program("sh", command, true);
  const child_exec::FailureLine system_failed(child_exec::log_descriptor(1),
                                              Messages::getMessage("err_exec_systemfail") + " (", ").\n");
  command_engine::ChildSetup setup;
  setup.out = setup.err = write_end.get();
  setup.setup_failed = &system_failed;
  setup.failure_status = 1;
  const int read_fd = read_end.get();
  const int write_fd = write_end.get();
  pid_t runner = -1;
  command_engine::SigchldWake sigchld;
  Exchange::Options options = execute_options(runner, sigchld);

  runner = command_engine::start(setup, [&] { run_shell_as_system(read_fd, write_fd, program, system_failed); });
  if (runner < 0) {
    const int err = errno;
    read_end.reset();
    write_end.reset();
    fail_system_call("err_exec_forkfail", err);
  }
  // From here on, a call that leaves by an exception stops the runner's
  // whole group and reaps the runner: neither the command nor a zombie is
  // left behind.
  Exchange exchange(runner, Progress::cancelState(), Exchange::IfLeft::kStop, std::move(options));
  write_end.reset();
  const int level = show ? 0 : 2;
  const bool nonblocking = exchange.add_output(read_end, [level, capture](const char* data, std::size_t size) {
    {
      LogStream line(level);
      line.write(data, static_cast<int>(size));
    }
    if (capture != nullptr) capture->write(data, static_cast<std::streamsize>(size));
  });
  if (!nonblocking) fail_system_call("err_exec_pipenoblock", errno);
  return execute_result(command, exchange.run(), check);
}

// ---------------------------------------------------------------------------
// getCommandOutput, getCommandOutputLine

namespace {

// The lines as fgets into a 4096-byte buffer gives them: a line ends at its
// line end or after 4095 bytes, and a last line without a line end counts
// too; each is trimmed.
class FgetsLines {
 public:
  void add(const char* at, std::size_t size) {
    const char* const stop_at = at + size;
    while (at < stop_at) {
      // Up to the line end or until the line is full, whichever is first.
      const std::size_t room = sizeof line_ - 1 - length_;
      const std::size_t span = std::min(room, static_cast<std::size_t>(stop_at - at));
      const char* newline = static_cast<const char*>(std::memchr(at, '\n', span));
      const std::size_t take = newline != nullptr ? static_cast<std::size_t>(newline - at) + 1 : span;
      std::memcpy(line_ + length_, at, take);
      length_ += take;
      at += take;
      if (newline != nullptr || length_ == sizeof line_ - 1) end_line();
    }
  }

  std::vector<std::string> take() {
    if (length_ > 0) end_line();
    return std::move(lines_);
  }

 private:
  void end_line() {
    line_[length_] = '\0';
    length_ = 0;
    trim(line_);
    lines_.emplace_back(line_);
  }

  std::vector<std::string> lines_;
  char line_[4096];
  std::size_t length_ = 0;
};

[[noreturn]] void cannot_execute(const std::string& command, int err) {
  LogStream(2) << ("popen error: " + system_error_text(err)) << std::endl;
  error e(4, 2, 2, 2);
  e << "ziradizi: Can't execute " << programName(command);
  throw e;
}

}  // namespace

std::vector<std::string> getCommandOutput(const std::string& program, const std::string& arguments) {
  return getCommandOutput(program, arguments, milliseconds{0});
}

std::vector<std::string> getCommandOutput(const std::string& program, const std::string& arguments,
                                          milliseconds limit) {
  const std::string command = arguments.empty() ? program : program + " " + arguments;
  LogStream(3) << ("Get output from command '" + command + "'") << std::endl;
  LogStream(2) << ("ziradizi: read output of " + command + " with popen\n");
  const int cancel_at_start = Progress::cancelState();

  // What popen(command, "r") does, with a child that resets its signals
  // and leads its own process group like every other runner: the command's
  // standard output on a pipe, its standard input and error and the
  // environment inherited.
  const child_exec::ShellProgram shell("sh", command, false);
  Descriptor read_end, write_end;
  errno = 0;
  pid_t pid = -1;
  if (make_pipe(read_end, write_end)) {
    command_engine::ChildSetup setup;
    setup.out = write_end.get();
    pid = command_engine::start(setup, [&] { command_engine::exec_shell(shell, nullptr, 127); });
    const int err = errno;
    write_end.reset();
    errno = err;
  }
  if (pid < 0) cannot_execute(command, errno);

  // As pclose: the command is collected once its output has ended. A call
  // that leaves by an exception closes the pipe and waits for it (stops it
  // while the run is being cancelled).
  FgetsLines lines;
  Exchange::Options options;
  options.linger = command_engine::kUntilEndOfOutput;
  options.time_limit = limit;
  Exchange exchange(pid, cancel_at_start, Exchange::IfLeft::kWait, std::move(options));
  if (!exchange.add_output(read_end, [&lines](const char* data, std::size_t size) { lines.add(data, size); })) {
    const int err = errno;
    exchange.stop();
    cannot_execute(command, err);
  }
  const command_engine::Ending ending = exchange.run();
  if (ending.stopped) Progress::checkCancel();
  if (ending.timed_out) {
    LogStream(2) << "The command '" << programName(command) << "' did not end within "
                 << static_cast<long long>(limit.count()) << " ms; its process group was stopped."
                 << std::endl;
  }
  if (ending.status != 0 || ending.timed_out) {
    LogStream(2) << ("pclose error: " + system_error_text(ending.wait_error)) << std::endl;
    LogStream(2) << ("Execution of '" + programName(command) + "' failed - exit code not zero") << std::endl;
    error e(4, 2, 2, 2);
    e << "ziradizi: Error in execution of " << programName(command);
    throw e;
  }
  LogStream(2) << "ziradizi: pclose OK\n";
  return lines.take();
}

std::string getCommandOutputLine(const std::string& program, const std::string& arguments) {
  return getCommandOutputLine(program, arguments, milliseconds{0});
}

std::string getCommandOutputLine(const std::string& program, const std::string& arguments,
                                 milliseconds limit) {
  std::vector<std::string> lines = getCommandOutput(program, arguments, limit);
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

// The body of runInBackground's intermediate process: the input pipe (or
// nothing) as standard input, /dev/null as standard output and error, the
// handed descriptor (or nothing) as descriptor 3, and the shell forked from
// it, so that the shell is re-parented once the intermediate exits. Only
// async-signal-safe calls.
[[noreturn]] void run_detached(int read_end, int write_end, int handed, const child_exec::ShellProgram& program,
                               const child_exec::FailureLine& no_dev_null,
                               const child_exec::FailureLine& system_failed) noexcept {
  // Moved out of the way first: the handed descriptor may have any number,
  // and the standard ones and /dev/null's must not overwrite it.
  int kept = -1;
  if (handed != -1) {
    kept = ::fcntl(handed, F_DUPFD_CLOEXEC, kHandedDescriptor);
    if (kept < 0) {
      system_failed.write(errno);
      ::_exit(1);
    }
  }
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) {
    no_dev_null.write();
    ::_exit(1);
  }
  if (!child_exec::redirect(read_end, null, null)) {
    system_failed.write(errno);
    ::_exit(1);
  }
  if (write_end != -1) ::close(write_end);
  if (kept != -1 && kept != kHandedDescriptor) {
    while (::dup2(kept, kHandedDescriptor) < 0) {
      if (errno != EINTR) {
        system_failed.write(errno);
        ::_exit(1);
      }
    }
  }
  const int shell_keeps = kept != -1 ? kHandedDescriptor : -1;
  command_engine::ChildSetup detached;
  detached.own_group = false;
  command_engine::start(detached,
                        [&] { command_engine::exec_shell(program, &system_failed, 127, shell_keeps); });
  ::_exit(0);  // also when the fork failed: the caller is not told
}

}  // namespace

void runInBackground(const std::string& command, const std::string* input, int handed) {
  LogStream(2) << ("Execute command " + command) << std::endl;

  Descriptor read_end, write_end;
  if (input != nullptr && !make_pipe(read_end, write_end)) throw_catalogue_error("err_exec_pipefail");

  const child_exec::ShellProgram program("/bin/sh", command, false);
  const int log_fd = child_exec::log_descriptor(1);
  const child_exec::FailureLine no_dev_null(log_fd, "Unable to read from '/dev/null'\n");
  const child_exec::FailureLine system_failed(log_fd, Messages::getMessage("err_exec_systemfail") + " (", ").\n");
  const int read_fd = read_end.get();
  const int write_fd = write_end.get();
  command_engine::ChildSetup detached;
  detached.own_group = false;
  const pid_t intermediate = command_engine::start(
      detached, [&] { run_detached(read_fd, write_fd, handed, program, no_dev_null, system_failed); });
  if (intermediate < 0) fail_system_call("err_exec_forkfail", errno);

  read_end.reset();
  if (input != nullptr) {
    // Given up on the first error (the command exited: EPIPE) or when the
    // command has taken nothing for the input time-out.
    const milliseconds timeout{g_input_timeout_ms.load()};
    const std::size_t dropped = command_engine::feed(write_end.get(), *input, timeout);
    if (dropped > 0) {
      LogStream(2) << "runInBackground: the command has taken none of its input for "
                   << static_cast<long long>(timeout.count()) << " ms; the remaining "
                   << static_cast<unsigned long long>(dropped) << " bytes are dropped" << std::endl;
    }
  }
  write_end.reset();
  command_engine::reap(intermediate);
}

// ---------------------------------------------------------------------------
// ChildProcess

struct ChildProcess::Impl {
  // This side's ends of the child's standard input, output and error.
  Descriptor input_end;
  Descriptor output_end;
  Descriptor error_end;
  std::istream* input = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  bool echo = false;
  bool waited = false;
  int status = -1;
  int cancel_at_start = Progress::cancelState();
  // Declared last, so that it ends first: a child it stops while the run
  // is being cancelled still has its pipes drained.
  std::optional<Exchange> exchange;

  // Where an output's bytes go: `stream` (may be null), and descriptor 2
  // with echo.
  command_engine::Sink sink(std::ostream* stream) {
    return [this, stream](const char* data, std::size_t size) {
      if (stream != nullptr) stream->write(data, static_cast<std::streamsize>(size));
      if (echo) write_all(STDERR_FILENO, data, size);
    };
  }

  std::size_t read_input(char* buffer, std::size_t capacity) {
    if (input == nullptr || !input->good()) return 0;
    input->read(buffer, static_cast<std::streamsize>(capacity));
    return static_cast<std::size_t>(input->gcount());
  }
};

ChildProcess::ChildProcess(const std::string& command, std::istream* input, std::ostream* out, std::ostream* err)
    : impl_(new Impl) {
  Impl& p = *impl_;
  p.input = input;
  p.out = out;
  p.err = err;
  LogStream(3) << ("Impl: " + command) << std::endl;

  // The child's ends, closed here when the constructor returns: a copy kept
  // would hide the end of file of its output from wait().
  Descriptor child_in, child_out, child_err;
  if (!make_pipe(child_in, p.input_end) || !make_pipe(p.output_end, child_out) ||
      !make_pipe(p.error_end, child_err)) {
    throw_catalogue_error("err_exec_pipefail");
  }
  const child_exec::ShellProgram program("sh", command, true);
  const child_exec::FailureLine exec_failed(STDERR_FILENO, "execl: ", "\n");
  command_engine::ChildSetup setup;
  setup.in = child_in.get();
  setup.out = child_out.get();
  setup.err = child_err.get();
  setup.setup_failed = &exec_failed;
  setup.failure_status = 1;
  const pid_t pid = command_engine::start(setup, [&] { command_engine::exec_shell(program, &exec_failed, 1); });
  if (pid < 0) throw_catalogue_error("err_exec_forkfail");

  p.exchange.emplace(pid, p.cancel_at_start, Exchange::IfLeft::kLetGo);
  p.exchange->set_input(
      p.input_end, [&p](char* buffer, std::size_t capacity) { return p.read_input(buffer, capacity); },
      [&p](const char* data, std::size_t size) {
        if (p.echo) write_all(STDERR_FILENO, data, size);
      });
  p.exchange->add_output(p.output_end, p.sink(p.out));
  p.exchange->add_output(p.error_end, p.sink(p.err));
}

// A child left running while the run is being cancelled ends with its
// group (Exchange::IfLeft::kLetGo): nothing of a cancelled run outlives it.
ChildProcess::~ChildProcess() = default;

int ChildProcess::wait(bool echo) {
  Impl& p = *impl_;
  if (p.waited) return p.status;
  p.echo = echo;
  const command_engine::Ending ending = p.exchange->run();
  p.waited = true;
  p.status = ending.status;
  if (ending.stopped) Progress::checkCancel();
  return p.status;
}

// ---------------------------------------------------------------------------
// runAttached

namespace {

// The controlling terminal for the time a command of the terminal runs, as
// terminalHandOver decides: with a hand-over, the command's group is given
// the foreground and the installer's group takes it back at the end.
class TerminalForeground {
 public:
  explicit TerminalForeground(bool wanted) {
    if (!wanted) return;
    tty_.reset(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    const pid_t own = ::getpgrp();
    use_ = terminalHandOver(tty_.valid(), own, tty_.valid() ? ::tcgetpgrp(tty_.get()) : -1);
    if (use_ == TerminalHandOver::kHandOver) {
      own_ = own;
    } else {
      tty_.reset();
    }
  }
  ~TerminalForeground() {
    if (use_ != TerminalHandOver::kHandOver) return;
    // From a background group, tcsetpgrp would raise SIGTTOU.
    sigset_t ttou, previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &ttou, &previous);
    int result;
    while ((result = ::tcsetpgrp(tty_.get(), own_)) != 0 && errno == EINTR) {
    }
    const int err = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (result != 0) {
      LogStream(2) << "The terminal's foreground could not be given back to the installer's process group "
                   << static_cast<long>(own_) << " (" << system_error_text(err) << ")." << std::endl;
    }
  }
  TerminalForeground(const TerminalForeground&) = delete;
  TerminalForeground& operator=(const TerminalForeground&) = delete;

  // The terminal, -1 when there is nothing to hand over.
  int fd() const { return tty_.get(); }
  // The command stays in the installer's process group.
  bool shares_group() const { return use_ == TerminalHandOver::kInstallersGroup; }
  // In the parent: gives the foreground to the child's group (the child
  // takes it itself as well, whichever comes first).
  void give(pid_t group) const {
    if (tty_.valid()) ::tcsetpgrp(tty_.get(), group);
  }

  // In the child, in its own group: takes the foreground of `tty` and, once
  // it holds it, gets the default job-control signals back, as a program
  // that a shell starts in the foreground has them. Async-signal-safe.
  static void take_in_child(int tty) noexcept {
    if (tty < 0 || ::tcsetpgrp(tty, ::getpgrp()) != 0) return;
    child_exec::set_signal_action(SIGTTIN, SIG_DFL);
    child_exec::set_signal_action(SIGTTOU, SIG_DFL);
  }

 private:
  Descriptor tty_;
  TerminalHandOver use_ = TerminalHandOver::kNone;
  pid_t own_ = 0;
};

// SIGINT and SIGQUIT ignored by the installer while a command of the
// terminal runs, as system() does; the dispositions before are put back.
class InterruptsIgnored {
 public:
  explicit InterruptsIgnored(bool wanted) : active_(wanted) {
    if (!active_) return;
    child_exec::set_signal_action(SIGINT, SIG_IGN, 0, &int_);
    child_exec::set_signal_action(SIGQUIT, SIG_IGN, 0, &quit_);
  }
  ~InterruptsIgnored() {
    if (!active_) return;
    ::sigaction(SIGINT, &int_, nullptr);
    ::sigaction(SIGQUIT, &quit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  bool active_;
  struct sigaction int_ = {};
  struct sigaction quit_ = {};
};

}  // namespace

AttachedEnding runAttached(const std::string& command, const std::string* input, bool terminal) {
  AttachedEnding result;
  const int cancel_at_start = Progress::cancelState();
  const child_exec::ShellProgram shell("sh", command, false);
  Descriptor read_end, write_end;
  if (input != nullptr && !make_pipe(read_end, write_end)) return result;

  // Declared before the exchange: the terminal is taken back and the
  // signals are put back only once the command has been collected.
  const TerminalForeground foreground(terminal);
  const int tty = foreground.fd();
  command_engine::ChildSetup setup;
  setup.in = read_end.get();
  setup.own_group = !foreground.shares_group();
  const pid_t pid = command_engine::start(setup, [&] {
    TerminalForeground::take_in_child(tty);
    command_engine::exec_shell(shell, nullptr, 127);
  });
  if (pid < 0) return result;
  result.started = true;
  read_end.reset();
  foreground.give(pid);
  const InterruptsIgnored interrupts(terminal);

  std::size_t offered = 0;
  std::size_t taken = 0;
  command_engine::ExchangeOptions options;
  if (foreground.shares_group()) options.stop_reach = child_exec::StopReach::kTree;
  Exchange exchange(pid, cancel_at_start, Exchange::IfLeft::kStop, options);
  if (input != nullptr) {
    exchange.set_input(
        write_end,
        [input, &offered](char* buffer, std::size_t capacity) {
          const std::size_t size = std::min(capacity, input->size() - offered);
          std::memcpy(buffer, input->data() + offered, size);
          offered += size;
          return size;
        },
        [&taken](const char*, std::size_t size) { taken += size; });
  }
  const command_engine::Ending ending = exchange.run();
  result.status = ending.status;
  result.stopped = ending.stopped;
  result.inputWhole = input == nullptr || taken == input->size();
  return result;
}

TerminalHandOver terminalHandOver(bool terminal, pid_t ownGroup, pid_t foreground) {
  if (!terminal) return TerminalHandOver::kNone;
  if (ownGroup <= 0) return TerminalHandOver::kInstallersGroup;
  return foreground == ownGroup ? TerminalHandOver::kHandOver : TerminalHandOver::kNone;
}

// ---------------------------------------------------------------------------

std::string copyString(const std::string& text) { return text; }

namespace exec_cmd_testing {

void setWaitFunction(WaitFunction wait) { command_engine::set_wait_function(wait); }

void setBackgroundInputTimeout(std::chrono::milliseconds timeout) {
  g_input_timeout_ms.store(timeout.count() > 0 ? timeout.count() : kBackgroundInputTimeout.count());
}

}  // namespace exec_cmd_testing
