#include "installers/install_std.h"

#include "common/not_available.h"

InstallStd::InstallStd(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator)
    : Installer(repository, componentManager, configurator) {
  not_available("InstallStd");
}

const cpkgs_t& InstallStd::resolveAll() { not_available("InstallStd::resolveAll"); }
