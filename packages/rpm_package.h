#ifndef ZIRADIZI_PACKAGES_RPM_PACKAGE_H
#define ZIRADIZI_PACKAGES_RPM_PACKAGE_H

// `RPMPackage`: a package whose file is an .rpm file, read through librpm:
// name, version (with the epoch when the header has one), architecture,
// build time, requires, provides, conflicts, obsoletes, and one file provide
// per payload entry (a regular file with its digest, a symbolic link with its
// target, anything else with an empty text), so that the repository can
// resolve file requirements and find file conflicts.
//
// The yum-metadata source and the yum and zypper configurators also make
// RPMPackages from metadata (name and version text) without reading a file;
// such a package keeps what its creator set.

#include <string>

#include "packages/package.h"

// librpm's header handle (header.h), kept out of this interface.
struct headerToken_s;

class RPMPackage : public Package {
 public:
  // Package(name, versionText), then readRpmConfig; when that throws, the
  // package is not built and the error passes on.
  RPMPackage(const std::string& name, const std::string& versionText);
  ~RPMPackage() override;

  // Reads the .rpm file named by the file name (see the class comment),
  // then the file's modification time, MD5 and size (readFileInfo).
  // The header's digests and signatures are checked against the keys of
  // the rpm database; unsigned packages and packages signed with a key that
  // is not installed are read like verified ones. Failures:
  //   - the file cannot be opened, or librpm cannot read its header, or a
  //     digest or a signature whose key is installed does not hold: (4, 1,
  //     1, 2) "err_pkgread" with the file name, then ": " and the system's
  //     or librpm's error text;
  //   - a value the header must have is missing: (3, 1, 1, 2) "can't get
  //     header", or "can't get uint32 header" for a text at an index;
  //   - the digest and directory-index lists differ in length: the internal
  //     error of RPMPackage, line kDigestCountLine.
  // A failure after the name was read leaves the package partly filled.
  void readInfo() override;

  // Reads librpm's configuration (rpmReadConfigFiles) once per process.
  // On failure logs "rpmReadConfigFiles() failed." at level 1 and throws
  // (4, 1, 1, 2) "err_rpm_read_config"; the next call tries again.
  static void readRpmConfig();

  // The line of the internal error raised when a header's digest list and
  // directory-index list have different lengths.
  static constexpr int kDigestCountLine = 412;

 private:
  // The adders of the four dependency lists (addRequire, ...).
  typedef void (Package::*adder_t)(const char*);

  // Turns each (name, flags, version) entry of one dependency kind into the
  // text "name", or "name <op> version" with the operator made of '<', '>'
  // and '=' by the LESS, GREATER and EQUAL flag bits, and hands it to
  // `adder`.
  void readDependencies(headerToken_s* header, int namesTag, int versionsTag, int flagsTag, adder_t adder);
};

#endif
