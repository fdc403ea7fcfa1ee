#ifndef ZIRADIZI_SERVICES_PACKAGES_REPORTER_H
#define ZIRADIZI_SERVICES_PACKAGES_REPORTER_H

// PackagesReporter: what an installation would do to the system's packages
// ("--show-packages", and the text wizard's packages page): the packages it
// installs, those it upgrades (a namesake is installed, whatever the two
// versions) and the installed packages it removes because a listed package
// obsoletes them (unless a listed package has the same name). Dummy
// removers are not shown themselves.
//
// Text form: the entries sorted by action (install, upgrade, remove), then
// by name, numbered across the groups:
//     1. [I] <package>
//     2. [U] <package>
//     3. [R] <package>
// dummies get no line. A kernel among the installs or upgrades adds "Note:
// new kernel installation required"; a report without a numbered line ends
// with "packages_no_reqpackages".
//
// XML form: the status document with "packages" holding "system_packages",
// "kernel_packages" and "build_packages", each with its "package" elements
// and counters. The byte totals are 64-bit sums written in full.
//
// Neither the list nor the repository is owned or changed.

#include <ostream>

#include "core/checked_pointer"
#include "packages/package.h"
#include "services/reporter.h"

class Repository;

class PackagesReporter : public Reporter {
 public:
  // `repository`: not owned; null fails when printed.
  PackagesReporter(const cpkgs_t& packages, Repository* repository);
  ~PackagesReporter() override;

  std::ostream& put(std::ostream& out) const override;

 private:
  cpkgs_t packages_;
  checked_pointer<Repository> repository_;
};

#endif
