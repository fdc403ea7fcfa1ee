#ifndef ZIRADIZI_PACKAGES_SYSTEM_PACKAGE_LOOKUP_H
#define ZIRADIZI_PACKAGES_SYSTEM_PACKAGE_LOOKUP_H

// `SystemPackageLookup`: the questions about installed packages that the
// product catalogue asks. The `Repository` answers them; the catalogue's
// tests answer them with a fake, so that the catalogue does not depend on a
// whole repository.

#include <string>

class Package;

class SystemPackageLookup {
 public:
  virtual ~SystemPackageLookup() = default;

  // The installed system package (type 's') of that name, the newest by
  // version when several are installed; null when none is. The name must
  // come from the intern pool (packages/intern.h): names are compared by
  // pointer.
  virtual const Package* findSystemPackage(const char* internedName) const = 0;

  // The installed version of one package as the system's package tool
  // reports it when asked directly; "" when it is not installed or when no
  // installed-package source can be asked.
  virtual std::string getPkgVersionFromSystemDirectly(const std::string& name) const = 0;

 protected:
  SystemPackageLookup() = default;
  SystemPackageLookup(const SystemPackageLookup&) = default;
  SystemPackageLookup& operator=(const SystemPackageLookup&) = default;
};

#endif
