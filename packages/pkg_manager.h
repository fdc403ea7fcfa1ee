#ifndef ZIRADIZI_PACKAGES_PKG_MANAGER_H
#define ZIRADIZI_PACKAGES_PKG_MANAGER_H

// `PkgManager`: the dependency resolver. Only its restart exception is part
// of this build.

class PkgManager {
 public:
  // Thrown to restart a resolver pass. It is not an `error`: when one
  // reaches main, main reports it as unexpected.
  class unhappy {};
};

#endif
