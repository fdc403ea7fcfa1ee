#ifndef ZIRADIZI_INSTALLERS_INSTALLER_H
#define ZIRADIZI_INSTALLERS_INSTALLER_H

// `Installer`: the abstract base of the package installers, one per package
// tool. The flows call, in this order: resolveAll, checkPackageSet,
// resolvedListHasKernel, install; the disk-space check reads the space the
// resolved list needs.
//
// The installation itself is not part of this build: checkPackageSet and
// install fail with "... is not available in this build.".

#include <string>
#include <vector>

#include "packages/package.h"

class ComponentManager;
class Repository;
class SystemSpecificConfigurator;

class Installer {
 public:
  // None of the three is owned.
  Installer(Repository* repository, ComponentManager* componentManager,
            SystemSpecificConfigurator* configurator);
  virtual ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // Resolves the package set of the selected components.
  virtual const cpkgs_t& resolveAll() = 0;
  // Checks the resolved set against the hold-package patterns; throws on a
  // violation.
  virtual void checkPackageSet(const std::vector<std::string>& holdPatterns);
  // Downloads, prepares and installs, running the components' actions;
  // `systemOnly`: only the system packages the products need.
  virtual void install(bool systemOnly);

  // True when the resolved list holds a kernel package that is not
  // installed yet.
  bool resolvedListHasKernel() const;
  // Disk space the resolved set needs, in kilobytes (0 before resolveAll).
  int getRequiredSpace() const { return requiredSpace; }
  const cpkgs_t& getResolvedList() const { return resolvedList; }

  // The "upgrade-system-packages" option, which every resolver of the
  // installers follows. Process-wide, false at start; the program driver
  // sets it from the options at start-up (the options sit above this
  // library).
  static void setUpgradeSystemPackages(bool upgrade);
  static bool upgradeSystemPackages();

 protected:
  // The resolution shared by the script-package and the RPM installer:
  // reads the repository in full, lists the packages of the selection into
  // resolvedList, and when there are any, resolves their dependencies with
  // the resolver and sets requiredSpace from the build and update packages'
  // sizes. Resolver errors pass unchanged.
  const cpkgs_t& resolveSelection();

  Repository* repository;
  ComponentManager* componentManager;
  SystemSpecificConfigurator* configurator;
  cpkgs_t resolvedList;
  int requiredSpace = 0;
};

#endif
