#include "configurators/bsd_ports_configurator.h"

#include "common/not_available.h"

BSDPortsConfigurator::BSDPortsConfigurator(Repository* /*repository*/,
                                           ComponentManager* /*componentManager*/,
                                           const PortsConfiguration& /*ports*/,
                                           SourceManager* /*sourceManager*/,
                                           const FileFetcher& /*fetcher*/) {
  not_available("BSDPortsConfigurator");
}

Installer* BSDPortsConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("BSDPortsConfigurator::createInstaller");
}

void BSDPortsConfigurator::doConfigureSystem() {
  not_available("BSDPortsConfigurator::doConfigureSystem");
}

void BSDPortsConfigurator::doRestoreSystem() {
  not_available("BSDPortsConfigurator::doRestoreSystem");
}
