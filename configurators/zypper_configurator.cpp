/*
 * Reports each operation of this configurator as unavailable under its qualified name; since the
 * constructor does so first, the other members are not reached through a finished object.
 */
#include "configurators/zypper_configurator.h"

#include "common/not_available.h"

ZypperConfigurator::ZypperConfigurator(const std::string& /*source*/,
                                       SourceManager* /*sourceManager*/,
                                       Repository* /*repository*/) {
  not_available("ZypperConfigurator");
}

void ZypperConfigurator::reconfigure() { not_available("ZypperConfigurator::reconfigure"); }

Installer* ZypperConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("ZypperConfigurator::createInstaller");
}

// Fails in the same way whether or not zypper is installed, as nothing on the system is looked at.
void ZypperConfigurator::checkZypper() { not_available("ZypperConfigurator::checkZypper"); }

Package* ZypperConfigurator::findPackage(const std::string& /*name*/) {
  not_available("ZypperConfigurator::findPackage");
}

void ZypperConfigurator::doConfigureSystem() {
  not_available("ZypperConfigurator::doConfigureSystem");
}

void ZypperConfigurator::doRestoreSystem() { not_available("ZypperConfigurator::doRestoreSystem"); }
