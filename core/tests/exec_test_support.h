#ifndef ZIRADIZI_CORE_TESTS_EXEC_TEST_SUPPORT_H
#define ZIRADIZI_CORE_TESTS_EXEC_TEST_SUPPORT_H

// Helpers of the command-runner tests: a capture of descriptor 2, a named
// pipe through which a command tells the test where it is, wall-clock
// timing (also against a plain fork and exec), whether a process is alive,
// and environment overrides.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"

namespace commands_test {

// Sends what the process writes to descriptor 2 into a file until stop()
// or destruction; text() reads the file.
class StderrCapture {
 public:
  explicit StderrCapture(const std::string& path) : path_(path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrCapture() { stop(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  void stop() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::string text() const { return core_test::read_file(path_); }

 private:
  std::string path_;
  int saved_ = -1;
};

// A named pipe through which a command tells the test where it is: the
// command writes a line into it ("echo go > <path>"), the test waits for it
// in wait_line(), which gives up after `timeout_ms` (a broken command then
// fails the test instead of hanging it).
class Fifo {
 public:
  explicit Fifo(const std::string& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed for " + path);
  }
  const std::string& path() const { return path_; }
  // Opened for reading and writing, so that the end of an earlier writer
  // that is still closing its end (one whose line a wait before took) is no
  // end of input here: the wait lasts until a line comes or the time is up.
  std::string wait_line(int timeout_ms = 20000) const {
    const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path_);
    std::string line;
    const auto deadline =
        std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::milliseconds(timeout_ms));
    while (line.empty() || line.back() != '\n') {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      struct pollfd pfd = {fd, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[256];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

 private:
  std::string path_;
};

// A lock file in a directory of its own that this process holds
// exclusively: a command running waiter() blocks, silent, until release()
// lets the lock go (the waiter then takes it and ends). Commands that a test
// leaves running end that way instead of lingering, also one that comes to
// the lock only after release(): a waiter on a named pipe would then wait
// for a writer for ever. (Commands inherit no descriptor of the installer,
// so the lock is reached by its name.)
class HeldLock {
 public:
  HeldLock() {
    char pattern[] = "/tmp/held-lock.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    path_ = dir_ + "/lock";
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot take " + path_);
  }
  ~HeldLock() {
    release();
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // The command that waits for release().
  std::string waiter() const { return "flock -s " + path_ + " true"; }

  void release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string dir_;
  std::string path_;
  int fd_ = -1;
};

// Seconds spent in `f`.
template <typename F>
double seconds_in(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether process `pid` is alive: it exists and is not a zombie (an init
// that never reaps keeps ended orphans as zombies).
inline bool process_alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return false;
  const char state = line[name_end + 2];
  return state != 'Z' && state != 'X';
}

// The wall time of a plain fork and exec of "/bin/sh -c true", waited for:
// what any runner of a shell command needs at least. With `through_child`,
// the shell is forked by a child that waits for it, as system() in a
// forked runner process does.
inline double plain_shell_seconds(bool through_child) {
  return seconds_in([through_child] {
    auto run_shell = [] {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", "true", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      int status = 0;
      while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    };
    if (!through_child) {
      run_shell();
      return;
    }
    const pid_t runner = ::fork();
    if (runner == 0) {
      run_shell();
      ::_exit(0);
    }
    int status = 0;
    while (runner > 0 && ::waitpid(runner, &status, 0) < 0 && errno == EINTR) {
    }
  });
}

// Gives the calling thread, and so the threads and processes it starts, the
// highest scheduling priority for the life of the object, where the process
// may raise it (as root): the machine's other work then hardly delays them,
// while a pause (a sleep or a timed wait) lasts as long as ever.
class TopPriority {
 public:
  TopPriority() {
    errno = 0;
    const int old = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && ::setpriority(PRIO_PROCESS, 0, -20) == 0) old_ = old;
  }
  ~TopPriority() {
    if (old_) ::setpriority(PRIO_PROCESS, 0, *old_);
  }
  TopPriority(const TopPriority&) = delete;
  TopPriority& operator=(const TopPriority&) = delete;

 private:
  std::optional<int> old_;
};

// What `run` takes beyond the plain fork and exec of the same shell (with
// the same number of processes: `through_child` for a runner that forks a
// process which forks the shell): the quickest of `runs` timings of `run`
// less the quickest of as many timings of the plain shell, the two taken in
// turns and each first in every other pair, so that a spell of load falls
// on both, and both at the top priority. On a busy machine every start of
// a process and every wake-up can wait, and the difference of any one pair
// is as much the load as the runner; the quickest of each side are those
// that waited least, alike for both. A fixed pause in the runner is in
// every one of its timings and shows in full, however the machine is
// loaded.
// Why the pause checks run in the plain build only: under AddressSanitizer
// a runner's fork, pipes and waits go through the sanitizer's interceptors
// and its large mappings, which the plain shell of the comparison does not
// pay, so the difference measures the sanitizer.
constexpr const char kSanitizedSpawnTimes[] =
    "a runner's extra time measures the sanitizer under AddressSanitizer";

template <typename F>
double least_extra_seconds(F&& run, int runs, bool through_child = false) {
  const TopPriority priority;
  double plain = std::numeric_limits<double>::infinity();
  double timed = plain;
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) plain = std::min(plain, plain_shell_seconds(through_child));
    timed = std::min(timed, seconds_in(run));
    if (i % 2 != 0) plain = std::min(plain, plain_shell_seconds(through_child));
  }
  return timed - plain;
}

// Sets an environment variable for the life of the object.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~EnvOverride() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace commands_test

#endif
