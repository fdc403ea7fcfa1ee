#include "core/system_cmd.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "core/error.h"
#include "core/command_engine.h"
#include "core/progress.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"

namespace {

// Exit status for a child that could not set itself up or start the shell.
constexpr int kChildFailureStatus = 127;

// The pipe and stdio buffer sizes of a command's output read through `file`.
constexpr int kOutputPipeBytes = 1 << 20;
constexpr std::size_t kOutputBufferBytes = 1 << 18;

}  // namespace

// ---------------------------------------------------------------------------
// programName

std::string programName(const std::string& command) {
  std::string::size_type pos = 0;
  while (pos < command.size()) {
    if (command[pos] == ' ') {
      ++pos;
      continue;
    }
    std::string::size_type end = command.find(' ', pos);
    if (end == std::string::npos) end = command.size();
    std::string word = command.substr(pos, end - pos);
    if (word != "env" && word != "sh" && word.find('=') == std::string::npos) return word;
    pos = end;
  }
  return command;
}

// ---------------------------------------------------------------------------
// Pipe

Pipe::Pipe() {
  if (::pipe2(ends_, O_CLOEXEC) != 0) {
    const int err = errno;
    error e(4, 2, 1, 1);
    e << "Pipe: Can't create pipe: " << system_error_text(err);
    throw e;
  }
}

Pipe::~Pipe() {
  for (int& end : ends_) {
    if (end != -1) ::close(end);
    end = -1;
  }
}

int Pipe::out() const {
  if (ends_[0] == -1) {
    error e(3, 2, 1, 3);
    e << "Pipe: out() end is already closed";
    throw e;
  }
  return ends_[0];
}

int Pipe::in() const {
  if (ends_[1] == -1) {
    error e(3, 2, 1, 3);
    e << "Pipe: in() end is already closed";
    throw e;
  }
  return ends_[1];
}

namespace {

// Closes one end of `pipe`. Linux releases the descriptor even when close
// reports an error, so the end is marked closed before the error is raised.
void close_end(const Pipe* pipe, int& end, const char* which) {
  if (end == -1) return;
  const int fd = end;
  end = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    std::ostringstream address;
    address << static_cast<const void*>(pipe);
    error e(4, 2, 1, 1);
    e << "Pipe: " << address.str() << " Can't close " << which << " fd " << fd << ":"
      << system_error_text(err);
    throw e;
  }
}

}  // namespace

void Pipe::closeOut() { close_end(this, ends_[0], "out"); }

void Pipe::closeIn() { close_end(this, ends_[1], "in"); }

int Pipe::releaseOut() {
  const int fd = ends_[0];
  ends_[0] = -1;
  return fd;
}

// ---------------------------------------------------------------------------
// SystemCmd

namespace {

// The read end of a command's output as a stdio stream. A decompressor's
// output can be tens of megabytes: a larger pipe and read buffer let the
// reader take it in large pieces rather than 4 KiB ones, each a wake-up of
// both processes. Refused sizes keep the defaults.
FILE* open_output(int fd) {
  FILE* file = ::fdopen(fd, "r");
  if (file == nullptr) {
    const int err = errno;
    error e(4, 2, 1, 1);
    e << "SystemCmd: Can't create FILE from FD: " << system_error_text(err);
    throw e;
  }
  ::fcntl(::fileno(file), F_SETPIPE_SZ, kOutputPipeBytes);
  std::setvbuf(file, nullptr, _IOFBF, kOutputBufferBytes);
  return file;
}

}  // namespace

void SystemCmd::StderrLogger::operator()() const {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      LogStream line(0);
      line.write(buffer, static_cast<int>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return;
  }
}

SystemCmd::SystemCmd(const std::string& command, open_mode_t mode, bool check)
    : file(nullptr),
      command_(command),
      check_(check),
      pid_(0),
      status_(0),
      closed_(false),
      cancel_at_start_(Progress::cancelState()),
      stopped_(false) {
  if (mode != READ) throw INTERNAL_ERROR();

  // Everything the child needs, prepared before the fork.
  child_exec::ShellProgram program("sh", command_, true);
  const int log_fd = child_exec::log_descriptor(1);
  const child_exec::FailureLine redirect_failed(log_fd, "ERROR (child): SystemCmd: Can't redirect the command's output: ",
                                                "\n\n");
  const child_exec::FailureLine exec_failed(log_fd, Messages::getMessage("err_exec_systemfail") + " (", ").\n");
  const std::string fork_failed = Messages::getMessage("err_exec_forkfail");

  LogStream(2) << ("ziradizi: read output of " + command_ + "\n");

  command_engine::ChildSetup setup;
  setup.out = output_.in();
  setup.err = error_.in();
  setup.setup_failed = &redirect_failed;
  setup.failure_status = kChildFailureStatus;
  const pid_t pid =
      command_engine::start(setup, [&] { command_engine::exec_shell(program, &exec_failed, kChildFailureStatus); });
  if (pid < 0) {
    error e(4, 2, 1, 1);
    e << fork_failed;
    throw e;
  }
  pid_ = pid;

  try {
    error_.closeIn();
    output_.closeIn();
    file = open_output(output_.out());
    output_.releaseOut();
    logger_.reset(new StderrLogger(error_.out()));
    thread_.reset(new std::thread(*logger_));
  } catch (...) {
    abandonChild();
    throw;
  }
}

void SystemCmd::abandonChild() noexcept {
  if (file != nullptr) {
    ::fclose(file);
    file = nullptr;
  }
  if (pid_ != 0) {
    child_exec::stop_group(pid_);
    pid_ = 0;
  }
  closed_ = true;
}

void SystemCmd::reapChild() {
  if (pid_ == 0) return;
  // While the run is being cancelled, the command and whatever it started
  // end now, instead of running on after the installer; its output is
  // drained meanwhile (the logger thread drains the error pipe). A child
  // reaped elsewhere (SIGCHLD ignored by someone) leaves no status: it
  // counts as abnormal, like an end by a signal.
  std::vector<int> drain;
  if (file != nullptr) drain.push_back(::fileno(file));
  const command_engine::Ending ending = command_engine::wait_or_stop(pid_, cancel_at_start_, drain);
  status_ = ending.status;
  stopped_ = ending.stopped;
  pid_ = 0;
}

int SystemCmd::wait() {
  reapChild();
  return status_ != -1 && WIFEXITED(status_) ? WEXITSTATUS(status_) : 127;
}

void SystemCmd::close() { finish(true); }

void SystemCmd::finish(bool checkpoint) {
  if (closed_) return;
  closed_ = true;
  LogStream(3) << "SystemCmd::~SystemCmd() entry \n";
  // A command stopped for a cancel has its output drained while it ends;
  // otherwise the stream is closed first, so that a command still writing
  // ends on a broken pipe.
  if (child_exec::stopped_by_cancel(cancel_at_start_)) reapChild();
  if (file != nullptr) {
    ::fclose(file);
    file = nullptr;
  }
  reapChild();
  if (thread_ && thread_->joinable()) thread_->join();
  if (stopped_) {
    // The status of a stopped command says nothing about the command.
    if (checkpoint) Progress::checkCancel();
    return;
  }
  if (check_ && wait() != 0) {
    error e(4, 2, 2, 2);
    e << "ziradizi: Error in execution of " << programName(command_);
    throw e;
  }
  LogStream(3) << "SystemCmd::~SystemCmd() out \n";
}

SystemCmd::~SystemCmd() {
  try {
    // Not a checkpoint: a destructor that threw the user-canceled error
    // away would leave the run going on as if it had stopped.
    finish(false);
  } catch (const error& e) {
    try {
      LogStream(1) << e.getText();
    } catch (...) {
    }
  } catch (...) {
    try {
      LogStream(1) << "SystemCmd: unexpected exception while closing " << command_ << "\n";
    } catch (...) {
    }
  }
  // close() joined the logger, unless it failed before that point.
  try {
    if (thread_ && thread_->joinable()) thread_->join();
  } catch (...) {
    // A join that fails leaves a thread that can only be let go.
    if (thread_ && thread_->joinable()) thread_->detach();
  }
}
