#include "installers/installer.h"

#include "common/not_available.h"

Installer::Installer(Repository* repository, ComponentManager* componentManager,
                     SystemSpecificConfigurator* configurator)
    : repository(repository), componentManager(componentManager), configurator(configurator) {}

Installer::~Installer() = default;

void Installer::checkPackageSet(const std::vector<std::string>& /*holdPatterns*/) {
  not_available("Installer::checkPackageSet");
}

void Installer::install(bool /*systemOnly*/) { not_available("Installer::install"); }

bool Installer::resolvedListHasKernel() const {
  not_available("Installer::resolvedListHasKernel");
}
