#ifndef ZIRADIZI_CORE_COMMAND_ENGINE_H
#define ZIRADIZI_CORE_COMMAND_ENGINE_H

// The engine under the command runners (executeCommand, getCommandOutput,
// runInBackground and ChildProcess of core/exec_cmd.h, SystemCmd of
// core/system_cmd.h). Private to core/: only those runners include it.
//
//   start         forks a child that prepares itself (a process group of its
//                 own, the default signal dispositions, its standard
//                 descriptors) and runs a body, as a rule the shell, whose
//                 exec closes every descriptor above 2 (child_exec)
//   Exchange      pumps a started child's pipes (poll, read into sinks,
//                 write from a source), looks at the child, takes a cancel
//                 request and then stops the child's group (SIGTERM, SIGKILL
//                 after child_exec::group_kill_delay), and reaps the child;
//                 a child it leaves behind on an error is stopped, waited for
//                 or let go, as its runner says
//   reap, wait_or_stop, feed
//                 the waits and the input of a command outside an Exchange
//
// child_exec (core/system_cmd.h) is defined with the engine: its
// stop_group is an Exchange that only stops.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/descriptor.h"
#include "core/system_cmd.h"

namespace command_engine {

// ---- Starting a child

// How a child prepares itself before its body runs.
struct ChildSetup {
  bool own_group = true;  // leads a process group of its own (child_exec::lead_own_group)
  // Made its standard input, output and error; -1 keeps the inherited one.
  int in = -1;
  int out = -1;
  int err = -1;
  // Written with the error when the descriptors cannot be set up (null: no line).
  const child_exec::FailureLine* setup_failed = nullptr;
  // The exit status of a child that cannot set itself up or whose body returns.
  int failure_status = 127;
};

// In the child: its own group (when asked), the default SIGPIPE and SIGCHLD
// and an empty signal mask, then the standard descriptors; on failure it
// writes setup_failed and exits. Only async-signal-safe calls.
void prepare_child(const ChildSetup& setup) noexcept;

// In the child: executes the shell, which keeps the descriptor `kept` (-1:
// none) open; when that fails, writes `failed` (null: nothing) with the
// error and exits with `status`.
[[noreturn]] void exec_shell(const child_exec::ShellProgram& program, const child_exec::FailureLine* failed,
                             int status, int kept = -1) noexcept;

// Forks a child that prepares itself as `setup` says and runs `body`, which
// may only make async-signal-safe calls (everything it needs is built
// before). In the parent: the child's group is made from this side too, and
// the result is the child's pid, or -1 with errno set when the fork failed.
template <typename Body>
pid_t start(const ChildSetup& setup, const Body& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    prepare_child(setup);
    body();
    ::_exit(setup.failure_status);
  }
  if (pid > 0 && setup.own_group) child_exec::put_in_own_group(pid);
  return pid;
}

// ---- Waiting

// The wait the engine looks at children with (waitpid when null); for tests.
using WaitFunction = pid_t (*)(pid_t pid, int* status, int options);
void set_wait_function(WaitFunction wait);

// Waits until the child `pid` has ended and collects it: its wait status,
// or -1 with errno set when it cannot be collected (another waiter did).
int reap(pid_t pid);

// How a command ended.
struct Ending {
  int status = -1;       // wait status; -1 when the child could not be collected
  int wait_error = 0;    // the errno of that failed wait, else 0
  bool stopped = false;  // a cancel stopped the command's group
  bool timed_out = false;  // the time limit stopped the command's group
};

// Waits for the child `pid`, started in cancellation state
// `cancel_at_start`, or stops its group (child_exec::stop_group, draining
// `drain`) while the run is being cancelled (child_exec::stopped_by_cancel).
Ending wait_or_stop(pid_t pid, int cancel_at_start, const std::vector<int>& drain = {});

// Writes `input` to a command's standard input `fd` (made non-blocking),
// giving up on the first failed write (the command exited: EPIPE) or when
// the command has taken nothing for `stall`. The bytes dropped for a stall,
// else 0.
std::size_t feed(int fd, const std::string& input, std::chrono::milliseconds stall);

// Wakes an Exchange's poll when a child ends: installs a SIGCHLD handler that
// writes to a pipe made once per process, and puts back the disposition in
// force before, at the latest when it goes out of scope. The signal may come
// from any child and reach any thread, so the Exchange still looks at its
// own child with waitpid. Only one may exist at a time.
class SigchldWake {
 public:
  SigchldWake();
  ~SigchldWake() { restore(); }
  SigchldWake(const SigchldWake&) = delete;
  SigchldWake& operator=(const SigchldWake&) = delete;

  // The read end to poll, -1 without one.
  int fd() const;
  // Empties the pipe.
  void drain() const;
  void restore();

 private:
  struct sigaction previous_;
  bool installed_;
};

// ---- The exchange with a started child

// What an output's bytes go to; null drops them.
using Sink = std::function<void(const char* data, std::size_t size)>;
// Fills `buffer` with up to `capacity` bytes of input; 0 ends the input.
using Source = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// `linger` of ExchangeOptions: the output is read until its end before the
// child is collected, as pclose after popen.
constexpr std::chrono::milliseconds kUntilEndOfOutput = std::chrono::milliseconds::max();

// How an Exchange treats its child.
struct ExchangeOptions {
  // After the child's end, its output (of processes it left behind) is
  // still read until it has been quiet this long; 0 reads what is there.
  std::chrono::milliseconds linger{0};
  // Polled while the child runs, so that its end is noticed at once.
  SigchldWake* wake = nullptr;
  // Called once the child has been collected.
  std::function<void()> on_end;
  // Called when a cancel request is taken, before the group is stopped.
  std::function<void()> on_stop;
  // Called with the errno when the child cannot be waited for (someone
  // else collected it); without it, that counts as an end with status -1.
  std::function<void(int)> on_lost;
  // Called with the errno of a failed read; without it, a read error ends
  // that output like an end of file.
  std::function<void(int)> on_read_error;
  // How long the child may take, counted from the exchange's construction,
  // until it has been collected and its output has settled; 0 or less: no
  // limit. Past it the child's group is stopped as for a cancel, without
  // one, and the Ending says timed_out.
  std::chrono::milliseconds time_limit{0};
  // What a stop reaches: the child's group, or (for a child that stays in
  // the installer's group) the child and its descendants.
  child_exec::StopReach stop_reach = child_exec::StopReach::kGroup;
};

class Exchange {
 public:
  // What becomes of a child that the exchange leaves uncollected (an error
  // left its runner): stopped with its group, waited for (the pipes closed
  // first, so that a writer ends on a broken pipe) or let go. While the run
  // is being cancelled, or when the exchange was stopping it, it is stopped
  // in any case.
  enum class IfLeft { kStop, kWait, kLetGo };

  using Options = ExchangeOptions;

  // The child `pid`, started in cancellation state `cancel_at_start`.
  Exchange(pid_t pid, int cancel_at_start, IfLeft if_left, Options options = Options());
  ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // A read end of the child's output, made non-blocking (false with errno
  // set when that fails; it is then read as a drained one is). The exchange
  // closes it at its end of file and when the exchange is over.
  bool add_output(Descriptor& fd, Sink sink);
  // A read end the exchange neither owns nor changes: read once each time
  // poll finds it ready, the bytes dropped, never closed here.
  void add_drain(int fd);
  // The write end of the child's standard input, made non-blocking; fed from
  // `source`, each written piece also given to `written` (may be null). The
  // exchange closes it when the source ends, when the child no longer reads
  // it, at the child's end and on a cancel.
  bool set_input(Descriptor& fd, Source source, Sink written);

  // Pumps until the child has been collected and its output has ended or
  // been quiet for the linger, or, after a cancel request taken while the
  // child runs, until no process of the child's group is alive. The Ending
  // of the first call is kept: later calls return it at once.
  Ending run();
  // Stops the child's group now (without a cancel request), drains the
  // outputs until it has ended and collects the child.
  Ending stop();

 private:
  struct Output {
    int fd;
    Descriptor* owner;  // null for a drained descriptor of someone else
    Sink sink;
    bool nonblocking;    // else read once, and only when poll found it ready
    bool empty = false;  // the last read found nothing
    short revents = 0;
  };
  struct Input {
    Descriptor* fd;
    Source source;
    Sink written;
    std::unique_ptr<char[]> pending;
    std::size_t pos = 0;
    std::size_t len = 0;
    short revents = 0;
  };

  void look();
  void collected(int status, int wait_error);
  void take_cancel();
  void take_time_limit();
  void begin_stop();
  void write_input();
  void read_output(Output& output);
  void close_output(Output& output);
  void close_input();
  bool finished();
  bool outputs_settled() const;
  int poll_timeout_ms(bool nothing_to_poll);
  int unlimited_poll_timeout_ms(bool nothing_to_poll);
  void wait_for_events();
  Ending end();
  void leave() noexcept;

  pid_t pid_;
  int cancel_at_start_;
  IfLeft if_left_;
  Options options_;
  child_exec::StopReach stop_reach_;  // kept when options_ is dropped
  std::vector<Output> outputs_;
  std::optional<Input> input_;
  std::optional<child_exec::GroupStop> stop_;
  std::unique_ptr<char[]> buffer_;
  std::chrono::steady_clock::time_point last_activity_;
  std::chrono::steady_clock::time_point started_;
  bool timed_out_ = false;
  bool collected_ = false;
  int status_ = -1;
  int wait_error_ = 0;
  std::optional<Ending> ending_;
  int idle_look_ms_ = 1;
};

}  // namespace command_engine

#endif
