#ifndef ZIRADIZI_INSTALLERS_INSTALL_RPM_H
#define ZIRADIZI_INSTALLERS_INSTALL_RPM_H

// `InstallRPM`: the installer of RPM packages, resolved by the program itself.
// It resolves the package set of the selection (the repository read in
// full, the selection's packages, the resolver over them); the install run
// is the base's (rpm command lines, or a librpm transaction for a group that
// also removes packages). checkPackageSet fails with "Package installation
// is not available in this build." for now.

#include "installers/installer.h"

class InstallRPM : public Installer {
 public:
  InstallRPM(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator);

  const cpkgs_t& resolveAll() override;
};

#endif
