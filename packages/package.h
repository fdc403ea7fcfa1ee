#ifndef ZIRADIZI_PACKAGES_PACKAGE_H
#define ZIRADIZI_PACKAGES_PACKAGE_H

// `Package`: a package of any kind, owned by the `Repository`; `cpkgs_t`:
// the list of package pointers passed between components, resolver,
// installers and front ends (not owning). The package model itself is not
// part of this build yet.

#include <vector>

class Package;

typedef std::vector<const Package*> cpkgs_t;

#endif
