#ifndef ZIRADIZI_SOURCES_SOURCE_SYS_H
#define ZIRADIZI_SOURCES_SOURCE_SYS_H

// The sources of installed packages: system packages of FreeBSD (SourceSysPkg),
// of dpkg (SourceSysDeb) and of rpm (SourceSysRPM), each created over the
// `Repository` and registering itself in it; and the installed standard
// products (SourceSysStd).
//
// This build cannot read installed packages: creating one of these sources
// fails with "<class> is not available in this build.".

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
  // The installed control panel's version text, "" when the panel is not
  // installed; an unreadable version file is an `error`.
  static std::string getTarvoVersion();
};

#endif
