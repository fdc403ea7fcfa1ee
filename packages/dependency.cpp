#include "packages/dependency.h"

#include <cstring>
#include <iostream>
#include <sstream>

#include "common/error.h"

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  const int code = static_cast<signed char>(c);
  std::ostringstream hex;
  hex << std::hex << code << '\n';
  std::clog << hex.str() << std::flush;
  throw error(3, 1, 1, 3) << "MD5 string contains non-hex symbol: " << c << " (" << code << ")";
}

void DependencyFile::md5rep_t::assign(const std::string& text) {
  md5rep_t parsed;
  if (!text.empty()) {
    if (text.size() != 32 && text.size() != 64) {
      throw error(3, 1, 1, 3) << "MD5 string size is not 32- " << text.size() << " " << text;
    }
    for (int i = 0; i < 16; ++i) {
      parsed.bytes[i] = static_cast<unsigned char>(hexDigitValue(text[2 * i]) * 16 +
                                                   hexDigitValue(text[2 * i + 1]));
    }
  }
  *this = parsed;
}

bool DependencyFile::md5rep_t::isZero() const {
  for (unsigned char byte : bytes) {
    if (byte != 0) return false;
  }
  return true;
}

bool DependencyFile::md5rep_t::operator==(const md5rep_t& other) const {
  return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

std::string md5ToHex(const DependencyFile::md5rep_t& md5) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kDigits[md5.bytes[i] >> 4];
    text[2 * i + 1] = kDigits[md5.bytes[i] & 0x0f];
  }
  return text;
}
