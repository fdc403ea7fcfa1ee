/*
 * Asks questions on the console and turns the typed lines into checked values. A question prints
 * its prompt, then readLine() flushes the output and reads, so the prompt is visible before the
 * program waits. An answer that fails its check prints a message and the question is asked again,
 * while an empty line mostly stands for the default. When a read fails, inputEnded() turns that
 * into an exception, so callers need no end-of-input value. Hidden input goes through
 * readHiddenLine() and ends the same way.
 */
#include "textui/text_dialog.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "core/error.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/regexp.h"
#include "core/utils.h"
#include "log/log.h"
#include "messages/messages.h"
#include "services/options.h"
#include "textui/console.h"

namespace textui {

namespace {

std::istream& in() { return *console().in; }

// The input ended or failed: a termination request (whose signal cut the
// read) ends the run as cancelled; otherwise the user closed the input.
[[noreturn]] void inputEnded() {
  // A closed terminal ends the reads before its hang-up signal may have
  // been recorded; a terminal that answers no more is that hang-up.
  termios settings;
  // A regular file or a pipe fails tcgetattr() with another code, so its end stays a plain end of
  // input and requests no hang-up. The terminal is asked only when the console reads std::cin,
  // since descriptor 0 says nothing about another stream.
  if (Progress::cancelState() == Progress::kCancelNone && &in() == &std::cin &&
      tcgetattr(STDIN_FILENO, &settings) != 0 && errno == EIO) {
    Progress::requestCancel(SIGHUP);
  }
  const int state = Progress::cancelState();
  if (state == Progress::kCancelRequested || state == Progress::kCancelTaken) {
    // The failed read left its flags on the stream and, for std::cin, the end-of-file mark on
    // stdin. They are cleared before checkCancel() can throw, because a later question would
    // otherwise fail at once.
    in().clear();
    if (&in() == &std::cin) std::clearerr(stdin);
    Progress::checkCancel();
  }
  throw error(4, 2, 1, 1) << Messages::getMessage("err_user_lost");
}

// One line of input, after the output is flushed.
std::string readLine() {
  TextDialog::out().flush();
  std::string line;
  if (!std::getline(in(), line)) inputEnded();
  return line;
}

// The prompt with its default in brackets, when there is one.
void printPrompt(const std::string& prompt, const std::string& defaultText) {
  TextDialog::out() << prompt;
  if (!defaultText.empty()) TextDialog::out() << " [" << defaultText << "]";
  TextDialog::out() << ": ";
}

// Asks until `accept` takes a non-empty answer; Enter gives the default.
template <typename Accept>
std::string askChecked(const std::string& prompt, const std::string& defaultText,
                       const char* errorKey, Accept accept) {
  for (;;) {
    printPrompt(prompt, defaultText);
    const std::string line = readLine();
    // The default is returned without asking `accept`, so an empty default makes Enter give an
    // empty string.
    if (line.empty()) return defaultText;
    if (accept(line)) return line;
    TextDialog::out() << Messages::getMessage(errorKey) << "\n";
  }
}

// Covers the whole text because the patterns passed in are anchored with ^ and $; a new pattern
// needs both.
bool matchesWhole(const char* pattern, const std::string& text) {
  return Regexp(pattern, false).match(text);
}

// At least two labels joined by dots: "host.example" fits, a bare "localhost" does not.
const char kLabels[] = "^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$";
const char kQuad[] = "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$";

}  // namespace

std::ostream& TextDialog::out() { return *console().out; }

std::string TextDialog::text(const char* key) { return Messages::getMessage(key); }

void TextDialog::printHeader(const std::string& title) {
  if (wizardNoClear) {
    out() << "\n\n\n\n\n";
  } else {
    out().flush();
    console().clearScreen();
  }
  out() << title << "\n" << std::string(79, '=') << "\n\n";
}

// An empty line gives the default letter, a single letter its capital ("n" becomes 'N'), and a
// line that starts with something else is read as a number. A longer word such as "next" is
// refused and the loop reads again.
TextDialog::Answer TextDialog::readAnswer(char defaultLetter) {
  for (;;) {
    const std::string line = readLine();
    // A line can arrive although a termination request came in meanwhile, so the request is looked
    // at before the answer counts.
    const int state = Progress::cancelState();
    if (state == Progress::kCancelRequested || state == Progress::kCancelTaken) {
      Progress::takeCancelRequest();
      Progress::checkCancel();
    }
    Answer answer;
    if (line.empty()) {
      answer.letter = defaultLetter;
      return answer;
    }
    if (std::isalpha(static_cast<unsigned char>(line[0]))) {
      if (line.size() == 1) {
        answer.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        return answer;
      }
    } else {
      // strtol() sets errno on overflow but does not clear it, so an old value would refuse a good
      // number.
      errno = 0;
      const long value = std::strtol(line.c_str(), nullptr, 10);
      // A long can be wider than an int: without the range test 4294967297 would be cut to 1.
      if (errno == 0 && value >= INT_MIN && value <= INT_MAX) {
        answer.isNumber = true;
        answer.number = static_cast<int>(value);
        return answer;
      }
    }
    out() << text("wizard_invalid_input") << "\n";
  }
}

std::string TextDialog::askString(const std::string& prompt, const std::string& defaultText) {
  printPrompt(prompt, defaultText);
  const std::string line = readLine();
  return line.empty() ? defaultText : line;
}

// With kNoIntegerDefault no brackets are printed, and an empty line goes to string_to_int() like
// other text.
int TextDialog::askInteger(const std::string& prompt, int defaultValue) {
  const bool hasDefault = defaultValue != kNoIntegerDefault;
  for (;;) {
    printPrompt(prompt, hasDefault ? std::to_string(defaultValue) : std::string());
    const std::string line = readLine();
    if (line.empty() && hasDefault) return defaultValue;
    try {
      return string_to_int(line);
    } catch (const error&) {
      out() << text("wizard_invalid_input") << "\n";
    }
  }
}

std::string TextDialog::askFile(const std::string& prompt, const std::string& defaultText,
                                bool mustExist) {
  return askChecked(prompt, defaultText, "wizard_no_such_file", [mustExist](const std::string& l) {
    return !mustExist || fileops::exists(l);
  });
}

std::string TextDialog::askHostName(const std::string& prompt, const std::string& defaultText) {
  return askChecked(prompt, defaultText, "err_not_hostname", [](const std::string& l) {
    return matchesWhole(kLabels, l) || matchesWhole(kQuad, l);
  });
}

std::string TextDialog::askDomainName(const std::string& prompt, const std::string& defaultText) {
  return askChecked(prompt, defaultText, "err_not_domain",
                    [](const std::string& l) { return matchesWhole(kLabels, l); });
}

// The pattern wants a scheme, "://", some text and a later slash, so a host with no slash after it
// is asked for again.
std::string TextDialog::askUrl(const std::string& prompt, const std::string& defaultText) {
  return askChecked(prompt, defaultText, "err_not_url", [](const std::string& l) {
    return matchesWhole("^\\w+://[^[:space:]]+/[^[:space:]]*$", l);
  });
}

std::string TextDialog::askEmail(const std::string& prompt, const std::string& defaultText) {
  return askChecked(prompt, defaultText, "err_not_email", [](const std::string& l) {
    return matchesWhole("^[^[:space:]@]+@[^[:space:]@]+$", l);
  });
}

// Reads the number at the start of the line and ignores what follows: "1.5 GB" gives 1.5.
float TextDialog::askFloat(const std::string& prompt, float defaultValue) {
  for (;;) {
    out() << prompt << " [" << defaultValue << "]: ";
    const std::string line = readLine();
    if (line.empty()) return defaultValue;
    std::istringstream parse(line);
    float value = 0;
    if (parse >> value) return value;
    out() << text("err_not_float_number") << "\n";
  }
}

// Shows numbers from 1 but returns an index from 0: typing 3 gives 2. With one item or none it
// returns 0 unasked, so a caller with an empty list must not use the result as an index. A
// `defaultIndex` of -1 means no default.
int TextDialog::askItemNumber(const std::string& title, const std::vector<std::string>& items,
                              int defaultIndex) {
  if (items.size() < 2) return 0;
  for (;;) {
    out() << title << "\n";
    for (std::size_t i = 0; i < items.size(); ++i) out() << i + 1 << ") " << items[i] << "\n";
    out() << text("select_item_number");
    const std::string line = readLine();
    if (line.empty() && defaultIndex != -1) return defaultIndex;
    try {
      const int index = string_to_int(line) - 1;
      if (index >= 0 && index < static_cast<int>(items.size())) return index;
      out() << text("wizard_no_item_num") << "\n";
    } catch (const error&) {
      out() << text("err_non_digit") << "\n";
    }
  }
}

// Without a terminal the line is read as ordinary input. A read cut by a signal that is no
// termination request starts over with an empty line; the other results go to inputEnded(), which
// does not return.
std::string TextDialog::readHiddenLine() {
  out().flush();
  for (;;) {
    std::string line;
    const int got = console().readHidden(line);
    if (got == kHiddenLine) return line;
    if (got == kNoTerminal) return readLine();
    const int state = Progress::cancelState();
    if (got == kHiddenInterrupted && state == Progress::kCancelNone) continue;
    inputEnded();
  }
}

// A new password must be typed twice the same, and a mismatch starts again from the first prompt.
// Enter takes the default without retyping; without a default the question is repeated, so an
// empty password is not returned.
std::string TextDialog::askPassword(const std::string& prompt, const std::string& defaultText) {
  for (;;) {
    out() << prompt;
    if (!defaultText.empty()) out() << " [" << std::string(defaultText.size(), '*') << "]";
    out() << ": ";
    const std::string first = readHiddenLine();
    if (first.empty()) {
      if (!defaultText.empty()) return defaultText;
      continue;
    }
    out() << text("retype_password");
    const std::string second = readHiddenLine();
    if (first == second) return first;
    out() << text("err_passwds_missmatch") << "\n";
  }
}

std::string TextDialog::askHidden(const std::string& prompt, const std::string& defaultText) {
  out() << prompt;
  if (!defaultText.empty()) out() << " [" << std::string(defaultText.size(), '*') << "]";
  out() << ": ";
  const std::string line = readHiddenLine();
  return line.empty() ? defaultText : line;
}

// The page's own edits are looked up first, so an entry for 'P' would replace Back. A number ends
// in the message, so a page with numbered items must deal with it before calling.
int TextDialog::navigate(const Answer& answer,
                         const std::map<char, std::function<int()> >& edits) {
  if (!answer.isNumber) {
    const auto edit = edits.find(answer.letter);
    if (edit != edits.end()) return edit->second();
    if (answer.letter == 'N') return 200;
    if (answer.letter == 'P') return 201;
    if (answer.letter == 'Q') return 202;
  }
  showMessage(text("wizard_listed_only"));
  return 0;
}

void TextDialog::showMessage(const std::string& message) {
  out() << "\n\n" << message << "\n";
  LogStream(1) << message << std::endl;
  out() << text("message_press_enter") << " ";
  readLine();
}

}  // namespace textui
