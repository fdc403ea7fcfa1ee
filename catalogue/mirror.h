#ifndef ZIRADIZI_CATALOGUE_MIRROR_H
#define ZIRADIZI_CATALOGUE_MIRROR_H

// `Mirror`: a catalogue walk that collects the builds to mirror, given as
// pairs (release id, OS name); doMirror writes them under the target
// directory.
//
// This build cannot mirror: creating a Mirror fails with "Mirror is not
// available in this build.".

#include <string>
#include <utility>
#include <vector>

#include "catalogue/build_manager.h"

class Mirror : public BuildManager::Visitor {
 public:
  Mirror(const FileFetcher& fetcher,
         const std::vector<std::pair<std::string, std::string> >& builds);
  ~Mirror() override;

  void visitRelease(boost::shared_ptr<Release> release) override;
  void visitAddon(Addon& addon) override;
  void visitBuild(Build& build) override;

  // Writes the collected builds into the target directory.
  void doMirror();
};

#endif
