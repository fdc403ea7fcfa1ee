/*
 * Refuses every operation of the FreeBSD ports configurator: each function passes its own
 * qualified name to not_available and does nothing else. The constructor refuses as well, so
 * ordinary construction never yields an object on which the other members could be called.
 * Functions with a result have no return statement and so depend on not_available never coming
 * back. Parameter names are commented out because nothing reads the arguments.
 */
#include "configurators/bsd_ports_configurator.h"

#include "common/not_available.h"

// The four members are set before the body runs, so they are already initialised when the refusal
// comes. If the body leaves by an exception, C++ destroys the members and the base but does not
// run this class's own destructor.
BSDPortsConfigurator::BSDPortsConfigurator(Repository* repository,
                                           ComponentManager* componentManager,
                                           const PortsConfiguration& /*ports*/,
                                           SourceManager* sourceManager,
                                           const FileFetcher& fetcher, AskFunction /*ask*/)
    : repository_(repository),
      component_manager_(componentManager),
      source_manager_(sourceManager),
      fetcher_(fetcher) {
  // The bare class name is passed here, while the methods pass "Class::method", so the name tells
  // a failed creation from a failed call.
  not_available("BSDPortsConfigurator");
}

// The new settings are not stored, so a caller must not assume that an override took effect.
void BSDPortsConfigurator::overrideConfiguration(const PortsConfiguration& /*ports*/) {
  not_available("BSDPortsConfigurator::overrideConfiguration");
}

void BSDPortsConfigurator::reconfigure() { not_available("BSDPortsConfigurator::reconfigure"); }

// Fails instead of returning null, so the refusal cannot be read as a configurator that simply has
// no installer to offer.
Installer* BSDPortsConfigurator::createInstaller(ComponentManager* /*componentManager*/) {
  not_available("BSDPortsConfigurator::createInstaller");
}

// Gives no null result either; a caller that only tests the pointer does not handle this case.
Package* BSDPortsConfigurator::findPackage(const std::string& /*name*/) {
  not_available("BSDPortsConfigurator::findPackage");
}

// A normal return would tell the caller that the system had been configured, so the refusal has to
// be a failure and not an empty body.
void BSDPortsConfigurator::doConfigureSystem() {
  not_available("BSDPortsConfigurator::doConfigureSystem");
}

void BSDPortsConfigurator::doPrepareSystem() {
  not_available("BSDPortsConfigurator::doPrepareSystem");
}

// Code that restores during cleanup has to expect a failure from here, above all in a destructor,
// where an escaping exception would end the program.
void BSDPortsConfigurator::doRestoreSystem() {
  not_available("BSDPortsConfigurator::doRestoreSystem");
}

void BSDPortsConfigurator::configureSteps() { not_available("BSDPortsConfigurator::configureSteps"); }

// The const qualifier costs nothing here, as the refusal reads no member.
Package* BSDPortsConfigurator::installedPackage(const std::string& /*name*/) const {
  not_available("BSDPortsConfigurator::installedPackage");
}

void BSDPortsConfigurator::restore_make_conf() {
  not_available("BSDPortsConfigurator::restore_make_conf");
}

void BSDPortsConfigurator::tuneMakeConf() { not_available("BSDPortsConfigurator::tuneMakeConf"); }

// ---- The ports tree

std::string BSDPortsConfigurator::getMakeVar(const std::string& /*directory*/,
                                             const std::string& /*variable*/) {
  not_available("BSDPortsConfigurator::getMakeVar");
}
std::string BSDPortsConfigurator::getPortsDir() { not_available("BSDPortsConfigurator::getPortsDir"); }
// Neither true nor false is reported; the caller's branch on the result is never reached.
bool BSDPortsConfigurator::hasPortsMakefile() const {
  not_available("BSDPortsConfigurator::hasPortsMakefile");
}
std::string BSDPortsConfigurator::getExtractedPortsDate() const {
  not_available("BSDPortsConfigurator::getExtractedPortsDate");
}
// The argument is a non-const reference, yet the caller's string keeps the value it had before the
// call.
void BSDPortsConfigurator::appendDistSubdir(std::string& /*sites*/) {
  not_available("BSDPortsConfigurator::appendDistSubdir");
}
void BSDPortsConfigurator::touchLastRunMarker(const std::string& /*name*/) {
  not_available("BSDPortsConfigurator::touchLastRunMarker");
}
// No marker is looked up, so neither a missing nor an old one is ever reported as expired.
bool BSDPortsConfigurator::lastRunMarkerExpired(const std::string& /*name*/, long /*seconds*/) {
  not_available("BSDPortsConfigurator::lastRunMarkerExpired");
}
void BSDPortsConfigurator::deploySystemPorts(const std::string& /*archive*/) {
  not_available("BSDPortsConfigurator::deploySystemPorts");
}
// The second argument can carry a result back to the caller, but it is left as passed; cleanup
// code must not take it for a directory created here.
void BSDPortsConfigurator::extractPortsArchive(const std::string& /*archive*/,
                                               std::string& /*tmpdir*/) {
  not_available("BSDPortsConfigurator::extractPortsArchive");
}
void BSDPortsConfigurator::deployProductPorts() {
  not_available("BSDPortsConfigurator::deployProductPorts");
}
void BSDPortsConfigurator::cleanProductPorts() {
  not_available("BSDPortsConfigurator::cleanProductPorts");
}
void BSDPortsConfigurator::updateSystemPortsIndex() {
  not_available("BSDPortsConfigurator::updateSystemPortsIndex");
}
void BSDPortsConfigurator::reindexPorts() { not_available("BSDPortsConfigurator::reindexPorts"); }
void BSDPortsConfigurator::indexProductPorts() {
  not_available("BSDPortsConfigurator::indexProductPorts");
}
void BSDPortsConfigurator::updateBinaryIndex() {
  not_available("BSDPortsConfigurator::updateBinaryIndex");
}
std::string BSDPortsConfigurator::getIndexFileName() {
  not_available("BSDPortsConfigurator::getIndexFileName");
}
void BSDPortsConfigurator::removePkgdbFiles() {
  not_available("BSDPortsConfigurator::removePkgdbFiles");
}

// ---- Templates and generated files

std::string BSDPortsConfigurator::getTemplatePath(const std::string& /*relative*/) {
  not_available("BSDPortsConfigurator::getTemplatePath");
}
void BSDPortsConfigurator::writeSupfile() { not_available("BSDPortsConfigurator::writeSupfile"); }
void BSDPortsConfigurator::runCvsup() { not_available("BSDPortsConfigurator::runCvsup"); }
void BSDPortsConfigurator::installMakeConfTemplate() {
  not_available("BSDPortsConfigurator::installMakeConfTemplate");
}
void BSDPortsConfigurator::installTarvoInstallMk() {
  not_available("BSDPortsConfigurator::installTarvoInstallMk");
}
void BSDPortsConfigurator::preparePkgtoolsConf() {
  not_available("BSDPortsConfigurator::preparePkgtoolsConf");
}
// An empty list is not used to signal the refusal, so a loop over the result does not silently run
// zero times.
std::vector<std::string> BSDPortsConfigurator::readPkgtoolsPkgSites() {
  not_available("BSDPortsConfigurator::readPkgtoolsPkgSites");
}
// The text would be changed in place, and it stays unescaped when the call fails.
void BSDPortsConfigurator::escapeForSed(std::string& /*text*/) {
  not_available("BSDPortsConfigurator::escapeForSed");
}

// ---- Ports and packages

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
bool BSDPortsConfigurator::isPortupgradeInstalled() {
  not_available("BSDPortsConfigurator::isPortupgradeInstalled");
}
std::string BSDPortsConfigurator::getPortupgradePort() const {
  not_available("BSDPortsConfigurator::getPortupgradePort");
}
void BSDPortsConfigurator::checkPortupgradeVersion() {
  not_available("BSDPortsConfigurator::checkPortupgradeVersion");
}
// Nothing is added to or removed from the caller's options.
void BSDPortsConfigurator::readDefaultPortOptions(const std::string& /*directory*/,
                                                  options_t& /*options*/) {
  not_available("BSDPortsConfigurator::readDefaultPortOptions");
}
void BSDPortsConfigurator::setPortsOptions(const std::map<std::string, options_t>& /*ports*/) {
  not_available("BSDPortsConfigurator::setPortsOptions");
}
void BSDPortsConfigurator::runMakeTarget(const std::string& /*port*/,
                                         const std::string& /*target*/) {
  not_available("BSDPortsConfigurator::runMakeTarget");
}

namespace bsd_ports_testing {

// A free function outside the class, so it can be called without a configurator. The callable is
// taken by value and dropped, and no clock is replaced.
void setClock(std::function<std::time_t()> /*now*/) {
  not_available("bsd_ports_testing::setClock");
}

}  // namespace bsd_ports_testing
