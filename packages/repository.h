#ifndef ZIRADIZI_PACKAGES_REPOSITORY_H
#define ZIRADIZI_PACKAGES_REPOSITORY_H

// `Repository`: every known package of every registered source, with the
// indexes that the resolver and the installers look packages up in. It
// answers the catalogue's questions about installed packages as a
// `SystemPackageLookup`.
//
// This build holds only the interface the driver and the catalogue call;
// the package indexes are not part of it yet. Creating a repository gives an
// empty one; reading package information and every lookup fail with
// "<operation> is not available in this build.".

#include <string>

#include "packages/system_package_lookup.h"

class Package;

class Repository : public SystemPackageLookup {
 public:
  // Creates the empty package repository.
  Repository();
  ~Repository() override;
  Repository(const Repository&) = delete;
  Repository& operator=(const Repository&) = delete;

  // Reads the brief package information of every registered source that has
  // not been read yet.
  void getBriefInfo();

  const Package* findSystemPackage(const char* internedName) const override;
  std::string getPkgVersionFromSystemDirectly(const std::string& name) const override;
};

#endif
