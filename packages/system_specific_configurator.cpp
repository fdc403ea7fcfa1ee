#include "packages/system_specific_configurator.h"

#include <exception>
#include <utility>

#include "core/error.h"
#include "log/log.h"
#include "messages/messages.h"

SystemSpecificConfigurator::~SystemSpecificConfigurator() = default;

void SystemSpecificConfigurator::configure() {
  if (configured_) throw internal_error("SystemSpecificConfigurator", 25);
  doConfigureSystem();
  configured_ = true;
}

void SystemSpecificConfigurator::prepare() {
  if (prepared_) throw internal_error("SystemSpecificConfigurator", 32);
  doPrepareSystem();
  prepared_ = true;
}

void SystemSpecificConfigurator::doPrepareSystem() {}

void SystemSpecificConfigurator::reconfigure() {
  // Forgotten before the tool changes: a reconfiguration that fails half way
  // leaves sources that no earlier answer knew.
  answers_.clear();
  doReconfigure();
}

void SystemSpecificConfigurator::restore() {
  if (!configured_) return;
  answers_.clear();
  doRestoreSystem();
}

Package* SystemSpecificConfigurator::getPackage(const std::string& name) {
  // The tool answers only once it points at the product sources.
  if (!configured_) throw error(3, 1, 1, 3) << Messages::getMessage("err_sysconf_init");
  // A lookup may run the system's package tool; the component layer asks
  // for the same key package again and again.
  auto known = answers_.find(name);
  if (known != answers_.end()) return known->second;
  std::unique_ptr<Package> found(findPackage(name));
  Package* answer = found.get();
  if (found != nullptr) packages_.push_back(std::move(found));
  answers_.emplace(name, answer);
  return answer;
}

void auto_configurator::DummyConfigurator::doReconfigure() {}

InstallerPtr auto_configurator::DummyConfigurator::createInstaller(
    ComponentManager* /*componentManager*/) {
  return {nullptr, nullptr};
}

Package* auto_configurator::DummyConfigurator::findPackage(const std::string& /*name*/) {
  return nullptr;
}

void auto_configurator::DummyConfigurator::doConfigureSystem() {}

void auto_configurator::DummyConfigurator::doRestoreSystem() {}

namespace {

const char kRestoreFailed[] = "Warning: restoring the package tool configuration failed: ";

// A restore failure must not replace the failure that may be ending the
// flow, nor stop the run's own end; but a tool left pointing at the product
// sources must not go unnoticed either.
void restoreSwallowing(SystemSpecificConfigurator* configurator) {
  try {
    configurator->restore();
  } catch (const error& e) {
    std::string text = e.getText();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    LogStream(1) << kRestoreFailed << text << std::endl;
  } catch (const std::exception& e) {
    LogStream(1) << kRestoreFailed << e.what() << std::endl;
  } catch (...) {
    LogStream(1) << kRestoreFailed << "unknown error" << std::endl;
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
  if (next == configurator_) return;
  delete configurator_;
  configurator_ = next;
}

void auto_configurator::restoreNow() {
  if (!restoreOnExit) return;
  restoreOnExit = false;
  restoreSwallowing(configurator_);
}

void auto_configurator::restoreAndDrop() {
  const bool restoreLater = restoreOnExit;
  restoreNow();
  reset(nullptr);
  restoreOnExit = restoreLater;
}
