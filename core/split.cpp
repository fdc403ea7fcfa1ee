/*
 * Turns a line of text into values with two scanners that walk an index p over it. Each round
 * skips blanks, tells the quoting from the first character, appends one value and leaves p behind
 * it. parse_csv_list() separates at commas and skips unquoted empty items, while
 * split_space_separated() separates at blanks.
 */
#include "core/split.h"

#include <boost/format.hpp>

#include "core/error.h"
#include "messages/messages.h"

namespace {

// isspace of the POSIX locale, safe for bytes above 127.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t skip_blanks(const std::string& text, std::size_t p) {
  while (p < text.size() && is_blank(text[p])) ++p;
  return p;
}

}  // namespace

std::vector<std::string> parse_csv_list(const std::string& text) {
  std::vector<std::string> items;
  const std::size_t n = text.size();
  std::size_t p = 0;
  while (true) {
    p = skip_blanks(text, p);
    if (p >= n) break;

    if (text[p] == ',') {  // an empty item
      ++p;
      continue;
    }

    if (text[p] == '"') {
      std::string item;
      bool closed = false;
      for (++p; p < n; ++p) {
        // A backslash does not escape another one: in `"a\\"` the second still escapes the quote,
        // so the item stays open and becomes `a\"`.
        if (text[p] == '\\' && p + 1 < n && text[p + 1] == '"') {
          item += '"';
          ++p;
        } else if (text[p] == '"') {
          closed = true;
          ++p;
          break;
        } else {
          item += text[p];
        }
      }
      items.push_back(item);
      if (!closed) break;
      const std::size_t comma = text.find(',', p);
      if (comma == std::string::npos) break;
      p = comma + 1;
      continue;
    }

    std::size_t end = p;
    while (end < n && !is_blank(text[end]) && text[end] != ',') ++end;
    items.push_back(text.substr(p, end - p));
    p = skip_blanks(text, end);
    if (p >= n) break;
    if (text[p] != ',') throw error(0, 0, 0, 0) << Messages::getMessage("err_csv_no_quote");
    ++p;
  }
  return items;
}

std::vector<std::string> split_space_separated(const std::string& line) {
  std::vector<std::string> values;
  const std::size_t n = line.size();
  std::size_t p = 0;
  while (true) {
    p = skip_blanks(line, p);
    if (p >= n) return values;

    std::string value;
    const char first = line[p];
    if (first == '"') {
      for (++p; p < n && line[p] != '"'; ++p) {
        if (line[p] == '\\' && p + 1 < n) ++p;
        value += line[p];
      }
      if (p < n) ++p;  // the closing quote
    } else if (first == '\'') {
      const std::size_t close = line.find('\'', p + 1);
      // An open quote takes the rest: for `'ab`, p is 0 and n is 3, so the value is the 2
      // characters from 1 on.
      const std::size_t end = close == std::string::npos ? n : close;
      value = line.substr(p + 1, end - p - 1);
      p = close == std::string::npos ? n : close + 1;
    } else {
      const std::size_t start = p;
      while (p < n && !is_blank(line[p])) ++p;
      value = line.substr(start, p - start);
    }

    // A plain value stops only at a blank or the end, so this holds only after a closing quote: in
    // `"x"y`, p rests on y.
    if (p < n && !is_blank(line[p])) {
      throw error(0, 1, 1, 2) << boost::format(Messages::getMessage("err_spsepval")) % line;
    }
    values.push_back(value);
  }
}
