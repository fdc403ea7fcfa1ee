#ifndef ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_INSTALL_PKG_H
#define ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_INSTALL_PKG_H

// `InstallPkg`: the installer of FreeBSD, whose packages are ports. Created
// by `BSDPortsConfigurator::createInstaller`; it lives here, beside its
// configurator, because it calls the concrete configurator's port
// operations.
//
// resolveAll lists the bootstrapper and selected packages, hands the
// selected components' port options to the configurator, re-indexes the
// ports tree, loads the ports INDEX into the repository and lets the
// resolver look at the set (its errors are warnings only: the ports builds
// pull in their own dependencies). install builds each selected port
// itself, through the product's make target "lr-install" when the ports
// tree offers it ("lr-install-check" succeeds), else through portupgrade.
// Nothing is downloaded and no disk space is asked for.

#include <istream>
#include <string>
#include <vector>

#include "core/checked_pointer"
#include "installers/installer.h"

class BSDPortsConfigurator;
class Repository;
class SourceManager;

// Loads a ports INDEX (one port per line, 13 or more '|'-separated fields)
// into `repository`. `portsdir` is the ports directory (trailing '/'
// ignored). Skipped, each with a level-3 warning: short lines, lines whose
// field 2 does not lie below the ports directory, and lines whose field 1
// is no "name-version" (or holds a blank or a control byte). A name the
// repository does not hold yet becomes a new package, type 'b' under
// "lumrod/", else 'u'; the new packages are added only at the end. Then the
// newest package of each name met gets its self-provide and a requirement
// on the name of each entry of field 12 of the last line of that name
// (entries that name nothing are skipped with a warning too). The cancel
// check runs before each line; a cancel leaves the repository as it was.
void loadPortsIndex(std::istream& index, const std::string& portsdir, Repository& repository);

class InstallPkg : public Installer {
 public:
  // The two pointers are not owned. `configurator` must be a
  // `BSDPortsConfigurator` (any use of another is the internal error of
  // checked_pointer); `sourceManager` re-reads the installed packages after
  // each port.
  InstallPkg(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator, SourceManager* sourceManager,
             const RunSettings& settings);

  // Once (a second call with a list is the internal error of InstallPkg,
  // line 48). Resolver errors are only logged as warnings.
  const cpkgs_t& resolveAll() override;
  // No check: hold patterns and downgrades do not apply to ports. Given
  // hold patterns are named in a level-1 warning.
  void checkPackageSet(const std::vector<std::string>& holdPatterns) override;
  // Builds the selected ports (the resolver's additions are left to the
  // ports builds), with BATCH=yes. `systemOnly`: the product's own ports
  // are kept out of the builds and no prep or post action runs. A failing
  // port runs the "pkgs" "rollback" actions before its error passes on.
  void install(bool systemOnly) override;
  // Each package whose file name is a port origin, in order: "make
  // lr-install" in the port when makeInstallCheck succeeds, else
  // portupgrade. The first failure throws "err_port_inst" (5, 1, 3, 2); a
  // command that cannot run gets "err_port_inst_exec" on top (4, 1, 1, 2
  // where still 0), unless the run was cancelled.
  void installPackages(cpkgs_t& packages, bool systemOnly) override;

  // Loads the configurator's ports index into the repository; a missing
  // index adds nothing.
  void getPackagesFromIndex();
  // Whether the ports tree offers the product's make targets: "make
  // lr-install-check" in the port of the main component's first package.
  // "Main component is empty!" (codes 0) when it has no package.
  bool makeInstallCheck();

 private:
  checked_pointer<BSDPortsConfigurator> bsdConfigurator;
  checked_pointer<SourceManager> sourceManager;
};

#endif
