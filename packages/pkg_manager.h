#ifndef ZIRADIZI_PACKAGES_PKG_MANAGER_H
#define ZIRADIZI_PACKAGES_PKG_MANAGER_H

// `PkgManager`: the dependency resolver. Only its restart exception and its
// process-wide set of preferred package names are part of this build.

#include <set>
#include <string>

class PkgManager {
 public:
  // The names of the packages the resolver prefers among equal candidates.
  // The build loader fills it from the "preferred_packages" sections of the
  // build descriptions it loads; empty at program start, never cleared.
  static std::set<std::string> preferredPackages;

  // Thrown to restart a resolver pass. It is not an `error`: when one
  // reaches main, main reports it as unexpected.
  class unhappy {};
};

#endif
