#include "core/command_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/progress.h"
#include "core/signal_wake.h"
#include "core/sigpipe_block.h"
#include "log/log.h"

extern char** environ;

// ---------------------------------------------------------------------------
// child_exec (core/system_cmd.h): the preparation of children and the
// process group of a command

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

void ShellProgram::exec(int kept) const noexcept {
  close_inherited_at_exec();
  if (kept > 2) ::fcntl(kept, F_SETFD, 0);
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

// The fields of /proc/<pid>/stat that tell a process's life and kin.
struct ProcessStat {
  char state = 0;
  long ppid = 0;
  long pgrp = 0;

  // Neither a zombie nor dead.
  bool alive() const { return state != 'Z' && state != 'X'; }
};

// Reads /proc/<pid>/stat; false when the process is gone.
bool read_stat(const char* pid, ProcessStat& stat) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // ended meanwhile
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  // "pid (name) state ppid pgrp ...": the name may hold blanks and ')'.
  const char* after_name = std::strrchr(text, ')');
  return after_name != nullptr &&
         std::sscanf(after_name + 1, " %c %ld %ld", &stat.state, &stat.ppid, &stat.pgrp) == 3;
}

// Calls `visit` with the pid and the stat of every process in /proc until it
// returns false. False when /proc cannot be read.
template <typename Visit>
bool each_process(const Visit& visit) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  for (;;) {
    const struct dirent* entry = ::readdir(proc);
    if (entry == nullptr) break;
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    ProcessStat stat;
    if (read_stat(entry->d_name, stat) && !visit(static_cast<pid_t>(std::atol(entry->d_name)), stat)) break;
  }
  ::closedir(proc);
  return true;
}

// Whether the child `pid`, which its parent collects itself, has not
// ended yet (a child that has been collected has: its pid may name another
// process by now).
bool child_running(pid_t pid) {
  siginfo_t info = {};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Whether /proc shows the processes of this process's PID namespace (a PID
// namespace made without a /proc of its own still sees the one outside).
bool proc_is_ours() {
  char link[32];
  const ssize_t n = ::readlink("/proc/self", link, sizeof link - 1);
  if (n <= 0) return false;
  link[n] = '\0';
  return std::atol(link) == static_cast<long>(::getpid());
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
  bool alive = false;
  const bool read = each_process([&](pid_t, const ProcessStat& stat) {
    alive = stat.pgrp == group && stat.alive();
    return !alive;
  });
  return alive || !read;  // without /proc, kill() has the last word
}

GroupStop::GroupStop(pid_t group, StopReach reach)
    : group_(group), reach_(reach), kill_at_(Clock::now() + group_kill_delay()) {
  if (reach_ == StopReach::kTree) sweep_tree(0);
  signal_all(SIGTERM);
  signal_all(SIGCONT);
}

void GroupStop::signal_all(int signal) const {
  if (reach_ == StopReach::kGroup) {
    ::kill(-group_, signal);
    return;
  }
  if (child_running(group_)) ::kill(group_, signal);
  for (pid_t member : tree_) ::kill(member, signal);
}

bool GroupStop::sweep_tree(int signal) {
  const bool child_alive = child_running(group_);
  // The descendants are found in /proc, unless it shows the processes of
  // another PID namespace: its numbers would name other processes here.
  if (!proc_is_ours()) {
    tree_.clear();
    return child_alive;
  }
  const auto holds = [](const std::vector<pid_t>& pids, pid_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
  };
  std::vector<pid_t> live;
  // A child of a member found late in one sweep may have been passed over
  // earlier in it: the sweep is done again while it finds more.
  std::size_t known;
  do {
    known = live.size();
    each_process([&](pid_t pid, const ProcessStat& stat) {
      if (pid == group_ || !stat.alive() || holds(live, pid)) return true;
      const bool member = holds(tree_, pid);
      const auto parent = static_cast<pid_t>(stat.ppid);
      if (!member && !(child_alive && parent == group_) && !holds(tree_, parent) && !holds(live, parent)) return true;
      live.push_back(pid);
      if (!member && signal != 0) {
        ::kill(pid, signal);
        ::kill(pid, SIGCONT);
      }
      return true;
    });
  } while (live.size() != known);
  tree_ = std::move(live);
  return child_alive || !tree_.empty();
}

bool GroupStop::ended() {
  const bool alive = reach_ == StopReach::kGroup ? group_alive(group_) : sweep_tree(killed_ ? SIGKILL : SIGTERM);
  if (!alive) return true;
  if (!killed_ && Clock::now() >= kill_at_) {
    LogStream(2) << "DEBUG: the command has not ended within " << static_cast<long long>(group_kill_delay().count())
                 << " ms of SIGTERM; send SIGKILL to "
                 << (reach_ == StopReach::kGroup ? "its process group " : "its process ") << static_cast<long>(group_)
                 << (reach_ == StopReach::kGroup ? "" : " and the processes it started") << ".\n";
    signal_all(SIGKILL);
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
  command_engine::Exchange exchange(leader, Progress::cancelState(), command_engine::Exchange::IfLeft::kStop);
  for (int fd : drain) {
    if (fd >= 0) exchange.add_drain(fd);
  }
  return exchange.stop().status;
}

}  // namespace child_exec

// ---------------------------------------------------------------------------
// command_engine

namespace command_engine {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Reads move this many bytes at a time; a 64 KiB pipe empties in one read.
constexpr std::size_t kChunk = 65536;

// Reads of one output in one pass before the exchange looks at the child
// and the cancellation state again, so that a command that writes without
// pause is still stopped.
constexpr int kMaxReadsPerPass = 64;

// While a child runs, the exchange looks at it and at the cancellation
// state at least this often, also when a process the child left behind
// keeps its pipes open.
constexpr milliseconds kLookInterval{100};

std::atomic<WaitFunction> g_wait_function{nullptr};

pid_t wait_for(pid_t pid, int* status, int options) {
  const WaitFunction hook = g_wait_function.load();
  for (;;) {
    const pid_t r = hook != nullptr ? hook(pid, status, options) : ::waitpid(pid, status, options);
    if (r >= 0 || errno != EINTR) return r;
  }
}

bool set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

// ---- Starting a child

void prepare_child(const ChildSetup& setup) noexcept {
  if (setup.own_group) child_exec::lead_own_group();
  child_exec::reset_signals();
  if (!child_exec::redirect(setup.in, setup.out, setup.err)) {
    if (setup.setup_failed != nullptr) setup.setup_failed->write(errno);
    ::_exit(setup.failure_status);
  }
}

void exec_shell(const child_exec::ShellProgram& program, const child_exec::FailureLine* failed, int status,
                int kept) noexcept {
  program.exec(kept);
  if (failed != nullptr) failed->write(errno);
  ::_exit(status);
}

// ---- Waiting

void set_wait_function(WaitFunction wait) { g_wait_function.store(wait); }

int reap(pid_t pid) {
  int status = -1;
  return wait_for(pid, &status, 0) == pid ? status : -1;
}

Ending wait_or_stop(pid_t pid, int cancel_at_start, const std::vector<int>& drain) {
  Ending ending;
  if (child_exec::stopped_by_cancel(cancel_at_start)) {
    ending.status = child_exec::stop_group(pid, drain);
    ending.stopped = true;
    return ending;
  }
  ending.status = reap(pid);
  if (ending.status == -1) ending.wait_error = errno;
  return ending;
}

std::size_t feed(int fd, const std::string& input, milliseconds stall) {
  if (!set_nonblocking(fd)) return 0;
  SigpipeBlock no_sigpipe;
  std::size_t pos = 0;
  Clock::time_point deadline = Clock::now() + stall;
  while (pos < input.size()) {
    const ssize_t n = ::write(fd, input.data() + pos, input.size() - pos);
    if (n > 0) {
      pos += static_cast<std::size_t>(n);
      deadline = Clock::now() + stall;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return 0;
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return input.size() - pos;
    struct pollfd pfd = {fd, POLLOUT, 0};
    ::poll(&pfd, 1, static_cast<int>(std::max<long long>(left.count(), 1)));
  }
  return 0;
}

// ---- SIGCHLD
//
// The handler only writes a byte into a pipe made once per process (its
// write end non-blocking: a full pipe has woken the poll already).

namespace {

SignalWake g_sigchld_wake;

extern "C" void on_sigchld(int) { g_sigchld_wake.notify(); }

}  // namespace

SigchldWake::SigchldWake() {
  // Without a pipe the look interval still bounds the wait.
  g_sigchld_wake.open();
  drain();
  installed_ = child_exec::set_signal_action(SIGCHLD, on_sigchld, SA_RESTART | SA_NOCLDSTOP, &previous_);
}

int SigchldWake::fd() const { return g_sigchld_wake.fd(); }

void SigchldWake::drain() const { g_sigchld_wake.drain(); }

void SigchldWake::restore() {
  if (installed_) ::sigaction(SIGCHLD, &previous_, nullptr);
  installed_ = false;
}

// ---- Exchange

Exchange::Exchange(pid_t pid, int cancel_at_start, IfLeft if_left, Options options)
    : pid_(pid),
      cancel_at_start_(cancel_at_start),
      if_left_(if_left),
      options_(std::move(options)),
      stop_reach_(options_.stop_reach),
      last_activity_(Clock::now()),
      started_(last_activity_) {}

Exchange::~Exchange() {
  if (!ending_) leave();
}

bool Exchange::add_output(Descriptor& fd, Sink sink) {
  outputs_.push_back(Output{fd.get(), &fd, std::move(sink), false});
  outputs_.back().nonblocking = set_nonblocking(fd.get());
  return outputs_.back().nonblocking;
}

void Exchange::add_drain(int fd) { outputs_.push_back(Output{fd, nullptr, nullptr, false}); }

bool Exchange::set_input(Descriptor& fd, Source source, Sink written) {
  input_.emplace(Input{&fd, std::move(source), std::move(written), std::unique_ptr<char[]>(new char[kChunk])});
  return set_nonblocking(fd.get());
}

Ending Exchange::run() {
  if (ending_) return *ending_;
  if (!buffer_) buffer_.reset(new char[kChunk]);
  // A command that no longer reads its input makes a write fail with EPIPE.
  std::optional<SigpipeBlock> no_sigpipe;
  if (input_) no_sigpipe.emplace();
  for (;;) {
    look();
    take_cancel();
    take_time_limit();
    write_input();
    for (Output& output : outputs_) read_output(output);
    if (finished()) break;
    wait_for_events();
  }
  return end();
}

Ending Exchange::stop() {
  if (ending_) return *ending_;
  if (!stop_) begin_stop();
  return run();
}

// One look at the child, unless it has been collected. A child whose output
// is read to its end is collected only after that end, as pclose after
// popen: its pid, and so its group, stay reserved until then.
void Exchange::look() {
  if (collected_) return;
  if (!stop_ && options_.linger == kUntilEndOfOutput) {
    for (const Output& output : outputs_) {
      if (output.fd >= 0) return;
    }
  }
  int status = 0;
  const pid_t r = wait_for(pid_, &status, WNOHANG);
  if (r == pid_) {
    collected(status, 0);
  } else if (r < 0) {
    collected(-1, errno);
  }
}

void Exchange::collected(int status, int wait_error) {
  collected_ = true;
  status_ = status;
  wait_error_ = wait_error;
  last_activity_ = Clock::now();
  if (options_.wake != nullptr) options_.wake->restore();
  close_input();
  if (wait_error != 0) {
    if (options_.on_lost) options_.on_lost(wait_error);
  } else if (options_.on_end) {
    options_.on_end();
  }
}

// A cancel request is taken while the child runs.
void Exchange::take_cancel() {
  if (stop_ || collected_ || !Progress::takeCancelRequest()) return;
  if (options_.on_stop) options_.on_stop();
  begin_stop();
}

// The time limit has run out before the child was done: its group is
// stopped. A child that never ends must not hold its runner for good.
void Exchange::take_time_limit() {
  if (stop_ || options_.time_limit.count() <= 0 || finished()) return;
  if (Clock::now() < started_ + options_.time_limit) return;
  timed_out_ = true;
  begin_stop();
}

// The group ends; what its processes still write is read meanwhile, so
// that none of them stays blocked on a full pipe.
void Exchange::begin_stop() {
  stop_.emplace(pid_, stop_reach_);
  close_input();
}

void Exchange::write_input() {
  if (!input_ || !input_->fd->valid()) return;
  Input& in = *input_;
  const short revents = in.revents;
  in.revents = 0;
  if ((revents & POLLOUT) == 0) {
    if ((revents & (POLLERR | POLLHUP)) != 0) close_input();
    return;
  }
  if (in.pos == in.len) {
    in.pos = in.len = 0;
    if (in.source) in.len = in.source(in.pending.get(), kChunk);
    if (in.len == 0) {
      close_input();
      return;
    }
  }
  const ssize_t n = ::write(in.fd->get(), in.pending.get() + in.pos, in.len - in.pos);
  if (n > 0) {
    if (in.written) in.written(in.pending.get() + in.pos, static_cast<std::size_t>(n));
    in.pos += static_cast<std::size_t>(n);
  } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
    close_input();  // EPIPE: the command no longer reads
  }
}

// Reads what an output holds, up to kMaxReadsPerPass reads. A descriptor
// that may block is read once and only when poll found it ready.
void Exchange::read_output(Output& output) {
  if (output.fd < 0) return;
  const bool blocking = !output.nonblocking;
  const short revents = output.revents;
  output.revents = 0;
  if (blocking && revents == 0) return;
  for (int reads = 0; reads < kMaxReadsPerPass; ++reads) {
    const ssize_t n = ::read(output.fd, buffer_.get(), kChunk);
    if (n > 0) {
      last_activity_ = Clock::now();
      output.empty = false;
      if (output.sink) output.sink(buffer_.get(), static_cast<std::size_t>(n));
      if (blocking) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      output.empty = true;
      return;
    }
    const int err = n < 0 ? errno : 0;
    close_output(output);
    if (err != 0 && options_.on_read_error) options_.on_read_error(err);
    return;
  }
  output.empty = false;
}

void Exchange::close_output(Output& output) {
  if (output.owner != nullptr) output.owner->reset();
  output.fd = -1;
}

void Exchange::close_input() {
  if (input_) input_->fd->reset();
}

bool Exchange::finished() {
  if (stop_) return stop_->ended();
  return collected_ && outputs_settled();
}

// Every output has ended, or has nothing and has been quiet for the linger.
bool Exchange::outputs_settled() const {
  const auto quiet = Clock::now() - last_activity_;
  for (const Output& output : outputs_) {
    if (output.fd < 0) continue;
    if (options_.linger == kUntilEndOfOutput || !output.empty || quiet < options_.linger) return false;
  }
  return true;
}

int Exchange::poll_timeout_ms(bool nothing_to_poll) {
  if (stop_) return stop_->next_look_ms();
  const int wait = unlimited_poll_timeout_ms(nothing_to_poll);
  if (options_.time_limit.count() <= 0) return wait;
  // Wakes up when the time limit runs out.
  const auto left = std::chrono::ceil<milliseconds>(started_ + options_.time_limit - Clock::now());
  return static_cast<int>(std::max<long long>(0, std::min<long long>(wait, left.count())));
}

int Exchange::unlimited_poll_timeout_ms(bool nothing_to_poll) {
  if (collected_ && options_.linger != kUntilEndOfOutput) {
    const auto quiet = std::chrono::duration_cast<milliseconds>(Clock::now() - last_activity_);
    return static_cast<int>(std::max<long long>((options_.linger - quiet).count(), 1));
  }
  if (!nothing_to_poll) return static_cast<int>(kLookInterval.count());
  // Only the child's end is awaited (it closed its output early, or is
  // closing it now): looks soon at first, then at the look interval.
  const int wait = idle_look_ms_;
  idle_look_ms_ = std::min(idle_look_ms_ * 2, static_cast<int>(kLookInterval.count()));
  return wait;
}

void Exchange::wait_for_events() {
  std::vector<struct pollfd> fds;
  for (const Output& output : outputs_) {
    if (output.fd >= 0) fds.push_back({output.fd, POLLIN, 0});
  }
  const bool writing = input_ && input_->fd->valid();
  if (writing) fds.push_back({input_->fd->get(), POLLOUT, 0});
  const bool woken = options_.wake != nullptr && !collected_ && options_.wake->fd() >= 0;
  if (woken) fds.push_back({options_.wake->fd(), POLLIN, 0});

  const int timeout = poll_timeout_ms(fds.empty());
  if (::poll(fds.data(), fds.size(), timeout) <= 0) return;
  std::size_t at = 0;
  for (Output& output : outputs_) {
    if (output.fd >= 0) output.revents = fds[at++].revents;
  }
  if (writing) input_->revents = fds[at++].revents;
  if (woken) options_.wake->drain();
}

Ending Exchange::end() {
  close_input();
  for (Output& output : outputs_) close_output(output);
  if (!collected_) {
    // Stopped: no process of the group is alive, the child is a zombie.
    const int status = reap(pid_);
    collected(status, status == -1 ? errno : 0);
  }
  Ending ending;
  ending.status = status_;
  ending.wait_error = wait_error_;
  ending.stopped = stop_.has_value() && !timed_out_;
  ending.timed_out = timed_out_;
  ending_ = ending;
  return ending;
}

// The exchange is dropped before its end (an error left the runner): the
// child is stopped, waited for or let go, and nothing of the runner's is
// called any more.
void Exchange::leave() noexcept {
  options_ = Options();
  for (Output& output : outputs_) output.sink = nullptr;
  try {
    if (!stop_ && collected_) return;
    if (stop_ || if_left_ == IfLeft::kStop || child_exec::stopped_by_cancel(cancel_at_start_)) {
      stop();
    } else if (if_left_ == IfLeft::kWait) {
      close_input();
      for (Output& output : outputs_) close_output(output);
      reap(pid_);
    }
  } catch (...) {
    // Only an allocation can fail here; the child is let go.
  }
}

}  // namespace command_engine
