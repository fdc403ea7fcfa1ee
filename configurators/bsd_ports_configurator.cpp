#include "configurators/bsd_ports_configurator.h"

#include "common/not_available.h"

BSDPortsConfigurator::BSDPortsConfigurator(Repository* /*repository*/,
                                           ComponentManager* /*componentManager*/,
                                           const PortsConfiguration& /*ports*/,
                                           SourceManager* /*sourceManager*/,
                                           const FileFetcher& /*fetcher*/) {
  not_available("BSDPortsConfigurator");
}

void BSDPortsConfigurator::reconfigure() { not_available("BSDPortsConfigurator::reconfigure"); }

Installer* BSDPortsConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("BSDPortsConfigurator::createInstaller");
}

Package* BSDPortsConfigurator::findPackage(const std::string& /*name*/) {
  not_available("BSDPortsConfigurator::findPackage");
}

void BSDPortsConfigurator::doConfigureSystem() {
  not_available("BSDPortsConfigurator::doConfigureSystem");
}

void BSDPortsConfigurator::doRestoreSystem() {
  not_available("BSDPortsConfigurator::doRestoreSystem");
}
