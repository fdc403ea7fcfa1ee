#include "installers/install_rpm.h"

#include "common/not_available.h"

InstallRPM::InstallRPM(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator)
    : Installer(repository, componentManager, configurator) {}

const cpkgs_t& InstallRPM::resolveAll() { return resolveSelection(); }

void InstallRPM::checkPackageSet(const std::vector<std::string>& /*holdPatterns*/) {
  not_available("Package installation");
}

void InstallRPM::install(bool /*systemOnly*/) { not_available("Package installation"); }
