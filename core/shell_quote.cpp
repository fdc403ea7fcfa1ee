#include "core/shell_quote.h"

namespace {

// Characters that are plain word characters in every position of a shell
// word. '=' (an assignment in command position) and '~' (tilde expansion at
// the start) are left out on purpose.
bool is_plain(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  switch (c) {
    case '@':
    case '%':
    case '+':
    case ',':
    case '.':
    case '/':
    case ':':
    case '_':
    case '-':
      return true;
    default:
      return false;
  }
}

// True for a non-empty text of plain characters only, '=' counting as one
// when `equalsSign` is set.
bool all_plain(const std::string& text, bool equalsSign) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (!is_plain(c) && !(equalsSign && c == '=')) return false;
  }
  return true;
}

}  // namespace

std::string shell_quote(const std::string& text) {
  if (all_plain(text, false)) {
    return text;
  }
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string shell_operand(const std::string& text) {
  return all_plain(text, true) ? text : shell_quote(text);
}
