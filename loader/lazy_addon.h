#ifndef ZIRADIZI_LOADER_LAZY_ADDON_H
#define ZIRADIZI_LOADER_LAZY_ADDON_H

// `LazyAddonProcessor`: switches the package sources of lazy addons on and
// off once the component selection is final. The builds of lazy addons are
// loaded without sources; their components name their build through
// RkComponent::lazyAddonBuild (every other component has none and takes no
// part, so the sources of releases and ordinary addons are never touched).
//
// Use: construct, walk the whole component tree with it
// (ComponentManager::accept), then apply(). apply() adds the sources of
// every lazy-addon build that has a selected component and no sources yet,
// drops those of every such build that has sources and no selected
// component, and, when anything changed, has the configurator rewrite the
// package tool's configuration. Builds are handled in the order the walk
// first met them. Errors of the source manager and the configurator pass
// out of apply(); the builds handled before keep their changes. The
// destructor does nothing: a processor destroyed without apply() changes
// nothing.

#include <map>
#include <utility>
#include <vector>

#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>

#include "core/checked_pointer"
#include "components/component_manager.h"

class Build;
class FileFetcher;
class Repository;
class SourceManager;
class SystemSpecificConfigurator;

class LazyAddonProcessor : public ComponentManager::Visitor {
 public:
  // `repository` is kept and not used; `fetcher` serves the sources it
  // adds; `sources` is the list that changes; `configurator` (null for
  // none) is the one that configured the package tool for this run. None is
  // owned.
  LazyAddonProcessor(Repository* repository, FileFetcher* fetcher, SourceManager* sources,
                     checked_pointer<SystemSpecificConfigurator> configurator);
  ~LazyAddonProcessor() override;
  LazyAddonProcessor(const LazyAddonProcessor&) = delete;
  LazyAddonProcessor& operator=(const LazyAddonProcessor&) = delete;

  // Notes the component's lazy-addon build, and whether the component is
  // selected. Components without one (or whose build is gone) are ignored.
  void visit(RkComponent* component) override;

  // Adds and drops the sources as the walk found the selection, then
  // reconfigures when something changed. What was noted is forgotten, so a
  // second call does nothing.
  void apply();

 private:
  typedef boost::owner_less<boost::weak_ptr<Build> > build_less;

  // Kept from the constructor; the source manager adds to its own repository.
  [[maybe_unused]] Repository* repository_;
  FileFetcher* fetcher_;
  SourceManager* sources_;
  checked_pointer<SystemSpecificConfigurator> configurator_;
  // The lazy-addon builds in the order first visited, each with whether a
  // component of it is selected; the index finds a build's entry.
  std::vector<std::pair<boost::weak_ptr<Build>, bool> > builds_;
  std::map<boost::weak_ptr<Build>, std::size_t, build_less> index_;
};

#endif
