/*
 * Keeps the configure and restore lifecycle of a configurator and the holder that owns the active
 * one. The base class guards the two virtual steps with configured_, and auto_configurator calls
 * restore from its destructor before deleting the object. Replacing the held configurator skips
 * the restore, so a caller who needs it must ask for it first.
 */
#include "configurators/system_specific_configurator.h"

#include "common/error.h"

SystemSpecificConfigurator::~SystemSpecificConfigurator() = default;

void SystemSpecificConfigurator::configure() {
  if (configured_) throw internal_error("SystemSpecificConfigurator", 25);
  doConfigureSystem();
  // Set only after the step returns; if it throws, configure may be tried again and restore does
  // nothing.
  configured_ = true;
}

void SystemSpecificConfigurator::restore() {
  // The flag is not cleared, so a second restore runs the step again and configure stays refused.
  if (configured_) doRestoreSystem();
}

Installer* auto_configurator::DummyConfigurator::createInstaller(
    ComponentManager* /*componentManager*/) {
  return nullptr;
}

void auto_configurator::DummyConfigurator::doConfigureSystem() {}

void auto_configurator::DummyConfigurator::doRestoreSystem() {}

auto_configurator::auto_configurator(bool restoreOnExit)
    : restoreOnExit(restoreOnExit), configurator_(new DummyConfigurator) {}

auto_configurator::~auto_configurator() {
  if (configurator_ == nullptr) return;
  if (restoreOnExit) {
    try {
      configurator_->restore();
    } catch (...) {
      // A restore failure must not replace the failure that may be ending
      // the flow, nor leave the destructor.
    }
  }
  delete configurator_;
}

void auto_configurator::reset(SystemSpecificConfigurator* next) {
  if (next == nullptr) next = new DummyConfigurator;
  // Must come before the delete, or passing the held configurator again would leave a dangling
  // pointer.
  if (next == configurator_) return;
  delete configurator_;
  configurator_ = next;
}
