/*
 * Answers each call on this configurator with not_available and the name of the member called, so
 * the error tells which operation was asked for.
 */
#include "configurators/yum_configurator.h"

#include "common/not_available.h"

YumConfigurator::YumConfigurator(const std::string& /*source*/, SourceManager* /*sourceManager*/,
                                 Repository* /*repository*/) {
  // Because the failure leaves the constructor, ~YumConfigurator does not run; only the base part,
  // already built, is destroyed.
  not_available("YumConfigurator");
}

void YumConfigurator::reconfigure() { not_available("YumConfigurator::reconfigure"); }

Installer* YumConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("YumConfigurator::createInstaller");
}

void YumConfigurator::ensureYum() { not_available("YumConfigurator::ensureYum"); }

Package* YumConfigurator::findPackage(const std::string& /*name*/) {
  not_available("YumConfigurator::findPackage");
}

void YumConfigurator::doConfigureSystem() { not_available("YumConfigurator::doConfigureSystem"); }

void YumConfigurator::doRestoreSystem() { not_available("YumConfigurator::doRestoreSystem"); }
