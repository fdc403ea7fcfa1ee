/*
 * Turns values into text that a page, a script or a request document can hold without the value
 * ending its surroundings. The escapers share one pattern: walk the bytes once, append a
 * replacement or the byte itself, and return a new string. UTF-8 sequences pass through bytewise,
 * except the two line separators that jsEscape rewrites. The functions keep no state, but their
 * order matters when contexts nest, as in jsAttributeEscape.
 */
#include "webserver/pages/escape.h"

#include <cctype>
#include <cstdio>

#include "core/utils.h"

namespace {

const char kHex[] = "0123456789abcdef";

bool isAsciiAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Length of a well-formed character reference starting at `at` ("&name;",
// "&#123;", "&#x1F;"), or 0.
std::size_t referenceLength(const std::string& text, std::size_t at) {
  std::size_t i = at + 1;
  const std::size_t limit = text.size();
  std::size_t digits = 0;
  if (i < limit && text[i] == '#') {
    ++i;
    const bool hex = i < limit && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    while (i < limit && digits < 8 &&
           (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                : std::isdigit(static_cast<unsigned char>(text[i])))) {
      ++i;
      ++digits;
    }
  } else {
    while (i < limit && digits < 32 && isAsciiAlnum(static_cast<unsigned char>(text[i]))) {
      ++i;
      ++digits;
    }
    // A name starts with a letter.
    if (digits > 0 && !std::isalpha(static_cast<unsigned char>(text[at + 1]))) return 0;
  }
  if (digits == 0 || i >= limit || text[i] != ';') return 0;
  return i + 1 - at;
}

void appendUnicodeEscape(std::string& out, unsigned value) {
  out += "\\u";
  out += kHex[(value >> 12) & 0xF];
  out += kHex[(value >> 8) & 0xF];
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

}  // namespace

std::string htmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': {
        const std::size_t reference = referenceLength(text, i);
        if (reference > 0) {
          out.append(text, i, reference);
          // The loop's own ++i takes the last step past the semicolon.
          i += reference - 1;
        } else {
          out += "&amp;";
        }
        break;
      }
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string jsEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a negative char would pass the test for control characters and never equal
    // 0xE2.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\'') {
      out += "\\'";
    } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
      appendUnicodeEscape(out, c);
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // U+2028 and U+2029 end a line inside older script parsers.
      appendUnicodeEscape(out, 0x2000u | (static_cast<unsigned char>(text[i + 2]) - 0x80u));
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string jsAttributeEscape(const std::string& text) { return htmlEscape(jsEscape(text)); }

std::string mangleIdentifier(const std::string& key) { return hex_escape(key, "_", '$', false); }

// An empty id becomes a pair of quotes, so it still holds a place in the joined line. A single
// quote forces the quoted form but gets no backslash.
std::string hiddenListId(const std::string& id) {
  bool plain = !id.empty();
  for (const char c : id) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) return id;
  std::string out = "\"";
  for (const char c : id) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// A link without a colon, such as a relative path, is refused. The scheme must match whole, so a
// leading blank also refuses it.
bool isSafeLink(const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https" || scheme == "ftp";
}

// Unlike htmlEscape, this escapes every &, so "&lt;" becomes "&amp;lt;" and an XML reader gets
// back the exact text.
std::string xmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}
