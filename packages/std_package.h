#ifndef ZIRADIZI_PACKAGES_STD_PACKAGE_H
#define ZIRADIZI_PACKAGES_STD_PACKAGE_H

// `StdPackage`: a shell-script package (.sh) whose name, version, build
// number and architecture are written in its file name. Reading them
// (readInfo) is not part of this build yet.

#include <string>

#include "packages/package.h"

class StdPackage : public Package {
 public:
  StdPackage(const std::string& name, const std::string& versionText);
  ~StdPackage() override;

  void readInfo() override;
};

#endif
