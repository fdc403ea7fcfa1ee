#ifndef ZIRADIZI_INSTALLERS_INSTALL_STD_H
#define ZIRADIZI_INSTALLERS_INSTALL_STD_H

// `InstallStd`: the installer of shell-script packages.
// This build cannot install them: creating one fails with "InstallStd is not
// available in this build.".

#include "installers/installer.h"

class InstallStd : public Installer {
 public:
  InstallStd(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator);

  const cpkgs_t& resolveAll() override;
};

#endif
