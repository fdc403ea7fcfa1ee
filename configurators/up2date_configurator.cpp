#include "configurators/up2date_configurator.h"

#include "common/not_available.h"

Up2dateConfigurator::Up2dateConfigurator(const std::string& /*source*/,
                                         SourceManager* /*sourceManager*/,
                                         Repository* /*repository*/) {
  not_available("Up2dateConfigurator");
}

Installer* Up2dateConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("Up2dateConfigurator::createInstaller");
}

void Up2dateConfigurator::doConfigureSystem() {
  not_available("Up2dateConfigurator::doConfigureSystem");
}

void Up2dateConfigurator::doRestoreSystem() {
  not_available("Up2dateConfigurator::doRestoreSystem");
}
