#ifndef ZIRADIZI_TEXTUI_CONSOLE_H
#define ZIRADIZI_TEXTUI_CONSOLE_H

// The console that every wizard dialog reads and writes: the input and
// output streams, the reader of a line typed without echo, the screen
// clearing, the pager and the two system look-ups of the pager choice. One
// process-wide object; tests put their own in its place.

#include <functional>
#include <istream>
#include <ostream>
#include <string>

namespace textui {

// What a hidden read gives.
enum HiddenRead : int {
  kHiddenLine = 0,         // a line was read (without its line end)
  kHiddenEnd = 1,          // the input ended
  kHiddenInterrupted = 2,  // a signal cut the read
  kNoTerminal = 3,         // no terminal to read from
};

struct Console {
  std::istream* in;
  std::ostream* out;
  // Reads one line from the terminal with echo off, restoring the terminal
  // on every path and writing a line end after the entry.
  std::function<int(std::string& line)> readHidden;
  // Clears the screen ("clear"; its status ignored).
  std::function<void()> clearScreen;
  // Starts `command` as a pipe, writes `text` into it and waits for it to
  // end; false when it could not be started. A cancel stops it and ends in
  // the user-canceled error.
  std::function<bool(const std::string& command, const std::string& text)> runPager;
  // Runs `command` with its output in the log; returns its exit status.
  std::function<int(const std::string& command)> runCommand;
  // Whether `path` is a regular file.
  std::function<bool(const std::string& path)> isFile;
};

// The process's console (standard input and output, the terminal, "clear",
// the pager) until replaced.
Console& console();
// Replaces the console; returns the one replaced.
Console setConsole(const Console& replacement);
// The real console.
Console systemConsole();

// The terminal reader of the system console, over `path` (normally
// "/dev/tty"); exposed for the tests over a pseudo-terminal.
int readHiddenFromTerminal(const std::string& path, std::string& line);

// The pager and the screen clear of the system console: commands of the
// terminal (runAttached, core/exec_cmd.h), each in a process group of its
// own that holds the terminal's foreground while it runs (or, where the
// installer's group cannot be named, in that group), SIGINT and SIGQUIT
// ignored by the installer meanwhile. A cancel request taken while one runs
// stops it and ends in the user-canceled error (Progress::checkCancel).
bool runPagerCommand(const std::string& command, const std::string& text);

}  // namespace textui

#endif
