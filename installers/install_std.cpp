#include "installers/install_std.h"

InstallStd::InstallStd(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator)
    : Installer(repository, componentManager, configurator) {}

const cpkgs_t& InstallStd::resolveAll() { return resolveSelection(); }

