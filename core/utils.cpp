/*
 * Rewrites, tests and converts short texts byte by byte, and wraps a few C library calls for
 * files, environment variables, sleeping and console output. The functions keep no state of their
 * own between calls, though the environment ones act on the process-wide environment. JSON, HTML
 * and settings quoting run in two passes: the first adds up the output length of each byte to
 * reserve the result, the second writes it. A length function and its writer therefore have to
 * change together.
 */
#include "core/utils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/error.h"
#include "core/fileops.h"
#include "messages/messages.h"

namespace {

// Compares bytes directly instead of calling std::isspace, so neither the locale nor a negative
// char can affect the result.
bool is_space(char c) {
  return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

const char kHexDigits[] = "0123456789abcdef";

// The high four bits come first: 0xAF appends "af".
void append_hex(std::string& out, unsigned char byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0f];
}

// Sleeps once; an interrupting signal ends it (the rest is not slept).
void sleep_for(std::time_t seconds, long nanoseconds) {
  // Zero or negative durations return at once. A negative count from sleep_ms arrives here with a
  // negative part: -500 ms gives 0 s and -500000000 ns.
  if (seconds < 0 || (seconds == 0 && nanoseconds <= 0)) return;
  struct timespec duration;
  duration.tv_sec = seconds;
  duration.tv_nsec = nanoseconds;
  ::nanosleep(&duration, nullptr);
}

}  // namespace

std::string trim(const std::string& text) {
  std::string::size_type begin = 0;
  std::string::size_type end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  // For a text of white space only, begin has reached end, so this yields an empty string.
  return text.substr(begin, end - begin);
}

void trim(char* text) {
  if (text == nullptr) return;
  std::size_t length = std::strlen(text);
  while (length > 0 && is_space(text[length - 1])) --length;
  text[length] = '\0';
  std::size_t begin = 0;
  while (begin < length && is_space(text[begin])) ++begin;
  // The + 1 moves the terminator too: "  ab " is first cut to length 4, then 3 bytes move from
  // offset 2. The ranges can overlap, which memcpy would not allow.
  if (begin > 0) std::memmove(text, text + begin, length - begin + 1);
}

void strip_newline(char* text) {
  if (text == nullptr) return;
  std::size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
}

void to_lower(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

bool ends_with(const std::string& text, const std::string& suffix) {
  // The size test has to come first: the unsigned subtraction would wrap for a suffix longer than
  // the text.
  return suffix.size() <= text.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool has_control_byte(const std::string& text) {
  for (const char c : text) {
    // Where char is signed, bytes 128 to 255 are negative and would pass the test for below 0x20
    // without this cast.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

bool is_blank_or_control(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

std::string major_minor(const std::string& text) {
  std::string::size_type first = text.find('.');
  if (first == std::string::npos) return text;
  // Starts one past the first dot, or the same dot would be found again.
  std::string::size_type second = text.find('.', first + 1);
  return second == std::string::npos ? text : text.substr(0, second);
}

namespace {

// Bytes each quoting form writes for one input byte, so that the result is
// reserved once at its exact size.
std::size_t json_html_length(unsigned char byte) {
  // Mirrors the switch in json_html_string: a line feed counts 6, four for the tag and two for the
  // backslash and 'n'.
  switch (byte) {
    case '\n': return 6;  // <br>\n
    case '\r': return 0;
    case ' ': return 6;   // &nbsp;
    case '"': return 2;
    case '&': return 5;   // &amp;
    case '<': return 4;   // &lt;
    case '>': return 4;   // &gt;
    case '\\': return 2;
    default: return byte < 0x20 ? 6 : 1;  // \u00XX
  }
}

std::size_t html_length(unsigned char byte) {
  switch (byte) {
    case '&': return 5;
    case '<': return 4;
    case '>': return 4;
    case '\n': return 7;  // <br />\n
    case '\r': return 0;
    default: return 1;
  }
}

std::size_t quoted_length(unsigned char byte) {
  if (byte == '\\' || byte == '"') return 2;
  return byte >= 32 && byte <= 126 ? 1 : 4;  // \xHH
}

template <typename Length>
std::size_t total_length(const std::string& text, Length length) {
  std::size_t total = 0;
  for (char c : text) total += length(static_cast<unsigned char>(c));
  return total;
}

}  // namespace

std::string json_html_string(const std::string& text) {
  std::string out;
  // The 2 extra bytes are the enclosing quotes.
  out.reserve(total_length(text, json_html_length) + 2);
  out += '"';
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      // The doubled backslash puts the two characters \n into the output, since a raw line feed is
      // not allowed inside a JSON string.
      case '\n': out += "<br>\\n"; break;
      case '\r': break;
      case ' ': out += "&nbsp;"; break;
      case '"': out += "\\\""; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (byte < 0x20) {
          // A raw control byte would make the JSON string invalid.
          out += "\\u00";
          append_hex(out, byte);
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string hex_escape(const std::string& text, const char* keptPunctuation, char marker, bool upperHex) {
  const char* const hex = upperHex ? "0123456789ABCDEF" : "0123456789abcdef";
  // The view ends before the terminating NUL, so a NUL byte in the text never counts as kept
  // punctuation and is escaped.
  const std::string_view kept(keptPunctuation);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        kept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += marker;
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    }
  }
  return out;
}

std::string percent_encode(const std::string& text) { return hex_escape(text, "-._~", '%', true); }

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied unchanged. "%41" gives 4
    // * 16 + 1 = 65, an 'A'.
    const int high = text[i] == '%' && i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit_value(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      // Skips the two digits. Decoded bytes are not scanned again, so "%2541" becomes "%41" and
      // not "A".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string text_to_html(const std::string& text) {
  std::string out;
  out.reserve(total_length(text, html_length));
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\n': out += "<br />\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

std::string quote_string(const std::string& text) {
  std::string out;
  out.reserve(total_length(text, quoted_length) + 2);
  out += '"';
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (byte >= 32 && byte <= 126) {
      out += c;
    } else {
      out += "\\x";
      append_hex(out, byte);
    }
  }
  out += '"';
  return out;
}

std::string quote_value(const std::string& text) { return quote_string(text); }

std::int32_t string_to_int(const std::string& text) {
  // This check also rejects leading blanks, which strtoll would skip, and embedded NULs, at which
  // it would stop.
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '+' && c != '-') {
      throw error() << Messages::getMessage("err_non_digit");
    }
  }
  // strtoll, then a check against the int range: long may be wider than int.
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  // 2147483647 passes; 2147483648 raises the same error as a non-digit.
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
    throw error() << Messages::getMessage("err_non_digit");
  }
  return static_cast<std::int32_t>(value);
}

bool file_contains_line(const std::string& path, const std::string& line) {
  FileHandle file(path, "r", false);

  char wanted[4096];
  // Leaves one byte for the terminator. The cut happens before trimming, so leading blanks of a
  // long line use up part of the 4095 bytes.
  const std::size_t length = std::min(line.size(), sizeof wanted - 1);
  std::memcpy(wanted, line.data(), length);
  wanted[length] = '\0';
  trim(wanted);

  // fgets reads at most 4095 bytes at a time, so a longer line comes in
  // pieces, each compared on its own.
  char piece[4096];
  bool found = false;
  while (std::fgets(piece, sizeof piece, file.get()) != nullptr) {
    // Also removes the line end that fgets keeps, without which the comparison would fail.
    trim(piece);
    if (std::strcmp(piece, wanted) == 0) {
      found = true;
      break;
    }
  }
  file.close();
  return found;
}

std::string get_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : std::string();
}

int set_env(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1);
}

int unset_env(const std::string& name) { return ::unsetenv(name.c_str()); }

std::string take_env_secret(const std::string& name) {
  char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::string();
  // The copy has to be made before the wipe, because getenv returns a pointer into the environment
  // itself. Its size then limits the memset to the value's own bytes.
  const std::string taken = value;
  std::memset(value, '\0', taken.size());
  ::unsetenv(name.c_str());
  return taken;
}

// The remainder keeps the nanoseconds below one second, as nanosleep requires: 1500 ms becomes 1 s
// and 500000000 ns.
void sleep_ms(int ms) { sleep_for(ms / 1000, static_cast<long>(ms % 1000) * 1000000L); }

void msleep(int seconds) { sleep_for(seconds, 0); }

void put_char(char c) {
  std::fputc(static_cast<unsigned char>(c), stdout);
  // Without the flush, a character with no line end after it could stay in the stdout buffer.
  std::fflush(stdout);
}
