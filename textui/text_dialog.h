#ifndef ZIRADIZI_TEXTUI_TEXT_DIALOG_H
#define ZIRADIZI_TEXTUI_TEXT_DIALOG_H

// `TextDialog`: the console primitives of every wizard page, over the
// process's console (textui/console.h). Output is buffered and flushed
// before every read, before the screen is cleared and before the pager.
//
// Every reader that finds its input ended or failed first looks for a
// termination request (the interrupt key cuts a read): with one pending or
// taken it ends in "user_canceled"; otherwise it raises the end-of-input
// error "err_user_lost" (4, 2, 1, 1).

#include <climits>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace textui {

class TextDialog {
 public:
  // A page's answer: a number, or an upper-case letter (the default letter
  // for an empty line).
  struct Answer {
    bool isNumber = false;
    int number = 0;
    char letter = 0;
  };

  static constexpr int kNoIntegerDefault = INT_MIN;

  // The output stream of the console.
  static std::ostream& out();

  // Clears the screen (or prints five line ends with "--no-clear"), then the
  // title, a rule of 79 '=' and a blank line.
  static void printHeader(const std::string& title);
  static Answer readAnswer(char defaultLetter);
  static std::string askString(const std::string& prompt, const std::string& defaultText);
  static int askInteger(const std::string& prompt, int defaultValue);
  static std::string askFile(const std::string& prompt, const std::string& defaultText,
                             bool mustExist);
  static std::string askPassword(const std::string& prompt, const std::string& defaultText);
  static std::string askHostName(const std::string& prompt, const std::string& defaultText);
  static std::string askUrl(const std::string& prompt, const std::string& defaultText);
  static std::string askEmail(const std::string& prompt, const std::string& defaultText);
  static std::string askDomainName(const std::string& prompt, const std::string& defaultText);
  static float askFloat(const std::string& prompt, float defaultValue);
  static int askItemNumber(const std::string& title, const std::vector<std::string>& items,
                           int defaultIndex);
  // One line typed without echo (from standard input without a terminal).
  static std::string readHiddenLine();
  // Asks with `prompt` once for a line typed without echo, offering
  // `defaultText` as stars; Enter gives the default.
  static std::string askHidden(const std::string& prompt, const std::string& defaultText);
  // The text, then the press-Enter prompt; consumes one whole line.
  static void showMessage(const std::string& text);
  // The letters of a navigation page: an edit of `edits` for its letter
  // (its result, 0 to show the page again), else N next, P back, Q quit;
  // any other answer shows "wizard_listed_only". Returns 0 when the page is
  // to be shown again.
  static int navigate(const Answer& answer, const std::map<char, std::function<int()> >& edits);
  // The catalogue text of `key`.
  static std::string text(const char* key);
};

}  // namespace textui

#endif
