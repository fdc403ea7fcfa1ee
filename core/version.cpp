#include "core/version.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// Character classes of the segment comparison: ASCII only, independent of
// the locale, so bytes 128 to 255 are separators.
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_alnum(unsigned char c) { return is_digit(c) || is_letter(c); }

inline int sign(int value) { return (value > 0) - (value < 0); }

[[noreturn]] void throw_empty_version() {
  throw error(1, 1, 1, 3) << Messages::getMessage("err_empty_version");
}

}  // namespace

Version::Version(const std::string& text) { parse(text.c_str()); }

Version::~Version() = default;

int Version::parse(const char* text) {
  if (text == nullptr || *text == '\0') throw_empty_version();

  const char* end = text + std::strlen(text);
  const char* hyphen = std::strrchr(text, '-');
  const char* main_end = hyphen != nullptr ? hyphen : end;
  if (main_end == text) throw_empty_version();

  const char* colon = static_cast<const char*>(std::memchr(text, ':', main_end - text));
  bool version_set = false;
  if (colon != nullptr) {
    // strtol stops at the first non-digit, at the colon at the latest. The
    // value must fit a signed 32-bit int, whatever the width of long.
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (errno != ERANGE && value >= INT_MIN && value <= INT_MAX) {
      epoch_ = static_cast<std::uint32_t>(value);
      has_epoch_ = true;
      version_.assign(colon + 1, main_end);
      version_set = true;
    }
  }
  if (!version_set) version_.assign(text, main_end);

  if (hyphen == nullptr) return 0;
  if (hyphen + 1 == end) return -1;
  release_.assign(hyphen + 1, end);
  return 0;
}

int Version::setRelease(const char* text) {
  if (text == nullptr || *text == '\0') return -1;
  release_ = text;
  return 0;
}

std::string Version::getVersion() const {
  std::string text;
  if (has_epoch_) {
    text = std::to_string(epoch_);
    text += ':';
  }
  text += version_.empty() ? std::string("no_versioning_data") : version_;
  return text;
}

std::string Version::getFullVersion() const {
  std::string text = getVersion();
  if (!release_.empty()) {
    text += '-';
    text += release_;
  }
  return text;
}

int Version::compareEpoch(const Version& other) const {
  if (!has_epoch_ && !other.has_epoch_) return 0;
  if (!has_epoch_) return -1;
  if (!other.has_epoch_) return 1;
  if (epoch_ == other.epoch_) return 0;
  return epoch_ < other.epoch_ ? -1 : 1;
}

int Version::compareVersion(const Version& other) const {
  return compareStrings(version_.c_str(), other.version_.c_str());
}

int Version::compareRelease(const Version& other) const {
  return compareStrings(release_.c_str(), other.release_.c_str());
}

int Version::compare(const Version& other) const {
  if (int result = compareEpoch(other)) return result;
  if (int result = compareVersion(other)) return result;
  return compareRelease(other);
}

// Works on the texts in place with one cursor on each; no copy is made.
int Version::compareStrings(const char* a_text, const char* b_text) const {
  if (std::strcmp(a_text, b_text) == 0) return 0;

  const unsigned char* a = reinterpret_cast<const unsigned char*>(a_text);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(b_text);
  if (*a == '\0') return -1;
  if (*b == '\0') return 1;

  for (;;) {
    while (*a != '\0' && !is_alnum(*a)) ++a;
    while (*b != '\0' && !is_alnum(*b)) ++b;

    // The kind of a's next byte decides the kind of both segments.
    const unsigned char* a_start = a;
    const unsigned char* b_start = b;
    const bool numeric = is_digit(*a);
    if (numeric) {
      while (is_digit(*a)) ++a;
      while (is_digit(*b)) ++b;
    } else {
      while (is_letter(*a)) ++a;
      while (is_letter(*b)) ++b;
    }

    // A text that has run out of segments (only separators were left) is
    // lower than one that has a segment left, whichever side it is on, and
    // equal to another that has run out too. A number beats letters.
    if (a == a_start) return *b_start == '\0' ? 0 : -1;
    if (b == b_start) return numeric || *b_start == '\0' ? 1 : -1;

    if (numeric) {
      // Leading zeros do not count; then the longer number is the greater.
      while (a_start < a && *a_start == '0') ++a_start;
      while (b_start < b && *b_start == '0') ++b_start;
      const auto a_digits = a - a_start;
      const auto b_digits = b - b_start;
      if (a_digits != b_digits) return a_digits > b_digits ? 1 : -1;
    }

    const std::size_t a_length = static_cast<std::size_t>(a - a_start);
    const std::size_t b_length = static_cast<std::size_t>(b - b_start);
    const int bytes = std::memcmp(a_start, b_start, a_length < b_length ? a_length : b_length);
    if (bytes != 0) return sign(bytes);
    if (a_length != b_length) return a_length < b_length ? -1 : 1;

    if (*a != '\0' && *b != '\0') continue;
    if (*a == '\0' && *b == '\0') return 0;
    return *b == '\0' ? 1 : -1;
  }
}

bool VersionKeyLess::operator()(const Version& a, const Version& b) const {
  const int ab = a.compare(b);
  const int ba = b.compare(a);
  if (ab == 0 && ba == 0) return false;
  if (ab < 0 && ba > 0) return true;
  if (ab > 0 && ba < 0) return false;
  return a.getFullVersion() < b.getFullVersion();
}

std::ostream& operator<<(std::ostream& out, const Version& version) {
  return out << version.getFullVersion();
}

void log_print(LogStream& log, const Version& version) { log << version.getFullVersion(); }
