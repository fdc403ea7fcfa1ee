#include "textui/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/progress.h"

namespace textui {

namespace {

Console& current() {
  static Console instance = systemConsole();
  return instance;
}

// Restores the terminal settings and closes it when the read ends, however
// it ends.
class QuietTerminal {
 public:
  QuietTerminal(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  ~QuietTerminal() {
    tcsetattr(fd_, TCSANOW, &saved_);
    const char newline = '\n';
    if (write(fd_, &newline, 1) < 0) {
      // Nothing more can be done for a terminal that went away.
    }
    close(fd_);
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;

 private:
  int fd_;
  termios saved_;
};

}  // namespace

int readHiddenFromTerminal(const std::string& path, std::string& line) {
  line.clear();
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return kNoTerminal;
  termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return kNoTerminal;
  }
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // TCSAFLUSH drops typed-ahead input, so that nothing typed before the
  // prompt appeared becomes part of the secret.
  tcsetattr(fd, TCSAFLUSH, &quiet);
  QuietTerminal restore(fd, saved);
  for (;;) {
    char c;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0) {
      if (errno == EINTR) return kHiddenInterrupted;
      return kHiddenEnd;
    }
    if (got == 0) return line.empty() ? kHiddenEnd : kHiddenLine;
    if (c == '\n') return kHiddenLine;
    line += c;
  }
}

bool runPagerCommand(const std::string& command, const std::string& text) {
  std::cout.flush();
  std::fflush(stdout);
  // A pager that ends early (q in less) closes the pipe: the rest of the
  // list is dropped.
  const AttachedEnding ending = runAttached(command, &text, true);
  if (!ending.started) return false;
  if (ending.stopped) Progress::checkCancel();
  return true;
}

namespace {

void clearTerminalScreen() {
  std::cout.flush();
  std::fflush(stdout);
  // The status of "clear" is ignored, a failure to start it too.
  if (runAttached("clear", nullptr, true).stopped) Progress::checkCancel();
}

}  // namespace

Console systemConsole() {
  Console c;
  c.in = &std::cin;
  c.out = &std::cout;
  c.readHidden = [](std::string& line) { return readHiddenFromTerminal("/dev/tty", line); };
  c.clearScreen = clearTerminalScreen;
  c.runPager = runPagerCommand;
  c.runCommand = [](const std::string& command) {
    return executeCommand(command.c_str(), false, false, nullptr);
  };
  c.isFile = [](const std::string& path) { return fileops::is_file(path); };
  return c;
}

Console& console() { return current(); }

Console setConsole(const Console& replacement) {
  Console previous = current();
  current() = replacement;
  return previous;
}

}  // namespace textui
