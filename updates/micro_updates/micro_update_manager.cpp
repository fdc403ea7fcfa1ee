#include "updates/micro_updates/micro_update_manager.h"

#include "common/not_available.h"

MicroUpdateManager::MicroUpdateManager(FileFetcher* /*fetcher*/,
                                       ComponentManager* /*componentManager*/) {}

void MicroUpdateManager::parseBuildUrls(const boost::weak_ptr<Build>& /*build*/) {
  // No patch description is read by this build.
}

void MicroUpdateManager::markComponentsWithMicroUpdates() const {
  // No patch is known, so no component has one.
}

void MicroUpdateManager::setForceReinstall() {
  // No patch is installed by this build, so nothing is applied again.
}

bool MicroUpdateManager::installPatches(Installer* /*installer*/, Repository* /*repository*/) {
  not_available("Micro-update installation");
}
