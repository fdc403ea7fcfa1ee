#ifndef ZIRADIZI_INSTALLERS_INSTALL_STD_H
#define ZIRADIZI_INSTALLERS_INSTALL_STD_H

// `InstallStd`: the installer of shell-script packages.
// It resolves the package set of the selection (the repository read in
// full, the selection's packages, the resolver over them). This build
// cannot install the set: checkPackageSet and install fail with "Package
// installation is not available in this build.".

#include <string>
#include <vector>

#include "installers/installer.h"

class InstallStd : public Installer {
 public:
  InstallStd(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator);

  const cpkgs_t& resolveAll() override;
  void checkPackageSet(const std::vector<std::string>& holdPatterns) override;
  void install(bool systemOnly) override;
};

#endif
