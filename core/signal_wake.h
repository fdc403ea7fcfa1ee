#ifndef ZIRADIZI_CORE_SIGNAL_WAKE_H
#define ZIRADIZI_CORE_SIGNAL_WAKE_H

// A pipe that a signal handler writes one byte into, so that a poll() that
// watches its read end wakes whichever thread the kernel ran the handler
// on, and also when the signal came before the poll began (the byte waits
// in the pipe until it is drained). Both ends are non-blocking and
// close-on-exec; the pipe is made once and kept for the life of the
// process.

#include <atomic>
#include <mutex>

class SignalWake {
 public:
  SignalWake() = default;
  SignalWake(const SignalWake&) = delete;
  SignalWake& operator=(const SignalWake&) = delete;

  // Makes the pipe unless it exists. Without it (no descriptors left) the
  // read end stays -1, which poll() ignores: the waiter then depends on
  // EINTR and its own time limits, as before.
  void open();
  // From a signal handler: one byte into the pipe. Async-signal-safe; keeps
  // errno. Nothing before open(), nothing when the pipe is full (a full
  // pipe wakes the poll already).
  void notify();
  // The read end to poll, -1 without a pipe.
  int fd() const;
  // Empties the pipe.
  void drain() const;

 private:
  std::once_flag once_;
  std::atomic<int> read_{-1};
  std::atomic<int> write_{-1};
};

#endif
