#ifndef ZIRADIZI_PACKAGES_DEB_VERSION_H
#define ZIRADIZI_PACKAGES_DEB_VERSION_H

// `DebVersion`: the version of a Debian package. It is built exactly like a
// `Version` from a text ([epoch:]version[-release]) and ordered by the Debian
// Policy rules for the Version field instead of the RPM rules of its base:
// epoch, then upstream version, then Debian revision, the two texts compared
// with the tilde sorting below everything, the end of the text included.
//
// Only compare() is supported. The part comparisons of the base
// (compareEpoch, compareVersion, compareRelease, compareStrings) have no
// Debian meaning on their own and throw an internal error.
//
// A comparison always follows its left operand: a DebVersion on the left
// orders the other side's full text by the Debian rules, a plain Version on
// the left uses the RPM rules.

#include <string>

#include "core/version.h"

class DebVersion : public Version {
 public:
  // The answer of compare() when this version's text cannot be ordered (bad
  // syntax, or no information at all); the negation when only the other
  // side's cannot; 0 when neither can.
  static constexpr int kUncomparable = -255;

  explicit DebVersion(const std::string& text) : Version(text) {}
  ~DebVersion() override;

  // Each throws an error (3, 1, 1, 3) with the text of "err_no_debpartver".
  int compareEpoch(const Version& other) const override;
  int compareVersion(const Version& other) const override;
  int compareRelease(const Version& other) const override;

  // The Debian order of the two full texts (getFullVersion()): negative,
  // 0, positive for lower, equal, higher; only the sign carries meaning.
  // A text that does not parse writes "version a has bad syntax: <reason>"
  // (b for the other side), a blank one "version a is noninformative", on
  // standard error; such a text is lower than every good one and equal to
  // every other such text, so the order stays a strict weak ordering.
  int compare(const Version& other) const override;

  // Throws like compareEpoch.
  int compareStrings(const char* a, const char* b) const override;
};

#endif
