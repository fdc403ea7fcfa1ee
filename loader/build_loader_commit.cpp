// The build loader's commit: the declared groups built over the created
// components, the top-level nodes handed to the component manager (ungrouped
// components first, then the non-empty groups), the remover packages, and
// the feedback flag.

#include "loader/build_loader.h"

#include <memory>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "components/component_manager.h"
#include "components/rk_group.h"
#include "error_reports/feedback_allowed.h"
#include "log/log.h"
#include "packages/repository.h"

// Both parts must be equal. The product id keeps a group from taking a component of the same name
// that another product's build created.
bool ComponentByNameAndProduct::operator()(const BuildLoader::index_t::value_type& entry) const {
  return entry.first->name == name_ && entry.first->getProductId() == productId_;
}

// Runs in a fixed order: the groups are built first, because makeGroupNode sets the placed flag
// that the loop over the index then reads. Nothing is cleared at the end, so a second call would
// append the same nodes again.
void BuildLoader::commit() {
  LogStream(3) << "DEBUG: BuildLoader::commit() entry\n";

  // Each group is owned from the moment it is made, so that a failure leaves
  // nothing behind; the tree shares the non-empty ones, and `groups` stays
  // valid as long as the loader.
  std::vector<boost::shared_ptr<RkGroup> >& made = ownedGroups_;
  for (const boost::shared_ptr<Build>& build : loadedBuilds) {
    for (const BuildInfFile::group_t& record : build->build_inf->component_groups) {
      RkGroup* group = makeGroupNode(record, componentIndex, build->release.lock());
      made.push_back(boost::shared_ptr<RkGroup>(group));
      groups.push_back(group);
    }
  }

  ComponentManager::nodes_t& nodes = componentManager->nodes;
  for (const index_t::value_type& entry : componentIndex) {
    // A set flag means some group already holds the component; adding it here too would show it
    // twice in the tree.
    if (entry.second) continue;
    nodes.push_back(componentManager->sharedComponent(entry.first));
  }
  for (const boost::shared_ptr<RkGroup>& group : made) {
    if (!group->isEmpty()) nodes.push_back(group);
  }

  for (const std::string& name : removablePackages) repository->addRemoverFor(name);

  const std::size_t count = loadedReleases.size();
  // An empty selection is only warned about; the flags below are still set.
  if (count == 0) LogStream(0) << "Warning: no any release selected!\n";
  LogStream(2) << "BuildLoader: " << static_cast<unsigned long>(count) << " releases processed\n";
  setFeedbackAllowed(feedbackAllowed);
  // Set last, so an exception on the way leaves it false.
  committed = true;
}

// Builds one group and, for a non-radio record, its nested groups by recursion. A name without a
// match is logged and skipped, so the group may come out empty. The unique_ptr frees a half-built
// group if a step throws.
RkGroup* BuildLoader::makeGroupNode(const BuildInfFile::group_t& record, index_t& index,
                                    const boost::shared_ptr<Release>& release) {
  // When the release is gone or has no product the id is empty, and only components with an empty
  // product id can match.
  const std::string productId = release && release->prod() ? release->prod()->id : std::string();

  if (record.radio) {
    std::unique_ptr<RkRadioGroup> group(new RkRadioGroup(record.name, record.description, release));
    group->defaultName = record.default_component;
    if (record.has_switch_rules) {
      // Set even when the rule list is empty.
      group->restrictSwitches = true;
      for (const auto& rule : record.switch_rules) group->addAllowedSwitch(rule.first, rule.second);
    }
    for (const std::string& name : record.components) {
      index_t::iterator entry = index.begin();
      const ComponentByNameAndProduct matches(name, productId);
      while (entry != index.end() && !matches(*entry)) ++entry;
      if (entry == index.end()) {
        LogStream(3) << "components group warning: unable to find specified component " << name
                     << " for group " << record.name << ", ignore\n";
        continue;
      }
      group->addComponent(entry->first);
      // The search ignores this flag, so a component named by two groups lands in both.
      entry->second = true;
    }
    return group.release();
  }

  std::unique_ptr<RkSubGroup> group(new RkSubGroup(record.name, record.description, release));
  for (const std::string& name : record.components) {
    index_t::iterator entry = index.begin();
    const ComponentByNameAndProduct matches(name, productId);
    while (entry != index.end() && !matches(*entry)) ++entry;
    if (entry == index.end()) {
      LogStream(3) << "Components grouping warning: unable to find component with name " << name
                   << " for group '" << record.name << "'\n";
      continue;
    }
    // The index holds plain pointers; asking the manager for its shared one avoids a second,
    // independent owner.
    group->children.push_back(componentManager->sharedComponent(entry->first));
    entry->second = true;
  }
  for (const BuildInfFile::group_t& nested : record.subgroups) {
    // The same index goes down, so components placed by nested groups are flagged for commit() as
    // well.
    group->children.push_back(boost::shared_ptr<RkCompNode>(makeGroupNode(nested, index, release)));
  }
  return group.release();
}
