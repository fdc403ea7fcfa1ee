/*
 * Guards the set-up and restoring of a system-specific tool, and holds the configurator that does
 * it. The base class tracks in configured_ whether set-up succeeded: a second configure and an
 * early getPackage throw, while an early restore does nothing. auto_configurator owns its
 * configurator, puts a do-nothing one in place of null, and restores before deleting if
 * restoreOnExit is set.
 */
#include "configurators/base/system_specific_configurator.h"

#include "common/error.h"
#include "messages/messages.h"

SystemSpecificConfigurator::~SystemSpecificConfigurator() = default;

void SystemSpecificConfigurator::configure() {
  if (configured_) throw internal_error("SystemSpecificConfigurator", 25);
  doConfigureSystem();
  // Set only after the hook returns, so a configure that threw can be tried again.
  configured_ = true;
}

void SystemSpecificConfigurator::restore() {
  if (configured_) doRestoreSystem();
}

Package* SystemSpecificConfigurator::getPackage(const std::string& name) {
  // The tool answers only once it points at the product sources.
  if (!configured_) throw error(3, 1, 1, 3) << Messages::getMessage("err_sysconf_init");
  return findPackage(name);
}

void auto_configurator::DummyConfigurator::reconfigure() {}

Installer* auto_configurator::DummyConfigurator::createInstaller(
    ComponentManager* /*componentManager*/) {
  return nullptr;
}

Package* auto_configurator::DummyConfigurator::findPackage(const std::string& /*name*/) {
  return nullptr;
}

void auto_configurator::DummyConfigurator::doConfigureSystem() {}

void auto_configurator::DummyConfigurator::doRestoreSystem() {}

namespace {

void restoreSwallowing(SystemSpecificConfigurator* configurator) {
  try {
    configurator->restore();
  } catch (...) {
    // A restore failure must not replace the failure that may be ending
    // the flow, nor stop the run's own end.
  }
}

}  // namespace

auto_configurator::auto_configurator(bool restoreOnExit)
    : restoreOnExit(restoreOnExit), configurator_(new DummyConfigurator) {}

auto_configurator::~auto_configurator() {
  if (configurator_ == nullptr) return;
  if (restoreOnExit) restoreSwallowing(configurator_);
  delete configurator_;
}

void auto_configurator::reset(SystemSpecificConfigurator* next) {
  if (next == nullptr) next = new DummyConfigurator;
  // Without this test the held object would be deleted and then kept as a dangling pointer.
  if (next == configurator_) return;
  delete configurator_;
  configurator_ = next;
}

void auto_configurator::restoreNow() {
  if (!restoreOnExit) return;
  // Cleared first, so neither a second call nor the destructor restores again.
  restoreOnExit = false;
  restoreSwallowing(configurator_);
}
