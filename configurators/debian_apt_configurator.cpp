#include "configurators/debian_apt_configurator.h"

#include "common/not_available.h"

DebianAPTConfigurator::DebianAPTConfigurator(const std::string& /*source*/,
                                             ComponentManager* /*componentManager*/,
                                             SourceManager* /*sourceManager*/,
                                             Repository* /*repository*/) {
  not_available("DebianAPTConfigurator");
}

Installer* DebianAPTConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("DebianAPTConfigurator::createInstaller");
}

void DebianAPTConfigurator::doConfigureSystem() {
  not_available("DebianAPTConfigurator::doConfigureSystem");
}

void DebianAPTConfigurator::doRestoreSystem() {
  not_available("DebianAPTConfigurator::doRestoreSystem");
}
