// The console's system parts: the terminal reader of hidden entries on a
// pseudo-terminal pair (echo off while it reads and back on afterwards, also
// when a signal cuts the read; a line end written after the entry; the end
// of input told apart from an empty line), the pager writer and the screen
// clear.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "core/progress.h"
#include "core/tests/exec_test_support.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "textui/console.h"

namespace {

class Pty {
 public:
  Pty() {
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  bool echoOn() const {
    termios settings;
    tcgetattr(slave, &settings);
    return (settings.c_lflag & ECHO) != 0;
  }
  // Waits (bounded) until the reader has switched echo off.
  bool waitEchoOff() const {
    for (int i = 0; i < core_test::time_bound(200); ++i) {
      if (!echoOn()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void type(const std::string& text) const {
    ASSERT_EQ(write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // What the terminal shows, as far as written so far.
  std::string shown() const {
    std::string text;
    char buffer[256];
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (;;) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

  int master = -1;
  int slave = -1;
  char name[128] = {};
};

void ignoreSignal(int) {}

TEST(HiddenRead, EchoOffWhileReadingAndALineEndAfter) {
  Pty pty;
  ASSERT_TRUE(pty.echoOn());
  std::string line;
  int got = -1;
  std::thread reader([&] { got = textui::readHiddenFromTerminal(pty.name, line); });
  ASSERT_TRUE(pty.waitEchoOff());
  pty.type("s3cret\n");
  reader.join();
  EXPECT_EQ(got, textui::kHiddenLine);
  EXPECT_EQ(line, "s3cret");
  EXPECT_TRUE(pty.echoOn());
  const std::string shown = pty.shown();
  EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
  EXPECT_NE(shown.find('\n'), std::string::npos);
}

TEST(HiddenRead, EmptyLineAndEndOfInput) {
  Pty pty;
  std::string line = "x";
  int got = -1;
  std::thread empty([&] { got = textui::readHiddenFromTerminal(pty.name, line); });
  ASSERT_TRUE(pty.waitEchoOff());
  pty.type("\n");
  empty.join();
  EXPECT_EQ(got, textui::kHiddenLine);
  EXPECT_EQ(line, "");

  std::thread ended([&] { got = textui::readHiddenFromTerminal(pty.name, line); });
  ASSERT_TRUE(pty.waitEchoOff());
  pty.type("\x04");  // Ctrl-D on an empty line
  ended.join();
  EXPECT_EQ(got, textui::kHiddenEnd);
  EXPECT_TRUE(pty.echoOn());
}

TEST(HiddenRead, ASignalCutsTheReadAndEchoComesBack) {
  struct sigaction action = {};
  action.sa_handler = ignoreSignal;  // no SA_RESTART, as the product's handler
  struct sigaction saved;
  sigaction(SIGUSR1, &action, &saved);
  Pty pty;
  std::string line;
  std::atomic<int> got{-1};
  std::thread reader([&] { got = textui::readHiddenFromTerminal(pty.name, line); });
  ASSERT_TRUE(pty.waitEchoOff());
  for (int i = 0; i < core_test::time_bound(200) && got == -1; ++i) {
    pthread_kill(reader.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(got, textui::kHiddenInterrupted);
  EXPECT_TRUE(pty.echoOn());
  sigaction(SIGUSR1, &saved, nullptr);
}

TEST(HiddenRead, NoTerminal) {
  std::string line;
  EXPECT_EQ(textui::readHiddenFromTerminal("/nonexistent/tty", line), textui::kNoTerminal);
}

}  // namespace

namespace {

// A pager that ends at once while a long list is written: the writer gets
// EPIPE instead of dying of SIGPIPE, and the dispositions of SIGPIPE,
// SIGINT and SIGQUIT are back as they were afterwards.
TEST(Pager, APagerThatEndsAtOnceLeavesTheWriterRunning) {
  struct sigaction before[3];
  const int signals[3] = {SIGPIPE, SIGINT, SIGQUIT};
  for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &before[i]);
  EXPECT_TRUE(textui::runPagerCommand("true", std::string(1 << 20, 'x')));
  for (int i = 0; i < 3; ++i) {
    struct sigaction after;
    sigaction(signals[i], nullptr, &after);
    EXPECT_EQ(after.sa_handler, before[i].sa_handler) << signals[i];
  }
}

// A cancel requested while the pager or the screen clear runs stops the
// command's whole process group at once and ends in the user-canceled error,
// as for every other command.
TEST(Pager, ACancelStopsThePagerAndTheScreenClear) {
  core_test::TempDir dir;
  const std::string bin = dir / "bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  // A command that reads its input (when `reads`), then starts a child that
  // hangs, records both ids and says "go".
  const auto hanging = [&](const std::string& name, bool reads) {
    const std::string path = bin + "/" + name;
    core_test::write_file(path, std::string("#!/bin/sh\n") + (reads ? "cat > /dev/null\n" : "") +
                                    "sleep 20 &\necho $$ $! > " + (dir / name) + ".pids\necho go > " +
                                    (dir / name) + ".started\nwait\n");
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    return path;
  };
  const std::string pager = hanging("pager", true);
  hanging("clear", false);
  const char* path = getenv("PATH");
  const std::string savedPath = path != nullptr ? path : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + savedPath).c_str(), 1);

  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"pager", [&] { textui::runPagerCommand(pager, "the list\n"); }},
      {"clear", [] { textui::systemConsole().clearScreen(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Progress::resetCancel();
    const commands_test::Fifo started(dir / (std::string(c.name) + ".started"));
    std::chrono::steady_clock::time_point requested{};
    std::thread canceller([&] {
      EXPECT_EQ(started.wait_line(), "go");
      requested = std::chrono::steady_clock::now();
      Progress::requestCancel(SIGTERM);
    });
    const auto e = core_test::thrown_error(c.run);
    canceller.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - requested).count();

    EXPECT_EQ(e ? e->getText() : "(no error)", "Interrupted by user\n");
    EXPECT_LT(seconds, core_test::time_bound(5.0));
    std::istringstream in(core_test::read_file(dir / (std::string(c.name) + ".pids")));
    pid_t shell = 0, child = 0;
    ASSERT_TRUE(in >> shell >> child);
    EXPECT_FALSE(commands_test::process_alive(shell)) << "the command";
    EXPECT_FALSE(commands_test::process_alive(child)) << "its child";
  }
  Progress::resetCancel();
  setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
