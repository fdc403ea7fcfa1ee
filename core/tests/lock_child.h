#ifndef ZIRADIZI_CORE_TESTS_LOCK_CHILD_H
#define ZIRADIZI_CORE_TESTS_LOCK_CHILD_H

// A forked helper process for the lock and status-segment tests. Record locks
// belong to processes, so a second holder must be a second process; parent
// and child talk through two pipes, one line per message, never through
// sleeps. The child only reports what it sees; the parent asserts.

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"

namespace core_test {

// "<full text>|<class>,<retry>,<state>,<support>" of an error.
inline std::string describe(const error& e) {
  std::ostringstream out;
  out << e.getText() << "|" << e.getClass() << "," << e.getRetry() << "," << e.getSystemState()
      << "," << e.getSupport();
  return out.str();
}

// What `f` did: "ok", the described `error`, or "other exception".
template <typename F>
std::string outcome(F&& f) {
  try {
    f();
  } catch (const error& e) {
    return describe(e);
  } catch (...) {
    return "other exception";
  }
  return "ok";
}

// Waits until the task whose /proc "syscall" file is `path` sits in fcntl()
// (a blocking lock wait cannot be observed through a pipe). False when that
// does not happen within about 20 s or `give_up` says so.
inline bool wait_until_blocked_in_fcntl(
    const std::string& path, const std::function<bool()>& give_up = [] { return false; }) {
  for (int i = 0; i < core_test::time_bound(200000); ++i) {
    std::ifstream in(path);
    long current = -1;
    if (in >> current && current == SYS_fcntl) return true;
    if (give_up()) return false;
    if (i < 1000) {
      ::sched_yield();
    } else {
      ::usleep(100);
    }
  }
  return false;
}

class Child {
 public:
  static constexpr char kLineEnd = '\x1e';

  // The child's end of the conversation.
  class Link {
   public:
    Link(int in, int out) : in_(in), out_(out) {}
    // One message; line ends inside it travel as kLineEnd.
    void say(const std::string& message) const {
      std::string text = message;
      for (char& c : text) {
        if (c == '\n') c = kLineEnd;
      }
      text += '\n';
      const char* data = text.data();
      std::size_t left = text.size();
      while (left > 0) {
        ssize_t n = ::write(out_, data, left);
        if (n <= 0) return;
        data += n;
        left -= static_cast<std::size_t>(n);
      }
    }
    // The next line from the parent; "" when the parent has gone.
    std::string hear() const {
      std::string line;
      char c;
      while (::read(in_, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
      }
      return line;
    }
    int output() const { return out_; }

   private:
    int in_;
    int out_;
  };

  // Forks and runs `body` in the child, which then exits 0 (1 when the body
  // threw).
  explicit Child(const std::function<void(const Link&)>& body) {
    int down[2], up[2];
    if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      int status = 0;
      try {
        body(Link(down[0], up[1]));
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    ::close(down[0]);
    ::close(up[1]);
    to_child_ = down[1];
    from_child_ = up[0];
  }

  ~Child() {
    if (to_child_ >= 0) ::close(to_child_);
    if (from_child_ >= 0) ::close(from_child_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  void tell(const std::string& line) {
    std::string text = line + "\n";
    if (::write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("cannot talk to the child");
    }
  }

  // The next message from the child. A child that says nothing for 20 s
  // (in the plain build) is taken as hung: the result is then "<no answer>".
  std::string next() {
    std::string line;
    for (;;) {
      struct pollfd p = {from_child_, POLLIN, 0};
      int ready = ::poll(&p, 1, core_test::time_bound(20000));
      if (ready <= 0) return "<no answer>";
      char c;
      ssize_t n = ::read(from_child_, &c, 1);
      if (n <= 0) return line.empty() ? "<closed>" : line;
      if (c == '\n') return line;
      line += c == kLineEnd ? '\n' : c;
    }
  }

  // Waits for the child; its raw wait status.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

  // Kills the child with `signal` and reaps it.
  void kill(int signal) {
    ::kill(pid_, signal);
    wait();
  }

  // Returns once the child is blocked in fcntl(); false when it says
  // something first (it did not block) or after about 20 s.
  bool waitUntilBlockedInFcntl() const {
    return wait_until_blocked_in_fcntl("/proc/" + std::to_string(pid_) + "/syscall",
                                       [this] { return !quiet(); });
  }

  // Whether the child has said nothing that is still unread.
  bool quiet() const {
    struct pollfd p = {from_child_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int to_child_ = -1;
  int from_child_ = -1;
};

}  // namespace core_test

#endif
