#include "updates/micro_updates/micro_update_manager.h"

#include <atomic>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "common/not_available.h"
#include "core/log/log.h"

namespace {

// Set once at start-up, read by whichever thread installs.
std::atomic<bool> skipPatchesOption{false};

}  // namespace

MicroUpdateManager::MicroUpdateManager(FileFetcher* /*fetcher*/,
                                       ComponentManager* /*componentManager*/) {}

void MicroUpdateManager::setSkipPatches(bool skip) { skipPatchesOption = skip; }

bool MicroUpdateManager::skipPatches() { return skipPatchesOption; }

void MicroUpdateManager::parseBuildUrls(const boost::weak_ptr<Build>& build) {
  // The descriptions themselves are not read by this build; whether there
  // are any decides what installPatches may answer.
  const boost::shared_ptr<Build> alive = build.lock();
  if (alive && !alive->patches.empty()) patchesNamed_ = true;
}

void MicroUpdateManager::markComponentsWithMicroUpdates() const {
  // No patch is known, so no component has one.
}

void MicroUpdateManager::setForceReinstall() {
  // No patch is installed by this build, so nothing is applied again.
}

bool MicroUpdateManager::installPatches(Installer* /*installer*/, Repository* /*repository*/) {
  if (skipPatches()) {
    LogStream(1) << "Patch will not be installed since --skip-patch option was specified."
                 << std::endl;
    return false;
  }
  if (!patchesNamed_) {
    LogStream(1) << "Patch will not be installed since there are no patches available."
                 << std::endl;
    return false;
  }
  // Patches may be due: saying "none" would silently skip them.
  not_available("Micro-update installation");
}

void MicroUpdateManager::cleanInstalledMUDB(const BuildManager* /*catalogue*/) {
  log_not_available(2, "Micro-update bookkeeping");
}
