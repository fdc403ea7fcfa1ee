// SigpipeBlock: a write into a pipe without a reader fails with EPIPE inside
// the block instead of ending the process; what the thread had before (its
// mask, a SIGPIPE already pending, errno) is what it has after.

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "core/sigpipe_block.h"

namespace {

bool sigpipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE) == 1;
}

// A pipe whose read end is closed: every write raises SIGPIPE.
struct ReaderlessPipe {
  ReaderlessPipe() {
    EXPECT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
  }
  ~ReaderlessPipe() { ::close(ends[1]); }
  int ends[2];
};

TEST(SigpipeBlock, WriteWithoutReaderFailsWithEpipeAndLeavesNothingBehind) {
  ::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE that got through ends this test
  ReaderlessPipe pipe;
  ASSERT_FALSE(sigpipe_blocked());
  int write_errno = 0;
  {
    SigpipeBlock block;
    EXPECT_TRUE(sigpipe_blocked());
    EXPECT_EQ(::write(pipe.ends[1], "x", 1), -1);
    write_errno = errno;
    EXPECT_TRUE(sigpipe_pending());
  }
  EXPECT_EQ(write_errno, EPIPE);
  EXPECT_EQ(errno, EPIPE) << "the end of the block keeps errno";
  EXPECT_FALSE(sigpipe_pending()) << "the block consumes the SIGPIPE it caused";
  EXPECT_FALSE(sigpipe_blocked()) << "the old mask is back";
}

TEST(SigpipeBlock, AThreadThatBlockedSigpipeKeepsItsPendingSignal) {
  ReaderlessPipe pipe;
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, &old);
  ::raise(SIGPIPE);
  ASSERT_TRUE(sigpipe_pending());
  {
    SigpipeBlock block;
    EXPECT_EQ(::write(pipe.ends[1], "x", 1), -1);
  }
  EXPECT_TRUE(sigpipe_pending()) << "a signal pending before the block is not the block's";
  EXPECT_TRUE(sigpipe_blocked());
  const timespec no_wait{0, 0};
  EXPECT_EQ(sigtimedwait(&set, nullptr, &no_wait), SIGPIPE);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace
