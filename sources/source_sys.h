#ifndef ZIRADIZI_SOURCES_SOURCE_SYS_H
#define ZIRADIZI_SOURCES_SOURCE_SYS_H

// The sources of installed packages: system packages of FreeBSD (SourceSysPkg),
// of dpkg (SourceSysDeb) and of rpm (SourceSysRPM), each created over the
// `Repository` and registering itself in it; and the installed standard
// products (SourceSysStd).
//
// This build cannot read installed packages yet: a system source is created
// but registers nothing and reads nothing, and the repository's first read
// of package information fails. The static version readers of SourceSysStd
// are real (sources/source_sys_std.cpp).

#include <string>

#include "sources/source.h"

class Repository;

class SourceSysPkg : public Source {
 public:
  explicit SourceSysPkg(Repository* repository);
};

class SourceSysDeb : public Source {
 public:
  explicit SourceSysDeb(Repository* repository);
};

class SourceSysRPM : public Source {
 public:
  explicit SourceSysRPM(Repository* repository);
};

class SourceSysStd : public Source {
 public:
  // The version files of the standard products, read at their fixed paths
  // (see sources/source_sys_std.h for the forms that take a root directory).
  //
  // The installed control panel's version as "<version>-<build>", "" when
  // the panel is not installed; a version file with fewer than four values on
  // its first line raises "err_bad_prodverfile" (4, 1, 1, 3).
  static std::string getTarvoVersion();
  // The installed site builder's version, "" when it is not installed.
  static std::string getPagecrafterVersion();
  // The installed version of a standard product without its build part, ""
  // when it is not installed (arguments: product id, OS name).
  static std::string getStdProductVersion(const std::string& productId,
                                          const std::string& osName);
};

#endif
