#ifndef ZIRADIZI_PACKAGES_STD_PACKAGE_H
#define ZIRADIZI_PACKAGES_STD_PACKAGE_H

// `StdPackage`: a shell-script package (.sh) whose name, version, build
// number, operating system and architecture are written in its file name:
//   <directory>/<name>_v<version>_build<build>_os_<os>_<arch>.sh
// where <os> has at least two parts joined by "_" (CentOS_5, Debian_5.0).
// For the resolver it is an ordinary package whose one provide is itself.

#include <string>

#include "packages/package.h"

class StdPackage : public Package {
 public:
  StdPackage(const std::string& name, const std::string& versionText);
  ~StdPackage() override;

  // Logs "readInfo <file>" at level 1 and matches the file name against the
  // rule above (not anchored; the dot before "sh" matches any character;
  // POSIX leftmost-longest, so the OS part takes the longest text that still
  // leaves "_" and an architecture). Sets the name, the architecture and
  // the version "<version>-<build>" (replacing the factory's), adds the
  // provide "<name> = <full version>", then the file's time, MD5 and size
  // (readFileInfo). An OS part that ends in "_x86" before the architecture
  // "64" was a split of x86_64: the architecture is "x86_64".
  //
  // A file name that does not fit throws (1, 1, 1, 3)
  // "err_std_fn_not_match_re" with the file name.
  void readInfo() override;
};

#endif
