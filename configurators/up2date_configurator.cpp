/*
 * Turns down every operation of this configurator by passing that operation's own name to
 * not_available, beginning with the constructor, so callers get no object to use.
 */
#include "configurators/up2date_configurator.h"

#include "common/not_available.h"

Up2dateConfigurator::Up2dateConfigurator(const std::string& /*source*/,
                                         SourceManager* /*sourceManager*/,
                                         Repository* /*repository*/) {
  not_available("Up2dateConfigurator");
}

void Up2dateConfigurator::reconfigure() { not_available("Up2dateConfigurator::reconfigure"); }

Installer* Up2dateConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  // No return follows, so this call must not come back: flowing off the end of a pointer-returning
  // function is undefined behaviour.
  not_available("Up2dateConfigurator::createInstaller");
}

Package* Up2dateConfigurator::findPackage(const std::string& /*name*/) {
  not_available("Up2dateConfigurator::findPackage");
}

void Up2dateConfigurator::doConfigureSystem() {
  not_available("Up2dateConfigurator::doConfigureSystem");
}

void Up2dateConfigurator::doRestoreSystem() {
  not_available("Up2dateConfigurator::doRestoreSystem");
}
