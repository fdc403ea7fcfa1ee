/*
 * Brings the source list into line with the component selection in two phases. The tree walk calls
 * visit() per component, which folds the components into one selected-or-not entry per build;
 * apply() then compares those entries with the builds that have sources now and adds or drops the
 * difference. The walk must be complete before apply(), since a build's entry may still turn to
 * selected at its last component.
 */
#include "loader/lazy_addon.h"

#include <set>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "components/component.h"
#include "loader/source_manager.h"
#include "loader/source_tarvo.h"
#include "log/log.h"
#include "packages/system_specific_configurator.h"
#include "sources/file_fetcher.h"

LazyAddonProcessor::LazyAddonProcessor(Repository* repository, FileFetcher* fetcher,
                                       SourceManager* sources,
                                       checked_pointer<SystemSpecificConfigurator> configurator)
    : repository_(repository), fetcher_(fetcher), sources_(sources), configurator_(configurator) {
  LogStream(3) << "DEBUG: Determining components that need to be obtained from additional "
                  "repositories...\n";
}

LazyAddonProcessor::~LazyAddonProcessor() = default;

void LazyAddonProcessor::visit(RkComponent* component) {
  const boost::weak_ptr<Build>& build = component->lazyAddonBuild;
  // Also true for a reference that was never set.
  if (build.expired()) return;
  auto found = index_.find(build);
  if (found == index_.end()) {
    // The size is read before the append below, so it is the position of the new entry.
    found = index_.emplace(build, builds_.size()).first;
    builds_.emplace_back(build, false);
  }
  // Only ever raised: one selected component among several keeps the whole build on, whatever the
  // visiting order.
  if (component->selected) builds_[found->second].second = true;
}

void LazyAddonProcessor::apply() {
  // The builds whose sources are on: those with a build directory source.
  std::set<boost::weak_ptr<Build>, build_less> active;
  for (const boost::shared_ptr<Source>& source : sources_->sources) {
    if (const SourceDistTarvo* dist = dynamic_cast<const SourceDistTarvo*>(source.get()))
      active.insert(dist->getBuild());
  }

  std::vector<std::pair<boost::weak_ptr<Build>, bool> > builds;
  // Emptied before the work, so nothing is left noted even if a step below throws.
  builds.swap(builds_);
  index_.clear();

  bool changed = false;
  for (const auto& entry : builds) {
    const boost::shared_ptr<Build> build = entry.first.lock();
    if (!build) continue;
    const bool hasSources = active.count(entry.first) != 0;
    // Selected with sources, or unselected without, needs no change.
    if (entry.second && !hasSources) {
      LogStream log(3);
      log << "DEBUG: activating repositories from ";
      log_print(log, *build);
      log << ".\n";
      sources_->addBuildSources(*fetcher_, build);
      changed = true;
    } else if (!entry.second && hasSources) {
      LogStream log(3);
      log << "DEBUG: deactivating repositories from ";
      log_print(log, *build);
      log << ".\n";
      sources_->dropBuildSources(build);
      changed = true;
    }
  }

  // Once after the loop, however many builds changed.
  if (changed && configurator_.get() != nullptr) {
    LogStream(2) << "Info: dynamic components selection was changed, reconfiguring sources.\n";
    configurator_->reconfigure();
  }
}
