#include "packages/deb_version.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/error.h"
#include "messages/messages.h"

namespace {

// One version text split by the Debian rules.
struct DebianParts {
  unsigned long epoch = 0;
  std::string upstream;
  std::string revision;

  // Blank: nothing at all to order by.
  bool informative() const { return epoch != 0 || !upstream.empty() || !revision.empty(); }
};

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits `text` into epoch, upstream version and revision. Returns nullptr
// on success, else the reason why the text is not a version.
const char* parse_debian(const std::string& text, DebianParts& parts) {
  if (text.empty()) return "version string is empty";

  // Leading blanks are skipped; the version is one word, and only blanks may
  // follow it. The trailing blanks stay part of the text parsed below.
  std::size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  std::size_t word_end = start;
  while (word_end < text.size() && !is_blank(text[word_end])) ++word_end;
  for (std::size_t i = word_end; i < text.size(); ++i) {
    if (!is_blank(text[i])) return "version string has embedded spaces";
  }
  const char* rest = text.c_str() + start;

  if (const char* colon = std::strchr(rest, ':')) {
    char* number_end = nullptr;
    const unsigned long epoch = std::strtoul(rest, &number_end, 10);
    if (number_end != colon) return "epoch in version is not number";
    if (colon[1] == '\0') return "nothing after colon in version number";
    parts.epoch = epoch;
    rest = colon + 1;
  } else {
    parts.epoch = 0;
  }

  if (const char* hyphen = std::strrchr(rest, '-')) {
    parts.upstream.assign(rest, hyphen);
    parts.revision.assign(hyphen + 1);
  } else {
    parts.upstream.assign(rest);
    parts.revision.clear();
  }
  return nullptr;
}

// The weight of a byte in a non-digit run: the tilde below everything, the
// end of the text (and a digit, which ends the run) 0, letters their code,
// every other byte above all letters.
inline int order(unsigned char c) {
  if (c == '\0' || is_digit(c)) return 0;
  if (is_letter(c)) return c;
  if (c == '~') return -1;
  return c + 256;
}

// The Debian Policy comparison of an upstream version or a revision:
// alternating non-digit runs, compared by weight, and digit runs, compared as
// numbers of any length.
int compare_part(const std::string& a_text, const std::string& b_text) {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(a_text.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(b_text.c_str());
  while (*a != '\0' || *b != '\0') {
    while ((*a != '\0' && !is_digit(*a)) || (*b != '\0' && !is_digit(*b))) {
      const int a_weight = order(*a);
      const int b_weight = order(*b);
      if (a_weight != b_weight) return a_weight - b_weight;
      // Equal weights: either both bytes are equal non-digits, or both runs
      // ended here (which the loop condition rules out).
      ++a;
      ++b;
    }
    while (*a == '0') ++a;
    while (*b == '0') ++b;
    int first_difference = 0;
    while (is_digit(*a) && is_digit(*b)) {
      if (first_difference == 0) first_difference = *a - *b;
      ++a;
      ++b;
    }
    if (is_digit(*a)) return 1;
    if (is_digit(*b)) return -1;
    if (first_difference != 0) return first_difference;
  }
  return 0;
}

// Parses one side of a comparison ("a" or "b") and reports on standard
// error when it cannot be ordered. Returns whether it can.
bool parse_side(const Version& version, const char* side, DebianParts& parts) {
  const std::string text = version.getFullVersion();
  if (text == "<unknown>") {
    parts = DebianParts();
  } else if (const char* reason = parse_debian(text, parts)) {
    std::cerr << "version " << side << " has bad syntax: " << reason << "\n" << std::flush;
    return false;
  }
  if (!parts.informative()) {
    std::cerr << "version " << side << " is noninformative\n" << std::flush;
    return false;
  }
  return true;
}

[[noreturn]] void throw_no_part_comparison() {
  throw error(3, 1, 1, 3) << Messages::getMessage("err_no_debpartver");
}

}  // namespace

DebVersion::~DebVersion() = default;

int DebVersion::compareEpoch(const Version&) const { throw_no_part_comparison(); }

int DebVersion::compareVersion(const Version&) const { throw_no_part_comparison(); }

int DebVersion::compareRelease(const Version&) const { throw_no_part_comparison(); }

int DebVersion::compareStrings(const char*, const char*) const { throw_no_part_comparison(); }

int DebVersion::compare(const Version& other) const {
  DebianParts a;
  DebianParts b;
  const bool a_good = parse_side(*this, "a", a);
  const bool b_good = parse_side(other, "b", b);
  // A text that cannot be ordered is lower than every one that can and equal
  // to every other one that cannot, whichever side it is on, so that sorting
  // a list with such texts in it stays well defined.
  if (!a_good) return b_good ? kUncomparable : 0;
  if (!b_good) return -kUncomparable;

  if (a.epoch != b.epoch) return a.epoch > b.epoch ? 1 : -1;
  if (int result = compare_part(a.upstream, b.upstream)) return result;
  return compare_part(a.revision, b.revision);
}
