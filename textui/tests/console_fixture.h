#ifndef ZIRADIZI_TEXTUI_TESTS_CONSOLE_FIXTURE_H
#define ZIRADIZI_TEXTUI_TESTS_CONSOLE_FIXTURE_H

// A console over string streams for the dialog tests: typed lines in, the
// printed text out, hidden reads from a queue of their own (or "no
// terminal"), and recorded clears, commands and pager runs.

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "core/progress.h"
#include "services/options.h"
#include "textui/console.h"

namespace textui_test {

class FakeConsole {
 public:
  explicit FakeConsole(const std::string& input = "") : in(input) {
    textui::Console c;
    c.in = &in;
    c.out = &out;
    c.readHidden = [this](std::string& line) {
      if (!terminal) return static_cast<int>(textui::kNoTerminal);
      if (hidden.empty()) return static_cast<int>(textui::kHiddenEnd);
      line = hidden.front();
      hidden.pop_front();
      ++hiddenReads;
      return static_cast<int>(textui::kHiddenLine);
    };
    c.clearScreen = [this] { ++clears; };
    c.runPager = [this](const std::string& command, const std::string& text) {
      pagers.push_back(command);
      pagerText = text;
      return pagerStarts;
    };
    c.runCommand = [this](const std::string& command) {
      commands.push_back(command);
      return lessStatus;
    };
    c.isFile = [this](const std::string& path) { return path == "/bin/more" && moreExists; };
    previous_ = textui::setConsole(c);
    wizardNoClear = true;
    Progress::resetCancel();
  }
  ~FakeConsole() {
    textui::setConsole(previous_);
    wizardNoClear = false;
    Progress::resetCancel();
  }
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;

  std::string text() const { return out.str(); }
  // What is left unread of the input.
  std::string rest() {
    std::string left;
    std::getline(in, left, '\0');
    return left;
  }

  std::istringstream in;
  std::ostringstream out;
  std::deque<std::string> hidden;
  bool terminal = true;
  int hiddenReads = 0;
  int clears = 0;
  std::vector<std::string> pagers;
  std::string pagerText;
  bool pagerStarts = true;
  std::vector<std::string> commands;
  int lessStatus = 0;
  bool moreExists = true;

 private:
  textui::Console previous_;
};

}  // namespace textui_test

#endif
