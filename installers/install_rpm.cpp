#include "installers/install_rpm.h"

InstallRPM::InstallRPM(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator)
    : Installer(repository, componentManager, configurator) {}

const cpkgs_t& InstallRPM::resolveAll() { return resolveSelection(); }

