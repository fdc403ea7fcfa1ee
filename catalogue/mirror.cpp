/*
 * Matches requested builds against the catalogue during a walk, then copies the matches and the
 * addon builds that go with them. visitRelease sets the release that visitBuild pairs with each
 * build name; a match moves from requests_ to releasesToMirror_, so whatever stays in requests_
 * was not found. leaveRelease and checkMissingReleases report those leftovers. visitAddon chooses
 * addon builds from the picked release builds, so the releases must be walked first. doMirror
 * works from the collected lists alone.
 */
#include "catalogue/mirror.h"

#include <algorithm>
#include <set>

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/mirror_build.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "core/opsys.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// The build name of a description path: the text after its last '/'.
std::string buildName(const std::string& config) {
  const std::string::size_type slash = config.rfind('/');
  return slash == std::string::npos ? config : config.substr(slash + 1);
}

}  // namespace

Mirror::Mirror(const FileFetcher& fetcher,
               const std::vector<std::pair<std::string, std::string> >& builds,
               bool selfUpgradeEnabled)
    : fetcher_(fetcher), selfUpgradeEnabled_(selfUpgradeEnabled), requests_(builds) {}

Mirror::~Mirror() = default;

void Mirror::visitRelease(boost::shared_ptr<Release> release) { currentRelease_ = release; }

void Mirror::visitBuild(Build& build) {
  const std::pair<std::string, std::string> key(currentRelease_->id, buildName(build.config));
  const auto request = std::find(requests_.begin(), requests_.end(), key);
  if (request == requests_.end()) return;
  // One build answers one request: a pair given twice leaves its second copy for another build of
  // that name, or for leaveRelease to report.
  requests_.erase(request);
  // A release gets its group at its first match. Looking only at the last group relies on the walk
  // finishing one release's builds before it starts the next release.
  if (releasesToMirror_.empty() || releasesToMirror_.back().first != currentRelease_) {
    releasesToMirror_.emplace_back(currentRelease_, std::vector<Build*>());
  }
  releasesToMirror_.back().second.push_back(&build);
}

void Mirror::leaveRelease(boost::shared_ptr<Release> release) {
  // Every missing build of the release is logged before the throw, not just the first.
  bool missing = false;
  for (const auto& request : requests_) {
    if (request.first != release->id) continue;
    LogStream(0) << "Unable to find build " << request.second << " in release " << request.first
                 << "\n";
    missing = true;
  }
  if (missing) throw error(2, 1, 1, 2) << Messages::getMessage("err_build_notfound");
}

void Mirror::checkMissingReleases() const {
  if (requests_.empty()) return;
  // The set prints an id once, in sorted order: requests for r2, r1 and r2 again give 'r1' 'r2'.
  std::set<std::string> ids;
  for (const auto& request : requests_) ids.insert(request.first);
  LogStream line(0);
  line << "Unable to find release with ID(s) ";
  for (const std::string& id : ids) line << " '" << id << "'";
  line << "\n";
  throw error(2, 1, 1, 2) << Messages::getMessage("err_rel_notfound");
}

void Mirror::visitAddon(Addon& addon) {
  LogStream(3) << "DEBUG: mirror: visit addon " << addon.id << "\n";
  checkMissingReleases();
  for (const auto& entry : releasesToMirror_) {
    if (!addon.applicableTo(*entry.first)) continue;
    LogStream(3) << "DEBUG: do mirror for " << addon.id << "\n";
    for (Build* build : entry.second) {
      const Opsys os(build->os_name, build->os_vendor, build->os_version, build->os_arch,
                     build->environment);
      LogStream(3) << "DEBUG: iterate " << *build << " (opsys " << os << ")\n";
      const boost::shared_ptr<Build> best = addon.builds.getBestBuild(os);
      if (!best) {
        LogStream(3) << "DEBUG: no build for " << os << " in " << addon.id << "\n";
        continue;
      }
      LogStream(3) << "DEBUG: build " << *best << " added to 'addons_to_mirror'\n";
      // Two release builds for one system can lead to the same addon build.
      if (std::find(addonsToMirror_.begin(), addonsToMirror_.end(), best.get()) ==
          addonsToMirror_.end()) {
        addonsToMirror_.push_back(best.get());
      }
    }
  }
}

void Mirror::doMirror() {
  // Without addons no visitAddon has checked the requests left.
  checkMissingReleases();
  std::vector<Build*> builds;
  const auto pick = [&builds](Build* build) {
    if (std::find(builds.begin(), builds.end(), build) == builds.end()) builds.push_back(build);
  };
  for (const auto& entry : releasesToMirror_) {
    for (Build* build : entry.second) pick(build);
  }
  for (Build* build : addonsToMirror_) pick(build);

  for (Build* build : builds) {
    MirrorBuildContext context(fetcher_, build->config, selfUpgradeEnabled_);
    // Patches go first: their paths start at the source root, and mirrorBuild moves the context's
    // fetcher down to the description's directory.
    for (const std::string& patches : build->patches) mirrorPatches(context, patches);
    mirrorBuild(context);
  }
}
