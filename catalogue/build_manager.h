#ifndef ZIRADIZI_CATALOGUE_BUILD_MANAGER_H
#define ZIRADIZI_CATALOGUE_BUILD_MANAGER_H

// `BuildManager`: owner of the product catalogue read from products.inf3 and
// the product inf3 files: releases (each with its product and its builds per
// OS) and addons, held by boost::shared_ptr.
//
// This build cannot read a catalogue: creating a BuildManager fails with
// "BuildManager is not available in this build.".

#include <string>

#include <boost/shared_ptr.hpp>

class Addon;
class Build;
class FileFetcher;
class Product;
class Release;

class BuildManager {
 public:
  // A walk of the catalogue: for each release visitRelease, visitBuild for
  // each of its builds, leaveRelease; then visitAddon for each addon.
  class Visitor {
   public:
    virtual void visitRelease(boost::shared_ptr<Release> release) = 0;
    virtual void leaveRelease(boost::shared_ptr<Release> /*release*/) {}
    virtual void visitAddon(Addon& addon) = 0;
    virtual void visitBuild(Build& build) = 0;
    virtual ~Visitor();
  };

  // Fetches (through `fetcher`) and reads the catalogue file `catalogueFile`
  // and the product files it names. Throws SelfUpgrade::NeedSelfUpgrade when
  // the catalogue needs a newer installer, other failures as `error`.
  BuildManager(const FileFetcher& fetcher, const std::string& catalogueFile);
  virtual ~BuildManager();
  BuildManager(const BuildManager&) = delete;
  BuildManager& operator=(const BuildManager&) = delete;

  void accept(Visitor& visitor) const;

  // Id of the product's release with the highest version, "" when none.
  std::string getLatestReleaseId(const std::string& productId) const;
  // Id of the release whose version equals the installed one, "" when none.
  std::string getInstalledReleaseId(const std::string& productId) const;
  // Selects exactly that release of the product; a product or release that
  // the catalogue does not have is an `error` of class user.
  void selectRelease(const std::string& productId, const std::string& releaseId);
};

#endif
