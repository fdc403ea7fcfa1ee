#include "core/system_cmd.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>

#include "common/error.h"
#include "core/progress.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"

extern char** environ;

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
// child_exec

namespace child_exec {

ShellProgram::ShellProgram(const char* argv0, const std::string& command, bool c_locale)
    : args_{argv0, "-c", command}, own_env_(c_locale) {
  for (std::string& arg : args_) argv_.push_back(&arg[0]);
  argv_.push_back(nullptr);
  if (!own_env_) return;
  for (char** var = environ; var != nullptr && *var != nullptr; ++var) {
    if (std::strncmp(*var, "LC_ALL=", 7) == 0 || std::strncmp(*var, "LANG=", 5) == 0) continue;
    env_.emplace_back(*var);
  }
  env_.emplace_back("LC_ALL=C");
  env_.emplace_back("LANG=C");
  for (std::string& var : env_) envp_.push_back(&var[0]);
  envp_.push_back(nullptr);
}

namespace {

// Marks every descriptor from 3 up close-on-exec. The installer opens its
// own that way, but those it inherited (from the shell or service that
// started it) are not, and no command is meant to get them. They stay open
// until the exec itself, so that a child can still log a failed exec.
// Async-signal-safe: close_range where the kernel has it (5.11), else the
// list of /proc/self/fd read with getdents64, else every number up to the
// limit of open files.
void close_inherited_at_exec(int firstWay = 0) noexcept {
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
  if (firstWay <= 0 && ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  const int dir = firstWay <= 1 ? ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (dir >= 0) {
    alignas(8) char buffer[4096];
    for (;;) {
      const long got = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        int fd = 0;
        const char* digit = entry->d_name;
        for (; *digit >= '0' && *digit <= '9'; ++digit) fd = fd * 10 + (*digit - '0');
        if (*digit != '\0' || digit == entry->d_name || fd < 3 || fd == dir) continue;
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
      }
    }
    ::close(dir);
    return;
  }
  const long limit = ::sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd) {
    const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace

namespace for_tests {
void markInheritedCloseOnExec(int firstWay) noexcept { close_inherited_at_exec(firstWay); }
}  // namespace for_tests

void ShellProgram::exec() const noexcept {
  close_inherited_at_exec();
  // The environment of a runner without its own is read at exec time: that
  // is the parent's environment as it stood at the fork.
  ::execve("/bin/sh", argv_.data(), own_env_ ? envp_.data() : environ);
}

FailureLine::FailureLine(int fd, std::string prefix, std::string suffix)
    : fd_(fd), prefix_(std::move(prefix)), suffix_(std::move(suffix)) {}

namespace {

// Appends up to `size` bytes at `pos` of a fixed buffer, never past its end.
void append(char* buffer, std::size_t capacity, std::size_t& pos, const char* text, std::size_t size) {
  if (pos + size > capacity) size = capacity - pos;
  std::memcpy(buffer + pos, text, size);
  pos += size;
}

}  // namespace

void FailureLine::write() const noexcept {
  if (fd_ < 0) return;
  char buffer[2048];
  std::size_t pos = 0;
  append(buffer, sizeof buffer, pos, prefix_.data(), prefix_.size());
  append(buffer, sizeof buffer, pos, suffix_.data(), suffix_.size());
  ssize_t ignored = ::write(fd_, buffer, pos);
  (void)ignored;
}

void FailureLine::write(int err) const noexcept {
  if (fd_ < 0) return;
  char buffer[2048];
  std::size_t pos = 0;
  append(buffer, sizeof buffer, pos, prefix_.data(), prefix_.size());
  // strerrordesc_np reads a constant table: no locale, no allocation, no
  // lock, so unlike strerror it is fit for a forked child.
  const char* text = ::strerrordesc_np(err);
  if (text == nullptr) text = "Unknown error";
  append(buffer, sizeof buffer, pos, text, std::strlen(text));
  append(buffer, sizeof buffer, pos, suffix_.data(), suffix_.size());
  ssize_t ignored = ::write(fd_, buffer, pos);
  (void)ignored;
}

int log_descriptor(int level) { return level <= Log::fileThreshold() ? Log::fileDescriptor() : -1; }

bool redirect(int in, int out, int err) noexcept {
  int sources[3] = {in, out, err};
  // A source that is itself 0, 1 or 2 could be overwritten by an earlier
  // dup2 of this loop; move such sources above 2 first.
  for (int& fd : sources) {
    if (fd >= 0 && fd <= 2) {
      const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (moved < 0) return false;
      fd = moved;
    }
  }
  for (int target = 0; target < 3; ++target) {
    if (sources[target] < 0) continue;
    // dup2 clears close-on-exec on the new descriptor.
    while (::dup2(sources[target], target) < 0) {
      if (errno != EINTR) return false;
    }
  }
  return true;
}

bool set_signal_action(int signal, void (*handler)(int), int flags,
                       struct sigaction* previous) noexcept {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return ::sigaction(signal, &action, previous) == 0;
}

void reset_signals() noexcept {
  set_signal_action(SIGPIPE, SIG_DFL);
  set_signal_action(SIGCHLD, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// ---- Process groups

void lead_own_group() noexcept {
  ::setpgid(0, 0);
  set_signal_action(SIGTTIN, SIG_IGN);
  set_signal_action(SIGTTOU, SIG_IGN);
}

void put_in_own_group(pid_t child) noexcept {
  // Fails harmlessly when the child has already made the group itself and
  // gone on to exec.
  ::setpgid(child, child);
}

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> g_group_kill_delay_ms{kGroupKillDelay.count()};

// The longest pause between two looks at a group that is ending.
constexpr int kMaxLookIntervalMs = 50;

// Whether /proc/<pid>/stat names a live member of `group`: its state is
// neither zombie nor dead and its process group is `group`.
bool live_member(const char* pid, pid_t group) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // ended meanwhile
  char stat[512];
  const ssize_t n = ::read(fd, stat, sizeof stat - 1);
  ::close(fd);
  if (n <= 0) return false;
  stat[n] = '\0';
  // "pid (name) state ppid pgrp ...": the name may hold blanks and ')'.
  const char* after_name = std::strrchr(stat, ')');
  if (after_name == nullptr) return false;
  char state = 0;
  long ppid = 0, pgrp = 0;
  if (std::sscanf(after_name + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3) return false;
  return pgrp == group && state != 'Z' && state != 'X';
}

}  // namespace

std::chrono::milliseconds group_kill_delay() { return std::chrono::milliseconds(g_group_kill_delay_ms.load()); }

void set_group_kill_delay(std::chrono::milliseconds delay) {
  g_group_kill_delay_ms.store(delay.count() > 0 ? delay.count() : kGroupKillDelay.count());
}

bool group_alive(pid_t group) {
  if (group <= 0) return false;
  if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
  // kill() finds zombies too: look at the members themselves.
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;  // without /proc, kill() has the last word
  bool alive = false;
  while (!alive) {
    const struct dirent* entry = ::readdir(proc);
    if (entry == nullptr) break;
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    alive = live_member(entry->d_name, group);
  }
  ::closedir(proc);
  return alive;
}

GroupStop::GroupStop(pid_t group) : group_(group), kill_at_(Clock::now() + group_kill_delay()) {
  ::kill(-group_, SIGTERM);
  ::kill(-group_, SIGCONT);
}

bool GroupStop::ended() {
  if (!group_alive(group_)) return true;
  if (!killed_ && Clock::now() >= kill_at_) {
    LogStream(2) << "DEBUG: the command has not ended within " << static_cast<long long>(group_kill_delay().count())
                 << " ms of SIGTERM; send SIGKILL to its process group " << static_cast<long>(group_) << ".\n";
    ::kill(-group_, SIGKILL);
    killed_ = true;
    interval_ms_ = 1;
  }
  return false;
}

int GroupStop::next_look_ms() {
  int wait = interval_ms_;
  interval_ms_ = std::min(interval_ms_ * 2, kMaxLookIntervalMs);
  if (!killed_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(kill_at_ - Clock::now()).count();
    wait = static_cast<int>(std::max<long long>(0, std::min<long long>(wait, left)));
  }
  return wait;
}

bool stopped_by_cancel(int state_at_start) {
  const int now = Progress::cancelState();
  return now == Progress::kCancelRequested || now == Progress::kCancelTaken ||
         (now == Progress::kCancelStopped && state_at_start != Progress::kCancelStopped);
}

int stop_group(pid_t leader, const std::vector<int>& drain) {
  GroupStop stop(leader);
  std::vector<struct pollfd> open_ends;
  for (int fd : drain) {
    if (fd >= 0) open_ends.push_back({fd, POLLIN, 0});
  }
  int status = -1;
  bool reaped = false;
  for (;;) {
    if (!reaped) {
      int s = 0;
      const pid_t r = ::waitpid(leader, &s, WNOHANG);
      if (r == leader) {
        status = s;
        reaped = true;
      } else if (r < 0 && errno != EINTR) {
        reaped = true;  // collected elsewhere: nothing to wait for
      }
    }
    if (stop.ended()) break;
    if (::poll(open_ends.data(), open_ends.size(), stop.next_look_ms()) > 0) {
      for (std::size_t i = 0; i < open_ends.size();) {
        if (open_ends[i].revents != 0) {
          // One read each: poll said it would not block.
          char dropped[4096];
          const ssize_t n = ::read(open_ends[i].fd, dropped, sizeof dropped);
          if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            open_ends.erase(open_ends.begin() + static_cast<std::ptrdiff_t>(i));  // end of file or error
            continue;
          }
        }
        ++i;
      }
    }
  }
  // Every member has ended; a leader not collected yet is a zombie.
  while (!reaped) {
    int s = 0;
    const pid_t r = ::waitpid(leader, &s, 0);
    if (r == leader) status = s;
    reaped = r == leader || errno != EINTR;
  }
  return status;
}

}  // namespace child_exec

// ---------------------------------------------------------------------------
// SystemCmd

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

  const int out_write = output_.in();
  const int err_write = error_.in();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error e(4, 2, 1, 1);
    e << fork_failed;
    throw e;
  }
  if (pid == 0) {
    child_exec::lead_own_group();
    if (!child_exec::redirect(-1, out_write, err_write)) {
      redirect_failed.write(errno);
      ::_exit(kChildFailureStatus);
    }
    child_exec::reset_signals();
    program.exec();
    exec_failed.write(errno);
    ::_exit(kChildFailureStatus);
  }
  child_exec::put_in_own_group(pid);
  pid_ = pid;

  try {
    error_.closeIn();
    output_.closeIn();
    file = ::fdopen(output_.out(), "r");
    if (file == nullptr) {
      const int err = errno;
      error e(4, 2, 1, 1);
      e << "SystemCmd: Can't create FILE from FD: " << system_error_text(err);
      throw e;
    }
    output_.releaseOut();
    // A decompressor's output can be tens of megabytes: a larger pipe and
    // read buffer let the reader take it in large pieces rather than 4 KiB
    // ones, each a wake-up of both processes. Refused sizes keep the
    // defaults.
    ::fcntl(::fileno(file), F_SETPIPE_SZ, kOutputPipeBytes);
    std::setvbuf(file, nullptr, _IOFBF, kOutputBufferBytes);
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
  if (child_exec::stopped_by_cancel(cancel_at_start_)) {
    // The run is being cancelled: the command and whatever it started end
    // now, instead of running on after the installer. (The logger thread
    // drains the error pipe meanwhile.)
    std::vector<int> drain;
    if (file != nullptr) drain.push_back(::fileno(file));
    status_ = child_exec::stop_group(pid_, drain);
    stopped_ = true;
  } else {
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    // A child reaped elsewhere (SIGCHLD ignored by someone) leaves no status:
    // count it as abnormal, like an end by a signal.
    status_ = r == pid_ ? status : -1;
  }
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
