#ifndef ZIRADIZI_PACKAGES_DEPENDENCY_H
#define ZIRADIZI_PACKAGES_DEPENDENCY_H

// Package dependencies.
//
// So far this holds the 16-byte MD5 record, the type of a package's MD5 and
// of a file dependency's MD5. The dependency classes (`Dependency`,
// `DependencyLogical`, the path, mode and link target of `DependencyFile`,
// matching, parsing and the object pools) join this header with the
// dependency lists of `Package`; `DependencyFile` and `md5rep_t` are meant to
// be extended in place, not replaced.

#include <string>

class DependencyFile {
 public:
  // The raw MD5 digest of a file; all zero means absent.
  struct md5rep_t {
    unsigned char bytes[16] = {};

    // By the length of `text`: 0 sets all bytes to zero; 32 or 64 reads byte
    // i from the hex digits 2i (high nibble) and 2i + 1, so only the first 32
    // digits of a 64-digit text count. Upper- and lower-case digits are
    // accepted. Another length throws an internal-class error (3, 1, 1, 3)
    // "MD5 string size is not 32- <length> <text>"; a character that is not
    // a hex digit throws as hexDigitValue does. On failure the record keeps
    // its former value.
    void assign(const std::string& text);

    bool isZero() const;
    bool operator==(const md5rep_t& other) const;
    bool operator!=(const md5rep_t& other) const { return !(*this == other); }
  };
};

// The value of one hex digit. Another character writes its code in hex and
// a line end to standard error, then throws (3, 1, 1, 3) "MD5 string contains
// non-hex symbol: <c> (<code as a signed 8-bit value>)".
int hexDigitValue(char c);

// The record as 32 lower-case hex digits, the high nibble of each byte first.
std::string md5ToHex(const DependencyFile::md5rep_t& md5);

#endif
