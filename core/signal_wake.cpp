/*
 * A pipe made once, whose ends are published in atomics: notify() writes a byte from a signal
 * handler, and drain() empties the pipe after a wake-up.
 */
#include "core/signal_wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

void SignalWake::open() {
  std::call_once(once_, [this] {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read_.store(ends[0]);
    write_.store(ends[1]);
  });
}

void SignalWake::notify() {
  const int fd = write_.load(std::memory_order_relaxed);
  if (fd < 0) return;
  const int saved = errno;
  const char byte = 1;
  ssize_t ignored = ::write(fd, &byte, 1);
  (void)ignored;
  errno = saved;
}

int SignalWake::fd() const { return read_.load(); }

void SignalWake::drain() const {
  const int fd = read_.load();
  if (fd < 0) return;
  char buffer[256];
  // The read end is non-blocking, so an empty pipe ends the loop instead of hanging.
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}
