#ifndef ZIRADIZI_MICRO_UPDATES_MICRO_UPDATE_MANAGER_H
#define ZIRADIZI_MICRO_UPDATES_MICRO_UPDATE_MANAGER_H

// `MicroUpdateManager`: the micro-updates (patches) of the installed
// releases for one installation run. The flows create it next to the
// component tree and hand it the builds of the loaded releases
// (BuildLoader::releaseBuilds), whose patch descriptions it reads into its
// patch table; the flows then mark the
// components that have due patches and, after (or instead of) the package
// installation, install them: every due patch is prepared (its files
// fetched) before any is applied, the applied ones are recorded in the
// installed micro-updates file (MUInstalledDB) and the panel's service is
// restarted.
//
// Patch table: product entries (product id and release version as the
// description wrote it) in order of creation, each holding its patches in
// ascending patch version, one per version. After each description is read
// every entry keeps only its highest patch.
//
// A due patch belongs to an entry whose product has a main component in the
// tree (ComponentManager::findMainComponent) of the entry's release, and is
// not recorded as installed, unless the reinstall flag is set.
//
// The reading of the descriptions and the bookkeeping are in
// patch_descriptions.cpp and micro_update_manager.cpp; the walk over the
// table and the installation (accept, needsPatch,
// markComponentsWithMicroUpdates, installPatches, apply) in
// micro_update_walk.cpp.
//
// No lock: one thread at a time (the installation thread in the web
// interface).

#include <list>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "core/version.h"
#include "installers/run_settings.h"
#include "micro_updates/mu_patch.h"

class Build;
class BuildManager;
class ComponentManager;
class FileFetcher;
class Installer;
class Repository;
class RkComponent;
class TiXmlElement;

class MicroUpdateManager {
 public:
  // A walker of the due patches (accept).
  class Visitor {
   public:
    virtual ~Visitor();
    virtual void visit(const boost::shared_ptr<MUPatch>& patch, RkComponent* mainComponent) = 0;
  };

  struct PatchOrder {
    bool operator()(const boost::shared_ptr<MUPatch>& a, const boost::shared_ptr<MUPatch>& b) const {
      return VersionKeyLess()(a->version(), b->version());
    }
  };
  struct ProductEntry {
    std::string productId;
    std::string productVersion;  // the description's text, not normalised
    std::set<boost::shared_ptr<MUPatch>, PatchOrder> patches;
  };

  // Neither pointer is owned. Of the run's settings, "--reinstall-patch"
  // sets the reinstall flag at once and "--skip-patch" keeps installPatches
  // from installing any patch.
  MicroUpdateManager(FileFetcher* fetcher, ComponentManager* componentManager,
                     const RunSettings& settings);
  // Saves the installed micro-updates file when it changed; a failure is
  // logged at level 1, never thrown.
  ~MicroUpdateManager();
  MicroUpdateManager(const MicroUpdateManager&) = delete;
  MicroUpdateManager& operator=(const MicroUpdateManager&) = delete;

  // Patches recorded as installed are due again. The flows call it when
  // the package installation that follows installs or upgrades packages.
  void setForceReinstall();
  bool forceReinstall() const { return forceReinstall_; }

  // Reads every patch description the build names, in order (parseUrl).
  void parseBuildUrls(const boost::weak_ptr<Build>& build);
  // The same for each build of the loaded releases, in load order
  // (BuildLoader::releaseBuilds).
  void parseBuildUrls(const std::vector<boost::shared_ptr<Build> >& builds);
  // Reads one description (a path relative to the update source) and adds
  // the patches of the build's product and release to the table. A failure
  // reported as `error` (fetch, versions, items) is logged at level 0 as
  // "Unable to process patch config: <path>: <text>" and keeps what was
  // added before it; the XML layer's exceptions (not well-formed, no root,
  // a root other than "patches") pass on.
  void parseUrl(const boost::weak_ptr<Build>& build, const std::string& path);

  const std::list<ProductEntry>& patchTable() const { return table_; }

  // ---- The walk (micro_update_walk.cpp).

  // Hands every due patch, with its product's main component, to the
  // visitor; the visitor's exceptions end the walk.
  void accept(Visitor& visitor) const;
  // Whether any patch is due.
  bool needsPatch() const;
  // Marks the main component of every product with a due patch
  // (RkComponent::setMicroUpdateAvailable).
  void markComponentsWithMicroUpdates() const;
  // Installs the due patches when allowed: true when it did. False with a
  // level-1 line when "--skip-patch" is set, when the main component is
  // neither selected nor at its available version, or when no patch is due.
  bool installPatches(Installer* installer, Repository* repository);
  // Prepares every due patch, applies them in order, saves the installed
  // micro-updates file and restarts the panel's service. Any failure ends
  // it at once.
  void apply(const Installer* installer, const Repository* repository);

  // The panel's service scripts, the first that exists being restarted
  // after the patches: "/etc/init.d/trv", "/usr/local/etc/rc.d/trv.sh".
  // Test seam: another list (an empty one runs nothing); none restores the
  // fixed one.
  static void setPanelScripts(const std::vector<std::string>* paths);

  // ---- The installed micro-updates file.

  // Adds an empty entry to the installed micro-updates file for every
  // selected release of the catalogue (product id and main version), then
  // saves it; its failures pass on.
  void cleanInstalledMUDB(const BuildManager* catalogue);

 private:
  bool hasPatchesForLoadedReleases() const;
  void restartPanel();

  bool product_matches_build(const TiXmlElement* product, const Build& build) const;
  void parse_patch_items(MUPatch& patch, const TiXmlElement* patchElement, const std::string& base);
  void parse_file_entity(MUPatch& patch, const TiXmlElement* element, const std::string& base);
  void parse_unix_permissions(MUEntityFile& item, const TiXmlElement* permissions);
  ProductEntry* getProductEntry(const std::string& productId, const std::string& productVersion);
  void keepLatestPatches();

  FileFetcher* fetcher_;
  ComponentManager* components_;
  bool skipPatches_;
  std::list<ProductEntry> table_;
  bool forceReinstall_ = false;
};

#endif
