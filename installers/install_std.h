#ifndef ZIRADIZI_INSTALLERS_INSTALL_STD_H
#define ZIRADIZI_INSTALLERS_INSTALL_STD_H

// `InstallStd`: the installer of shell-script packages.
// It resolves the package set of the selection (the repository read in
// full, the selection's packages, the resolver over them); the install run
// and the package-set checks are the base's; the run executes each script
// with "sh".

#include "installers/installer.h"

class InstallStd : public Installer {
 public:
  InstallStd(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator, const RunSettings& settings);

  const cpkgs_t& resolveAll() override;
};

#endif
