/*
 * Refuses every operation of the apt configurator through not_available, starting with the
 * constructor, so ordinary construction never completes. Functions with a result depend on that
 * call never coming back.
 */
#include "configurators/debian_apt_configurator.h"

#include "common/not_available.h"

// The arguments are neither stored nor read, so whatever the caller passes stays the caller's own
// concern.
DebianAPTConfigurator::DebianAPTConfigurator(const std::string& /*source*/,
                                             ComponentManager* /*componentManager*/,
                                             SourceManager* /*sourceManager*/,
                                             Repository* /*repository*/) {
  not_available("DebianAPTConfigurator");
}

void DebianAPTConfigurator::reconfigure() { not_available("DebianAPTConfigurator::reconfigure"); }

// Fails instead of returning null, which could pass for "no installer of its own".
Installer* DebianAPTConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("DebianAPTConfigurator::createInstaller");
}

Package* DebianAPTConfigurator::findPackage(const std::string& /*name*/) {
  not_available("DebianAPTConfigurator::findPackage");
}

void DebianAPTConfigurator::doConfigureSystem() {
  not_available("DebianAPTConfigurator::doConfigureSystem");
}

void DebianAPTConfigurator::doRestoreSystem() {
  not_available("DebianAPTConfigurator::doRestoreSystem");
}
