#ifndef ZIRADIZI_PACKAGES_DEB_PACKAGE_H
#define ZIRADIZI_PACKAGES_DEB_PACKAGE_H

// `DebPackage`: a package whose file is a Debian package archive (.deb). Its
// version is always a `DebVersion`. Reading the file fills only the name,
// the version and the architecture from the archive's control data (no
// dependencies), and the file's time, MD5 and size.

#include <string>

#include "packages/deb_version.h"
#include "packages/package.h"

class DebPackage : public Package {
 public:
  // Takes ownership of the version.
  DebPackage(const std::string& name, DebVersion* version);
  // Builds the DebVersion from the text (an empty text throws
  // "err_empty_version").
  DebPackage(const std::string& name, const std::string& versionText);
  ~DebPackage() override;

  // Runs "dpkg -I <file> control" (the file name shell-quoted) and reads its
  // output line by line, each trimmed of surrounding white space: "Package:
  // " sets the name, "Version: " a new DebVersion, "Architecture: " the
  // architecture; the last occurrence of a field wins, and without a
  // "Version: " line the package keeps the version it had. Then the file's
  // time, MD5 and size (readFileInfo).
  //
  // Every failure (dpkg missing or failing, no version at all, the file
  // information) is thrown as the inner error, its codes completed with
  // (4, 1, 1, 2) where they are 0, under the newest message "err_pkgread"
  // with the file name. When dpkg fails, that failure is the one reported.
  // The package keeps what was read before the failure.
  void readInfo() override;
};

#endif
