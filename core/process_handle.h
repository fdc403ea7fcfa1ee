#ifndef ZIRADIZI_CORE_PROCESS_HANDLE_H
#define ZIRADIZI_CORE_PROCESS_HANDLE_H

// A process held by a pidfd (pidfd_open), for a process that the caller
// did not start as its child and so cannot wait for: a signal sent through
// the handle reaches the process that had the pid when the handle was made,
// or none once it has ended, never another process that got the same pid
// number afterwards. Its end is seen by polling the descriptor, which turns
// readable when the process ends.
//
// The handle is made while the process is known to run (its pid was just
// read back from it); one made for a pid that no process has holds nothing.

#include <sys/types.h>

#include <chrono>

#include "core/descriptor.h"

class ProcessHandle {
 public:
  // Holds the process that has the pid `pid` now; holds nothing when no
  // process has it or no pidfd can be had (error() says why).
  explicit ProcessHandle(pid_t pid);
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  bool held() const { return pidfd_.valid(); }
  pid_t pid() const { return pid_; }
  // The errno of a pidfd_open that failed (ESRCH: no process had the pid),
  // 0 when the process is held.
  int error() const { return error_; }

  // Sends `signal` to the held process through the pidfd: whether it was
  // sent. False when nothing is held or the process has ended.
  bool signal(int signal) const;
  // Whether the held process has ended by `deadline`, waiting for its end
  // until then; true at once when nothing is held.
  bool endedBy(std::chrono::steady_clock::time_point deadline) const;

 private:
  pid_t pid_;
  int error_ = 0;
  Descriptor pidfd_;
};

#endif
