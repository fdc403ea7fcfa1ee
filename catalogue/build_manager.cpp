/*
 * Answers queries on the catalogue, changes its selection and prunes it, by linear scans over the
 * shared list of releases. checkReleasesActuality has to run before the queries on installed
 * releases and before removeNotActualReleases, which read the state it computes. Selection lives
 * in the releases themselves, so whoever shares a release sees the change.
 */
#include "catalogue/build_manager.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/to_remove.h"
#include "core/error.h"
#include "core/opsys.h"
#include "core/version.h"
#include "log/log.h"

namespace {

// Dereferences the product unchecked, so each release in the list must hold one.
bool ofProduct(const Release& release, const std::string& productId) {
  return release.prod()->id == productId;
}

}  // namespace

BuildManager::Visitor::~Visitor() = default;

BuildManager::BuildManager(ReleaseList releaseList, AddonList addonList)
    : releases(std::move(releaseList)), addons(std::move(addonList)) {}

BuildManager::~BuildManager() = default;

void BuildManager::accept(Visitor& visitor) const {
  // Indexes, not iterators: the lists are read as they stand at each step.
  for (std::size_t r = 0; r < releases.size(); ++r) {
    // This copy of the pointer keeps the release alive until leaveRelease returns.
    const boost::shared_ptr<Release> release = releases[r];
    visitor.visitRelease(release);
    for (std::size_t b = 0; b < release->builds.size(); ++b) visitor.visitBuild(*release->builds[b]);
    visitor.leaveRelease(release);
  }
  for (std::size_t a = 0; a < addons.size(); ++a) visitor.visitAddon(*addons[a]);
}

boost::shared_ptr<Product> BuildManager::getProduct(const std::string& productId) const {
  for (const auto& release : releases) {
    if (ofProduct(*release, productId)) return release->prod();
  }
  return boost::shared_ptr<Product>();
}

boost::shared_ptr<Release> BuildManager::getRelease(const std::string& releaseId) const {
  for (const auto& release : releases) {
    if (release->id == releaseId) return release;
  }
  return boost::shared_ptr<Release>();
}

std::string BuildManager::getInstalledVersion(const std::string& productId) const {
  for (const auto& release : releases) {
    if (!ofProduct(*release, productId)) continue;
    // An actual release without an installed version does not end the search; a later release of
    // the product may still supply one.
    if (release->isActual() && !release->installed_version.empty()) return release->installed_version;
  }
  return std::string();
}

std::string BuildManager::getInstalledReleaseId(const std::string& productId) const {
  for (const auto& release : releases) {
    if (ofProduct(*release, productId) && release->isInstalled()) return release->id;
  }
  return std::string();
}

std::string BuildManager::getInstalledReleaseVersion(const std::string& productId) const {
  // With nothing installed the id looked up is "", which normally matches no release and leads to
  // the empty result.
  const boost::shared_ptr<Release> release = getRelease(getInstalledReleaseId(productId));
  if (!release) return std::string();
  return release->version.getVersionPart();
}

std::string BuildManager::getLatestReleaseId(const std::string& productId) const {
  Version best("0");
  std::string result;
  for (const auto& release : releases) {
    if (!ofProduct(*release, productId)) continue;
    // The strict comparison keeps the earlier of two equal versions: for 7.5, 8.0, 8.0 the second
    // release is returned. A best whose version part is empty is replaced without comparing.
    if (best.getVersionPart().empty() || release->version > best) {
      result = release->id;
      best = release->version;
    }
  }
  return result;
}

bool BuildManager::isProductSelected(const std::string& productId) const {
  for (const auto& release : releases) {
    if (ofProduct(*release, productId) && release->selected) return true;
  }
  return false;
}

std::vector<std::string> BuildManager::getSelectedReleaseIds() const {
  std::vector<std::string> ids;
  for (const auto& release : releases) {
    if (release->selected) ids.push_back(release->id);
  }
  return ids;
}

void BuildManager::selectRelease(const std::string& productId, const std::string& releaseId) {
  bool considered = false;
  bool matched = false;
  for (const auto& release : releases) {
    if (!productId.empty() && !ofProduct(*release, productId)) continue;
    considered = true;
    // Writes true or false to each considered release, so the old selection is cleared in the same
    // pass. With an empty product id, releases of different products that share the id all become
    // selected.
    release->selected = release->id == releaseId;
    if (release->selected) matched = true;
  }
  // For an empty product id this happens only when the catalogue has no releases.
  if (!considered) throw error(2, 1, 1, 2) << "There is no product with ID " << productId;
  if (!matched) {
    throw error(2, 1, 1, 2) << "There is no release with ID " << releaseId << " in " << productId;
  }
}

// Unlike selectRelease, an unknown product id is no error here and changes nothing.
void BuildManager::unselectProduct(const std::string& productId) {
  for (const auto& release : releases) {
    if (ofProduct(*release, productId)) release->selected = false;
  }
}

void BuildManager::unselectAll() {
  for (const auto& release : releases) release->selected = false;
}

void BuildManager::removeRelease(const boost::weak_ptr<Release>& release) {
  for (auto it = releases.begin(); it != releases.end(); ++it) {
    // Throws boost::bad_weak_ptr for an expired pointer.
    const boost::shared_ptr<Release> target(release);
    if (target == *it) {
      // Erasing invalidates the iterator, so the loop must be left at once.
      releases.erase(it);
      return;
    }
  }
}

void BuildManager::checkReleasesActuality(const SystemPackageLookup* lookup) {
  checkReleasesActuality(lookup, Opsys(), std::string());
}

void BuildManager::checkReleasesActuality(const SystemPackageLookup* lookup, const Opsys& os,
                                          const std::string& versionRoot) {
  for (const auto& release : releases) release->checkActuality(lookup, os, versionRoot);
}

void BuildManager::removeNotActualReleases() {
  LogStream(3) << "DEBUG: Removing not actual releases..." << std::endl;

  // Filtering into a separate list leaves the catalogue untouched if isActual throws halfway; the
  // swap comes only after every release has answered.
  ReleaseList actual;
  std::copy_if(releases.begin(), releases.end(), std::back_inserter(actual),
               [](const boost::shared_ptr<Release>& release) { return release->isActual(); });
  releases.swap(actual);

  // The walk starts after the first swap, so releases that are not actual take no part in the
  // conflict check. It also finishes before any release is judged, so the verdict on a release can
  // depend on one that follows it.
  to_remove conflicts(*this);
  accept(conflicts);
  ReleaseList kept;
  // The visitor now serves as the predicate, where true means keep. The algorithm takes it by
  // value, so what it gathered must survive copying.
  std::copy_if(releases.begin(), releases.end(), std::back_inserter(kept), conflicts);
  releases.swap(kept);

  LogStream(3) << "DEBUG: Removing not actual releases: done" << std::endl;
}
