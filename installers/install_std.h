#ifndef ZIRADIZI_INSTALLERS_INSTALL_STD_H
#define ZIRADIZI_INSTALLERS_INSTALL_STD_H

// `InstallStd`: the installer of shell-script packages.
// It resolves the package set of the selection (the repository read in
// full, the selection's packages, the resolver over them); the install run
// is the base's, which runs each script with "sh". checkPackageSet fails
// with "Package installation is not available in this build." for now.

#include "installers/installer.h"

class InstallStd : public Installer {
 public:
  InstallStd(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator);

  const cpkgs_t& resolveAll() override;
};

#endif
