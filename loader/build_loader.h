#ifndef ZIRADIZI_LOADER_BUILD_LOADER_H
#define ZIRADIZI_LOADER_BUILD_LOADER_H

// `BuildLoader`: turns the selected releases of the catalogue (and the addons
// that fit them) into what can be installed. It is a catalogue visitor: for
// every selected release it chooses the build for this OS, fetches its build
// description under a `ProductInf3FileGuard`, creates the components, adds
// the build's package sources, registers the listed packages, applies the
// build's settings and registers its installation types; an addon is loaded
// into the first loaded release it fits. `commit` then arranges the
// components into the declared groups and hands the tree to the component
// manager.
//
// Calling order, the same for every caller: construct over the run's service
// objects (none owned; all outlive the loader); set `pagecrafterSelected`
// and `selfUpgradeEnabled`;
// `BuildManager::accept` with the loader; `commit`; destroy. A failure while
// a release (or an addon attached to it) loads reaches the caller as
// `BuildLoader::ErrLoadRelease` naming that release; what was created
// before it stays.
//
// Ownership: every component is created through the component manager, which
// keeps it (a replaced or discarded component stays there, out of the tree).
// The guards belong to the caller's vector. The source of the build
// descriptions' packages (`sourceConfig`) is handed to the source manager,
// which keeps it with the other product sources. The packages taken over
// from the build descriptions (a release's and an addon's alike) go through
// `sourceConfig` to the repository's package store and are freed with the
// repository; the components keep plain pointers to them.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "catalogue/build_inf_file.h"
#include "catalogue/build_manager.h"
#include "catalogue/inf3_guard.h"
#include "core/checked_pointer"
#include "core/error.h"
#include "core/opsys.h"

class Addon;
class Build;
class ComponentManager;
class FileFetcher;
class ParamManager;
class Release;
class Repository;
class RkComponent;
class RkGroup;
class SourceConfig;
class SourceManager;

class BuildLoader : public BuildManager::Visitor {
 public:
  // An error raised while a release, or an addon attached to it, loads: the
  // caught error's messages and codes unchanged, and the release.
  class ErrLoadRelease : public error {
   public:
    ErrLoadRelease(const error& cause, const boost::weak_ptr<Release>& release);
    ~ErrLoadRelease() override;

    boost::weak_ptr<Release> release;
  };

  typedef std::vector<boost::shared_ptr<ProductInf3FileGuard> > guards_t;
  // (component, placed in a group), in creation order.
  typedef std::vector<std::pair<RkComponent*, bool> > index_t;

  // Build modes.
  enum { MODE_RELEASE = 0, MODE_ADDON = 1, MODE_LAZY_ADDON = 2 };

  // Stores the pointers and creates `sourceConfig` over `repository`. `os`
  // is the system the builds are chosen for (by default the process-wide
  // description of the running machine).
  BuildLoader(Repository* repository, ComponentManager* componentManager, FileFetcher* fileFetcher,
              SourceManager* sourceManager, ParamManager* paramManager,
              guards_t* fileGuards,
              const Opsys& os = Opsys());
  // Warns when the loader was not committed; frees only its own containers.
  ~BuildLoader() override;
  BuildLoader(const BuildLoader&) = delete;
  BuildLoader& operator=(const BuildLoader&) = delete;

  // ---- The walk (build_loader.cpp).
  void visitRelease(boost::shared_ptr<Release> release) override;
  void visitAddon(Addon& addon) override;
  // Nothing: the loader chooses the build itself.
  void visitBuild(Build& build) override;

  // Loads one build whose build description is attached, in a mode above.
  void loadBuild(const boost::shared_ptr<Build>& build, int mode);
  void applyBuildSettings(const boost::shared_ptr<Build>& build, int mode);
  // The build description's own types, then "Full" and "Custom".
  void loadInstallationTypes(const boost::shared_ptr<Build>& build);

  // ---- Components (build_loader_components.cpp).
  void loadComponents(const boost::shared_ptr<Build>& build, int mode);
  void setKXTemplates(RkComponent* component, std::vector<std::string> names,
                      const std::string& prefix);

  // ---- Commit (build_loader_commit.cpp).
  void commit();
  // A new radio group or subgroup for the record, its members found by name
  // and product id in `index` (their flags set). The caller owns the result.
  RkGroup* makeGroupNode(const BuildInfFile::group_t& group, index_t& index,
                         const boost::shared_ptr<Release>& release);

  Repository* repository;
  ComponentManager* componentManager;
  FileFetcher* fileFetcher;
  SourceManager* sourceManager;
  ParamManager* paramManager;
  guards_t* fileGuards;
  bool pagecrafterSelected;
  // Handed to every build description read (false under
  // "--disable-self-upgrade", like the catalogue's own files); true by
  // default.
  bool selfUpgradeEnabled;
  checked_pointer<SourceConfig> sourceConfig;
  bool committed;
  bool feedbackAllowed;
  index_t componentIndex;
  std::vector<RkGroup*> groups;
  std::set<std::string> removablePackages;
  std::vector<boost::shared_ptr<Release> > loadedReleases;
  std::vector<boost::shared_ptr<Build> > loadedBuilds;
  // The builds of the loaded releases, in load order: the flows hand them to
  // the micro-update manager, which reads the patch descriptions they name.
  std::vector<boost::shared_ptr<Build> > releaseBuilds;

 private:
  // Fetches the build's description under a `ProductInf3FileGuard`, which
  // joins the caller's guards, and attaches the description read from it to
  // the build (`build_inf`); used for releases and addons alike.
  void attachBuildDescription(const boost::shared_ptr<Build>& build);

  Opsys os_;
  // The groups of `groups`, owned: the tree shares the non-empty ones.
  std::vector<boost::shared_ptr<RkGroup> > ownedGroups_;
};

// Matches index entries by component name and product id.
class ComponentByNameAndProduct {
 public:
  ComponentByNameAndProduct(const std::string& name, const std::string& productId)
      : name_(name), productId_(productId) {}
  bool operator()(const BuildLoader::index_t::value_type& entry) const;

 private:
  std::string name_;
  std::string productId_;
};

#endif
