#include "installers/install_rpm.h"

#include "common/not_available.h"

InstallRPM::InstallRPM(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator)
    : Installer(repository, componentManager, configurator) {
  not_available("InstallRPM");
}

const cpkgs_t& InstallRPM::resolveAll() { not_available("InstallRPM::resolveAll"); }
