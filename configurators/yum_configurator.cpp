#include "configurators/yum_configurator.h"

#include "common/not_available.h"

YumConfigurator::YumConfigurator(const std::string& /*source*/, SourceManager* /*sourceManager*/,
                                 Repository* /*repository*/) {
  not_available("YumConfigurator");
}

Installer* YumConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("YumConfigurator::createInstaller");
}

void YumConfigurator::ensureYum() { not_available("YumConfigurator::ensureYum"); }

void YumConfigurator::doConfigureSystem() { not_available("YumConfigurator::doConfigureSystem"); }

void YumConfigurator::doRestoreSystem() { not_available("YumConfigurator::doRestoreSystem"); }
