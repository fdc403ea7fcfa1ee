/*
 * Encodes text as JSON string content and decodes literals written by others. appendJsonEscaped is
 * the one encoder, and the two functions after it add the quotes; appendReencodedLiteral first
 * undoes the existing escapes with decodeLiteral, so that they are not escaped a second time. The
 * encoder works on bytes and does not validate UTF-8.
 */
#include "webserver/pages/json_text.h"

#include <cstddef>

namespace {

const char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
  const char escape[6] = {'\\', 'u', kHex[(code >> 12) & 15], kHex[(code >> 8) & 15],
                          kHex[(code >> 4) & 15], kHex[code & 15]};
  out.append(escape, 6);
}

// Expects a code that is no surrogate; the caller replaces those first. For example, 0x20ac takes
// the three-byte branch and gives e2 82 ac.
void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// The four hex digits at text[at], or -1.
long hexQuad(const std::string& text, std::size_t at) {
  // Four digits never exceed 0xffff, so -1 cannot be mistaken for a value.
  if (at + 4 > text.size()) return -1;
  long value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The characters of the literal's content [begin, end) with the escapes
// undone.
std::string decodeLiteral(const std::string& text, std::size_t begin, std::size_t end) {
  std::string out;
  out.reserve(end - begin);
  std::size_t i = begin;
  while (i < end) {
    char c = text[i];
    // A backslash that ends the content has no partner and is kept as a character.
    if (c != '\\' || i + 1 >= end) {
      out += c;
      ++i;
      continue;
    }
    char e = text[i + 1];
    i += 2;
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        long code = i + 4 <= end ? hexQuad(text, i) : -1;
        if (code < 0) {
          out += 'u';
          break;
        }
        i += 4;
        if (code >= 0xd800 && code < 0xdc00 && i + 6 <= end && text[i] == '\\' &&
            text[i + 1] == 'u') {
          long low = hexQuad(text, i + 2);
          if (low >= 0xdc00 && low < 0xe000) {
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            i += 6;
          }
        }
        // A lone surrogate cannot be written as UTF-8; it becomes U+FFFD.
        if (code >= 0xd800 && code < 0xe000) code = 0xfffd;
        appendUtf8(out, static_cast<unsigned>(code));
        break;
      }
      default: out += e; break;  // \" \\ \/ and unknown escapes
    }
  }
  return out;
}

}  // namespace

void appendJsonEscaped(std::string& out, const std::string& text) {
  const char* data = text.data();
  const std::size_t n = text.size();
  out.reserve(out.size() + n + 16);
  // Bytes that need no escape are appended a run at a time.
  std::size_t run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    // 0xe2 is the first UTF-8 byte of U+2028 and U+2029 (e2 80 a8 and e2 80 a9), but also of many
    // ordinary characters, so the next test looks at the two bytes after it.
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0xe2) continue;
    if (c == 0xe2 && !(i + 2 < n && static_cast<unsigned char>(data[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(data[i + 2]) == 0xa8 ||
                        static_cast<unsigned char>(data[i + 2]) == 0xa9))) {
      continue;
    }
    // The pending run must go out before the escape to keep the order of the text.
    out.append(data + run, i - run);
    if (c == '"' || c == '\\') {
      const char escape[2] = {'\\', static_cast<char>(c)};
      out.append(escape, 2);
    } else if (c == '\n') {
      out.append("\\n", 2);
    } else if (c < 0x20) {
      appendUnicodeEscape(out, c);
    } else {
      // U+2028 and U+2029 end a line in JavaScript source.
      appendUnicodeEscape(out, static_cast<unsigned char>(data[i + 2]) == 0xa8 ? 0x2028 : 0x2029);
      i += 2;
    }
    run = i + 1;
  }
  // Text that needs no escape is appended here in a single piece.
  out.append(data + run, n - run);
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  appendJsonEscaped(out, text);
  out += '"';
  return out;
}

void appendReencodedLiteral(std::string& out, const std::string& literal) {
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  const bool quoted = literal.size() >= 2 && literal.front() == '"' && literal.back() == '"';
  std::string characters = quoted ? decodeLiteral(literal, 1, literal.size() - 1) : literal;
  // Room for the worst case (every byte as \u00XX) at once: the string is
  // never moved while it grows, and pages that stay unused are never
  // touched.
  out.reserve(out.size() + 6 * characters.size() + 2);
  out += '"';
  appendJsonEscaped(out, characters);
  out += '"';
}

