#include "log/posix_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_alarms{0};
void count_alarm(int) { ++g_alarms; }

// Fills the pipe until it takes no more; returns what it holds.
std::string fill_pipe(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string held;
  const std::string chunk(4096, 'f');
  for (;;) {
    const ssize_t n = ::write(fd, chunk.data(), chunk.size());
    if (n <= 0) break;
    held.append(chunk, 0, static_cast<std::size_t>(n));
  }
  ::fcntl(fd, F_SETFL, flags);
  return held;
}

// A write into a full pipe blocks; a timer signal without SA_RESTART then
// interrupts it (EINTR before any byte, a short count after some), and a
// slow reader takes the block in small pieces. Every byte must arrive, in
// order, and the result is 0.
TEST(PosixIoTest, InterruptedAndPartialWritesDeliverTheWholeBlockInOrder) {
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  const std::string prefill = fill_pipe(fds[1]);
  std::string block(1 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);

  // The reader thread never takes the alarm: it starts with SIGALRM blocked.
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  ASSERT_EQ(0, ::pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr));
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  ASSERT_EQ(0, ::pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr));

  struct sigaction action = {};
  action.sa_handler = count_alarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the blocked write fails with EINTR
  struct sigaction previous;
  ASSERT_EQ(0, ::sigaction(SIGALRM, &action, &previous));
  const itimerval every_5ms = {{0, 5000}, {0, 5000}};
  ASSERT_EQ(0, ::setitimer(ITIMER_REAL, &every_5ms, nullptr));

  const int result = write_all(fds[1], block);

  const itimerval off = {};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);

  EXPECT_EQ(0, result);
  EXPECT_GT(g_alarms.load(), 0);
  ASSERT_EQ(prefill.size() + block.size(), received.size());
  EXPECT_TRUE(received.compare(0, prefill.size(), prefill) == 0);
  EXPECT_TRUE(received.compare(prefill.size(), block.size(), block) == 0);
}

// A failed write gives its errno as the result and in errno, and
// system_error_text the system's words for it; nothing to write never fails.
TEST(PosixIoTest, AFailedWriteReturnsItsErrnoAndTheSystemText) {
  ::signal(SIGPIPE, SIG_IGN);
  int closed_pipe[2];
  ASSERT_EQ(0, ::pipe(closed_pipe));
  ::close(closed_pipe[0]);

  struct Case {
    const char* what;
    int fd;
    std::size_t size;
    int result;
    const char* text;
  };
  const Case cases[] = {
      {"reader gone", closed_pipe[1], 3, EPIPE, "Broken pipe"},
      {"no descriptor", -1, 3, EBADF, "Bad file descriptor"},
      {"nothing to write", -1, 0, 0, "Success"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    const int result = write_all(c.fd, "abc", c.size);
    EXPECT_EQ(c.result, result);
    if (c.result != 0) {
      EXPECT_EQ(c.result, errno);
    }
    EXPECT_EQ(c.text, system_error_text(result));
  }
  ::close(closed_pipe[1]);
}

}  // namespace
