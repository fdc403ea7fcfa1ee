#include "catalogue/build_manager.h"

#include "common/not_available.h"

BuildManager::Visitor::~Visitor() = default;

BuildManager::BuildManager(const FileFetcher& /*fetcher*/, const std::string& /*catalogueFile*/) {
  not_available("BuildManager");
}

BuildManager::~BuildManager() = default;

void BuildManager::accept(Visitor& /*visitor*/) const { not_available("BuildManager::accept"); }

std::string BuildManager::getLatestReleaseId(const std::string& /*productId*/) const {
  not_available("BuildManager::getLatestReleaseId");
}

std::string BuildManager::getInstalledReleaseId(const std::string& /*productId*/) const {
  not_available("BuildManager::getInstalledReleaseId");
}

void BuildManager::selectRelease(const std::string& /*productId*/,
                                 const std::string& /*releaseId*/) {
  not_available("BuildManager::selectRelease");
}
