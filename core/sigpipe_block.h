#ifndef ZIRADIZI_CORE_SIGPIPE_BLOCK_H
#define ZIRADIZI_CORE_SIGPIPE_BLOCK_H

// SigpipeBlock: keeps SIGPIPE blocked in the calling thread for its life.
//
// The program does not ignore SIGPIPE, so a write into a pipe whose reader
// went away (a command that exits without reading its input, a container
// agent that closed its end) would kill the installer. Inside the block such
// a write fails with EPIPE instead. A SIGPIPE raised meanwhile is consumed
// before the old mask comes back; one that was pending before the block
// began belongs to someone else and stays pending. When the thread had
// SIGPIPE blocked already, the block changes nothing. errno is kept across
// the end of the block, so that a caller may read it after the block ends.

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    was_pending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    blocked_ = ::pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_mask_) == 0;
    was_blocked_ = blocked_ && sigismember(&old_mask_, SIGPIPE) == 1;
  }

  ~SigpipeBlock() {
    if (!blocked_ || was_blocked_) return;
    const int saved = errno;
    if (!was_pending_) {
      const timespec no_wait{0, 0};
      for (;;) {
        const int taken = ::sigtimedwait(&pipe_set_, nullptr, &no_wait);
        if (taken == SIGPIPE || (taken < 0 && errno == EINTR)) continue;
        break;
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    errno = saved;
  }

  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_set_;
  sigset_t old_mask_;
  bool was_pending_ = false;
  bool blocked_ = false;
  bool was_blocked_ = false;
};

#endif
