/*
 * Refers to a process through a pidfd, so a later reuse of the pid cannot redirect a signal or a
 * wait; a failed open leaves its errno in error_.
 */
#include "core/process_handle.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

ProcessHandle::ProcessHandle(pid_t pid) : pid_(pid) {
  if (pid <= 0) {
    error_ = ESRCH;
    return;
  }
  // The descriptor is closed on exec: a command run later never holds it.
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  pidfd_.reset(static_cast<int>(fd));
}

bool ProcessHandle::signal(int signal) const {
  if (!held()) return false;
  return ::syscall(SYS_pidfd_send_signal, pidfd_.get(), signal, nullptr, 0) == 0;
}

bool ProcessHandle::endedBy(std::chrono::steady_clock::time_point deadline) const {
  if (!held()) return true;
  for (;;) {
    // Recomputed on each pass, so a wait interrupted by a signal keeps the original deadline; once
    // that has passed, poll gets 0 and checks without blocking.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{pidfd_.get(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}
