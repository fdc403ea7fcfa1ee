// Ports and packages of `BSDPortsConfigurator`: removing packages,
// installing utility ports, portupgrade, port options and make targets.

#include "common/not_available.h"
#include "configurators/bsd_ports_configurator.h"

// Refuses whatever the list holds; even an empty list does not count as a successful removal of
// nothing.
void BSDPortsConfigurator::removePackages(const std::vector<std::string>& /*names*/) {
  not_available("BSDPortsConfigurator::removePackages");
}
void BSDPortsConfigurator::installPort(const std::string& /*port*/) {
  not_available("BSDPortsConfigurator::installPort");
}
void BSDPortsConfigurator::reinstallPortsCommon() {
  not_available("BSDPortsConfigurator::reinstallPortsCommon");
}
void BSDPortsConfigurator::runUsePerl() { not_available("BSDPortsConfigurator::runUsePerl"); }
// The question gets no answer, so "not installed" must not be concluded from the failure.
bool BSDPortsConfigurator::isPortupgradeInstalled() {
  not_available("BSDPortsConfigurator::isPortupgradeInstalled");
}
// No default port name is offered in place of the refusal.
std::string BSDPortsConfigurator::getPortupgradePort() const {
  not_available("BSDPortsConfigurator::getPortupgradePort");
}
void BSDPortsConfigurator::checkPortupgradeVersion() {
  not_available("BSDPortsConfigurator::checkPortupgradeVersion");
}
// The options reference is left untouched, so entries the caller put there beforehand survive the
// failed call.
void BSDPortsConfigurator::readDefaultPortOptions(const std::string& /*directory*/,
                                                  options_t& /*options*/) {
  not_available("BSDPortsConfigurator::readDefaultPortOptions");
}
// Fails as a whole before looking at the map, so no port's options are applied in part.
void BSDPortsConfigurator::setPortsOptions(const std::map<std::string, options_t>& /*ports*/) {
  not_available("BSDPortsConfigurator::setPortsOptions");
}
// Neither argument is checked; an unknown target and a valid one fail in the same way.
void BSDPortsConfigurator::runMakeTarget(const std::string& /*port*/,
                                         const std::string& /*target*/) {
  not_available("BSDPortsConfigurator::runMakeTarget");
}
