#ifndef ZIRADIZI_CORE_VERSION_H
#define ZIRADIZI_CORE_VERSION_H

// `Version`: the version value of the whole program (package versions,
// product and release versions, the program's own version, tool versions).
//
// Text form: [epoch:]version[-release]. The release is what follows the last
// '-', the epoch what precedes the first ':' of the rest. The order is the
// RPM package manager's: epoch, then version, then release, each text
// compared segment by segment (see compareStrings).
//
// Subclasses (DebVersion) replace the order by overriding the virtual
// operations; the comparison operators always go through them, so a
// comparison follows the rules of its left operand.
//
// Different texts can compare equal ("1.010" and "1.10"), and a comparison
// follows the rules of its left operand, so versions of mixed kinds have no
// single order: a std::sort, std::map or std::set over such versions, or one
// that must keep equal texts apart, needs a tie-break of its own.

#include <cstdint>
#include <ostream>
#include <string>

class LogStream;

class Version {
 public:
  // Epoch 0 and absent, empty version and release, then parse(text). An
  // empty text, or one whose part before the last '-' is empty, throws
  // "err_empty_version" with codes (1, 1, 1, 3).
  explicit Version(const std::string& text);
  Version(const Version& other) = default;
  Version& operator=(const Version& other) = default;

  // The virtual operations, in this order. Each comparison returns a negative
  // number, 0 or a positive number for lower, equal, greater.
  virtual ~Version();
  // Absent epochs are equal; an absent epoch is lower than any present one
  // (0 included); two present epochs compare as unsigned numbers.
  virtual int compareEpoch(const Version& other) const;
  // compareStrings (through the virtual call) of the two version parts.
  virtual int compareVersion(const Version& other) const;
  // compareStrings (through the virtual call) of the two releases; an empty
  // release is lower than any other.
  virtual int compareRelease(const Version& other) const;
  // The first non-zero of compareEpoch, compareVersion, compareRelease.
  virtual int compare(const Version& other) const;
  // The RPM segment comparison of two NUL-terminated texts. Only ASCII
  // letters and digits form segments; every other byte ('~' and '^'
  // included) only separates them. Returns -1, 0 or 1 and allocates nothing.
  virtual int compareStrings(const char* a, const char* b) const;

  // Parses a text into the fields:
  //  - the part after the last '-' becomes the release; without a '-' the
  //    release is left as it is; an empty release (the text ends with '-')
  //    keeps the former release and makes the result -1;
  //  - when the rest has a ':', the bytes before the first one are read as
  //    strtol reads a decimal number; a value that fits a signed 32-bit int
  //    becomes the epoch (present) and the version is what follows the ':'.
  //    A value out of that range leaves the epoch as it is and the version
  //    is the whole rest, ':' included;
  //  - without a ':' the version is the whole rest and the epoch is left as
  //    it is.
  // Returns 0, or -1 as said. A null or empty text, or an empty part before
  // the last '-', throws as the constructor does and changes nothing.
  int parse(const char* text);

  // A null or empty text returns -1 and changes nothing; else the release
  // becomes the text and the result is 0.
  int setRelease(const char* text);

  // "<epoch>:" when the epoch is present, then the version part, or
  // "no_versioning_data" when the version part is empty.
  std::string getVersion() const;
  // getVersion(), then "-" and the release when the release is not empty.
  std::string getFullVersion() const;

  // The fields as they are.
  std::uint32_t getEpoch() const { return epoch_; }
  bool hasEpoch() const { return has_epoch_; }
  // The bare version part: no epoch, no release, "" when empty.
  const std::string& getVersionPart() const { return version_; }
  // The release, "" when there is none.
  const std::string& getRelease() const { return release_; }

  // Package readers that take the epoch from a separate field set it here.
  // setEpoch marks the epoch present; setHasEpoch changes only the flag.
  void setEpoch(std::uint32_t epoch) {
    epoch_ = epoch;
    has_epoch_ = true;
  }
  void setHasEpoch(bool present) { has_epoch_ = present; }

  // compare() of the left operand against 0.
  bool operator==(const Version& other) const { return compare(other) == 0; }
  bool operator<(const Version& other) const { return compare(other) < 0; }
  bool operator>(const Version& other) const { return compare(other) > 0; }

 private:
  std::uint32_t epoch_ = 0;
  bool has_epoch_ = false;
  std::string version_;
  std::string release_;
};

// The order of ordered containers keyed by versions: a pair that the RPM
// rules rank consistently both ways (a < b and b > a) keeps that order; a pair
// they rank inconsistently (lower both ways, or equal one way only) is
// ordered by the texts of getFullVersion(); versions equal both ways are one
// key.
struct VersionKeyLess {
  bool operator()(const Version& a, const Version& b) const;
};

// Writes getFullVersion().
std::ostream& operator<<(std::ostream& out, const Version& version);
// A Version in a log line: the same text as the stream form.
void log_print(LogStream& log, const Version& version);

#endif
