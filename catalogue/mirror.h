#ifndef ZIRADIZI_CATALOGUE_MIRROR_H
#define ZIRADIZI_CATALOGUE_MIRROR_H

// `Mirror`: a catalogue walk that picks the builds to mirror, each requested
// as a pair (release id, build name), where the build name is the last path
// component of the build's description path; and, for the operating systems
// of the picked builds, the best build of every addon that suits their
// releases. doMirror then copies each picked build once, through the steps
// of catalogue/mirror_build.h, into the fetcher's target directory at the
// same relative paths as on the update source.
//
// Calling order: construct, BuildManager::accept, doMirror once, destroy.
// A request whose build its release lacks fails in that release's
// leaveRelease ("err_build_notfound"); requests for release ids the
// catalogue lacks fail at the first addon, or in doMirror when there is no
// addon ("err_rel_notfound"). Builds are mirrored in the order they were
// first picked: the release builds in walking order, then the addon builds.
//
// The Build pointers are not owned: the catalogue owns every build and
// outlives the Mirror.

#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build_manager.h"
#include "sources/file_fetcher.h"

class Mirror : public BuildManager::Visitor {
 public:
  // Copies the fetcher and the requests. `selfUpgradeEnabled` is false under
  // "--disable-self-upgrade"; the build descriptions are read with it.
  Mirror(const FileFetcher& fetcher, const std::vector<std::pair<std::string, std::string> >& builds,
         bool selfUpgradeEnabled = true);
  ~Mirror() override;

  void visitRelease(boost::shared_ptr<Release> release) override;
  void leaveRelease(boost::shared_ptr<Release> release) override;
  void visitAddon(Addon& addon) override;
  void visitBuild(Build& build) override;

  // Mirrors every picked build, each once. Every error of the fetcher and
  // of the build steps ends the run at once; files already fetched stay.
  void doMirror();

 private:
  // Logs the release ids of the requests left and throws "err_rel_notfound"
  // when there are any.
  void checkMissingReleases() const;

  FileFetcher fetcher_;
  bool selfUpgradeEnabled_;
  // Not matched yet, in the given order.
  std::vector<std::pair<std::string, std::string> > requests_;
  boost::shared_ptr<Release> currentRelease_;
  // The requested builds of each release, releases and builds in walking
  // order.
  std::vector<std::pair<boost::shared_ptr<Release>, std::vector<Build*> > > releasesToMirror_;
  // The addon builds chosen, each once, in the order chosen.
  std::vector<Build*> addonsToMirror_;
};

#endif
