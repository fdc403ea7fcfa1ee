#ifndef ZIRADIZI_PACKAGES_DEB_PACKAGE_H
#define ZIRADIZI_PACKAGES_DEB_PACKAGE_H

// `DebPackage`: a package whose file is a Debian package archive (.deb). Its
// version is always a `DebVersion`. Reading the archive's control data
// (readInfo) is not part of this build yet.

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

  void readInfo() override;
};

#endif
