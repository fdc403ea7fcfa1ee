/*
 * Refuses construction and each later operation through not_available, whose argument names the
 * member; the arguments callers pass in are left unread.
 */
#include "configurators/zbagent_configurator.h"

#include "common/not_available.h"

ZBAgentConfigurator::ZBAgentConfigurator(Repository* /*repository*/,
                                         ComponentManager* /*componentManager*/,
                                         SourceManager* /*sourceManager*/) {
  not_available("ZBAgentConfigurator");
}

void ZBAgentConfigurator::reconfigure() { not_available("ZBAgentConfigurator::reconfigure"); }

Installer* ZBAgentConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("ZBAgentConfigurator::createInstaller");
}

// Raises the error instead of answering false, so it cannot serve as a probe for choosing another
// configurator; the choice has to be made before one is created.
bool ZBAgentConfigurator::isUsable() { not_available("ZBAgentConfigurator::isUsable"); }

Package* ZBAgentConfigurator::findPackage(const std::string& /*name*/) {
  not_available("ZBAgentConfigurator::findPackage");
}

void ZBAgentConfigurator::doConfigureSystem() {
  not_available("ZBAgentConfigurator::doConfigureSystem");
}

void ZBAgentConfigurator::doRestoreSystem() {
  not_available("ZBAgentConfigurator::doRestoreSystem");
}
