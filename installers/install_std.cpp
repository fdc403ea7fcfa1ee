#include "installers/install_std.h"

#include "common/not_available.h"

InstallStd::InstallStd(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator)
    : Installer(repository, componentManager, configurator) {}

const cpkgs_t& InstallStd::resolveAll() { return resolveSelection(); }

void InstallStd::checkPackageSet(const std::vector<std::string>& /*holdPatterns*/) {
  not_available("Package installation");
}

void InstallStd::install(bool /*systemOnly*/) { not_available("Package installation"); }
