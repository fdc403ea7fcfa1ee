#ifndef ZIRADIZI_PACKAGES_RPM_PACKAGE_H
#define ZIRADIZI_PACKAGES_RPM_PACKAGE_H

// `RPMPackage`: a package whose file is an .rpm file. Reading the file
// through librpm (readInfo) is not part of this build yet.

#include <string>

#include "packages/package.h"

class RPMPackage : public Package {
 public:
  RPMPackage(const std::string& name, const std::string& versionText);
  ~RPMPackage() override;

  void readInfo() override;
};

#endif
