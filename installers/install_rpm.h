#ifndef ZIRADIZI_INSTALLERS_INSTALL_RPM_H
#define ZIRADIZI_INSTALLERS_INSTALL_RPM_H

// `InstallRPM`: the installer of RPM packages, resolved by the program itself.
// This build cannot install them: creating one fails with "InstallRPM is not
// available in this build.".

#include "installers/installer.h"

class InstallRPM : public Installer {
 public:
  InstallRPM(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator);

  const cpkgs_t& resolveAll() override;
};

#endif
