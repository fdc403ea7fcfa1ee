/*
 * Holds the components and the tree of nodes that arranges them, and answers questions about the
 * tree by walking it with small visitors. components is a flat list that shares ownership, while
 * nodes gives the order in which accept visits. Each query defines a local visitor, runs it
 * through accept and returns what it gathered. Most selection work relies on
 * RkComponent::getStatus, so CheckInstalled has to walk the tree before the calls that select,
 * compare or count by status.
 */
#include "components/component_manager.h"

#include <set>

#include <boost/format.hpp>

#include "catalogue/build.h"
#include "core/error.h"
#include "components/rk_group.h"
#include "core/progress.h"
#include "log/log.h"
#include "messages/messages.h"

ComponentManager::Visitor::~Visitor() = default;

ComponentManager::ComponentManager() = default;

ComponentManager::~ComponentManager() = default;

// Adds the component to the flat list only. Walks follow nodes, so they do not reach it until it
// is placed in the tree as well.
boost::shared_ptr<RkComponent> ComponentManager::createComponent(
    const boost::shared_ptr<Build>& build, const std::string& name,
    const std::string& description, const std::string& environment,
    const std::vector<KeyPackageSet>& keyPackageSets) {
  boost::shared_ptr<RkComponent> component(
      new RkComponent(build, name, description, environment, keyPackageSets));
  components.push_back(component);
  return component;
}

// Turns a plain pointer, such as one a visitor received, into shared ownership by comparing
// addresses. The result is empty when this manager does not hold the component.
boost::shared_ptr<RkComponent> ComponentManager::sharedComponent(
    const RkComponent* component) const {
  for (const boost::shared_ptr<RkComponent>& held : components) {
    if (held.get() == component) return held;
  }
  return boost::shared_ptr<RkComponent>();
}

// ---- The walk

void ComponentManager::accept(Visitor& visitor) const {
  for (const boost::shared_ptr<RkCompNode>& node : nodes) walk(node, visitor);
}

// Goes depth first in stored order. Top nodes c1, a radio group of r1 and r2, and a subgroup
// holding c2 give: visit c1, begin radio group, visit r1, visit r2, end radio group, begin
// subgroup, visit c2, end subgroup. A null node matches no cast and ends in the internal error.
void ComponentManager::walk(const boost::shared_ptr<RkCompNode>& node, Visitor& visitor) const {
  // A copy keeps the node alive while the visitor works on it.
  const boost::shared_ptr<RkCompNode> held = node;
  if (RkComponent* component = dynamic_cast<RkComponent*>(held.get())) {
    visitor.visit(component);
  } else if (RkRadioGroup* radio = dynamic_cast<RkRadioGroup*>(held.get())) {
    visitor.beginRadioGroup(radio);
    // Members are plain component pointers, not nodes, so they are visited directly and a radio
    // group cannot nest further.
    for (RkComponent* member : radio->members) visitor.visit(member);
    visitor.endRadioGroup(radio);
  } else if (RkSubGroup* sub = dynamic_cast<RkSubGroup*>(held.get())) {
    visitor.beginSubGroup(sub);
    for (const boost::shared_ptr<RkCompNode>& child : sub->children) walk(child, visitor);
    visitor.endSubGroup(sub);
  } else {
    throw internal_error("ComponentManager", 690);
  }
}

const ComponentManager::nodes_t& ComponentManager::getTopNodes() const { return nodes; }

// ---- Queries

bool ComponentManager::isSelectedFromRelease(const Release* release) const {
  class Checker : public Visitor {
   public:
    explicit Checker(const Release* wanted) : wanted_(wanted) {}
    void visit(RkComponent* component) override {
      // Releases are compared by address. An expired release locks to null and so does not match a
      // release that exists.
      if (component->selected && component->build->release.lock().get() == wanted_) found = true;
    }
    bool found = false;

   private:
    const Release* wanted_;
  };
  Checker checker(release);
  accept(checker);
  return checker.found;
}

bool ComponentManager::isAnySelected() const {
  class IsAnySelected : public Visitor {
   public:
    void visit(RkComponent* component) override {
      if (component->selected) result = true;
    }
    bool result = false;
  };
  IsAnySelected query;
  accept(query);
  return query.result;
}

// True for an empty tree. A component that is up to date but has a pending micro-update reads as 2
// and makes the result false.
bool ComponentManager::isAllInstalled() const {
  class IsAllInstalled : public Visitor {
   public:
    void visit(RkComponent* component) override {
      if (component->getStatus() != 3) result = false;
    }
    bool result = true;
  };
  IsAllInstalled query;
  accept(query);
  return query.result;
}

void ComponentManager::markAllAsRequired(const std::string& productId) const {
  class MarkAllAsRequired : public Visitor {
   public:
    explicit MarkAllAsRequired(const std::string& product) : product_(product) {}
    // Every component, the members of a radio group in turn: the last
    // member stays the group's choice, the others stay flagged required.
    void visit(RkComponent* component) override {
      if (!product_.empty() && component->getProductId() != product_) return;
      // select comes first because it clears the rest of the radio group and refuses status 4, and
      // setRequired does neither. A refusal ends the walk and leaves the components visited
      // earlier marked.
      component->select(true);
      component->setRequired();
    }

   private:
    std::string product_;
  };
  MarkAllAsRequired marker(productId);
  accept(marker);
}

// Skips what select would refuse instead of letting it throw, so one unavailable or required
// component does not stop the rest. An empty product id takes nodes of every product.
void ComponentManager::selectAll(NodeIterator first, NodeIterator last, bool select,
                                 const std::string& productId) {
  for (NodeIterator it = first; it != last; ++it) {
    const boost::shared_ptr<RkCompNode> node = *it;
    // Checked before the product filter below, which already calls through the node.
    if (!node) throw internal_error("ComponentManager", 815);
    if (!productId.empty() && node->getProductId() != productId) continue;
    if (RkSubGroup* sub = dynamic_cast<RkSubGroup*>(node.get())) {
      // The subgroup has passed the product filter, so its children are taken without a second
      // test.
      selectAll(sub->children.begin(), sub->children.end(), select, "");
    } else if (RkRadioGroup* radio = dynamic_cast<RkRadioGroup*>(node.get())) {
      RkComponent* current = radio->getCurrentComponent();
      // Only the group's current member is touched. Selecting each member in turn would leave the
      // last one chosen, since each select clears the others.
      if (current->getStatus() != 4 && (select || !current->required)) current->select(select);
    } else if (RkComponent* component = dynamic_cast<RkComponent*>(node.get())) {
      if (component->legacy || component->getStatus() == 4) continue;
      if (!select && component->required) continue;
      component->select(select);
    } else {
      throw internal_error("ComponentManager", 815);
    }
  }
}

// Looks at top nodes only; components inside subgroups or radio groups are not candidates. The
// first pass lets "base" win wherever it stands: x followed by base gives base, while x followed
// by y gives x through the second pass.
RkComponent* ComponentManager::findMainComponent(const std::string& productId) const {
  auto ofProduct = [&](const RkComponent* component) {
    return productId.empty() || component->getProductId() == productId;
  };
  for (const boost::shared_ptr<RkCompNode>& node : nodes) {
    RkComponent* component = dynamic_cast<RkComponent*>(node.get());
    if (component != nullptr && ofProduct(component) && component->name == "base") {
      return component;
    }
  }
  for (const boost::shared_ptr<RkCompNode>& node : nodes) {
    RkComponent* component = dynamic_cast<RkComponent*>(node.get());
    if (component != nullptr && ofProduct(component)) return component;
  }
  return nullptr;
}

// An empty tree has its own message, while a tree without a fitting top component is an internal
// error. The result is never null, which requireMainComponent relies on.
RkComponent* ComponentManager::getMainComponent(const std::string& productId) const {
  if (nodes.empty()) throw error(3, 1, 1, 3) << Messages::getMessage("err_binf3_nocomps2");
  if (RkComponent* component = findMainComponent(productId)) return component;
  throw internal_error("ComponentManager", 78);
}

void ComponentManager::requireMainComponent() {
  // select runs first so that an unavailable main component throws before it is flagged required.
  // The lookup ignores selection, so both calls find the same component.
  getMainComponent("")->select(true);
  getMainComponent("")->setRequired();
}

std::vector<std::string> ComponentManager::getSelection() const {
  class Selection : public Visitor {
   public:
    void visit(RkComponent* component) override {
      if (!component->selected) return;
      std::string text;
      const std::string product = component->getProductId();
      // Product "p" and name "base" give "p/base"; without a product the name stands alone, as in
      // getQualifiedName.
      if (!product.empty()) text += product + "/";
      text += component->name;
      names.push_back(text);
    }
    std::vector<std::string> names;
  };
  Selection selection;
  accept(selection);
  return selection.names;
}

// Lists what the given component needs and does not have yet. Names carry no product prefix,
// because requires matches within one product only.
std::vector<std::string> ComponentManager::getComponentsForCheckWith(
    RkComponent* component) const {
  class ComponentsForCheckWith : public Visitor {
   public:
    explicit ComponentsForCheckWith(const RkComponent* given) : given_(given) {}
    void visit(RkComponent* other) override {
      // Components that are up to date or already selected need no further action, so they are
      // dropped before the dependency test.
      if (other->getStatus() == 3 || other->selected) return;
      if (given_->requires(other)) names.push_back(other->name);
    }
    std::vector<std::string> names;

   private:
    const RkComponent* given_;
  };
  ComponentsForCheckWith query(component);
  accept(query);
  return query.names;
}

// The reverse of getComponentsForCheckWith: the other component is asked whether it requires the
// given one. It goes one step only, so components that depend on the names returned are not added.
std::vector<std::string> ComponentManager::getComponentsForUncheckWith(
    RkComponent* component) const {
  class ComponentsForUncheckWith : public Visitor {
   public:
    explicit ComponentsForUncheckWith(const RkComponent* given) : given_(given) {}
    void visit(RkComponent* other) override {
      if (other->getStatus() == 3 || !other->requires(given_)) return;
      if (other->selected) names.push_back(other->name);
    }
    std::vector<std::string> names;

   private:
    const RkComponent* given_;
  };
  ComponentsForUncheckWith query(component);
  accept(query);
  return query.names;
}

std::vector<std::string> ComponentManager::getKXTemplListToInstall() const {
  class KXTemplListToInstall : public Visitor {
   public:
    void visit(RkComponent* component) override {
      if (!component->selected) return;
      // The set drops templates shared by several components and makes the result sorted by name,
      // not in walk order.
      templates.insert(component->kxTemplates.begin(), component->kxTemplates.end());
    }
    std::set<std::string> templates;
  };
  KXTemplListToInstall query;
  accept(query);
  return std::vector<std::string>(query.templates.begin(), query.templates.end());
}

void ComponentManager::addDiskSpace(const std::string& directory, int kilobytes) {
  // A directory seen for the first time starts at 0, so repeated calls add up: 300 and then 200
  // for one directory give 500.
  diskSpace[directory] += kilobytes;
}

void ComponentManager::getDiskSpaceRequirements(std::map<std::string, int>& table) const {
  for (const std::pair<const std::string, int>& entry : diskSpace) {
    // Directories whose total is 0 are left out, and insert keeps a value the caller's table
    // already holds for that directory.
    if (entry.second != 0) table.insert(entry);
  }
}

void ComponentManager::checkListedComponentsAvailable(
    const std::string& productId, const std::vector<std::string>& names) const {
  // The component each name would select: the first of the product in walk
  // order, as MarkSpecifiedNamesComponents matches it.
  class FirstNamed : public Visitor {
   public:
    FirstNamed(const std::string& product, const std::vector<std::string>& names)
        : product_(product), unmatched_(names.begin(), names.end()) {}
    void visit(RkComponent* component) override {
      // Each name is used up by its first match, so a later component with the same name is not
      // examined.
      if (unmatched_.count(component->name) == 0) return;
      if (!product_.empty() && component->getProductId() != product_) return;
      unmatched_.erase(component->name);
      matched.push_back(component);
    }
    // A name that names a radio group selects through the group.
    void beginRadioGroup(RkRadioGroup* group) override {
      // This runs before the group's members are visited, so using up the name here keeps a member
      // with the same name from being matched in the group's place.
      if (unmatched_.count(group->name) == 0) return;
      if (!product_.empty() && group->getProductId() != product_) return;
      unmatched_.erase(group->name);
    }
    std::vector<RkComponent*> matched;

   private:
    std::string product_;
    std::set<std::string> unmatched_;
  };
  FirstNamed query(productId, names);
  accept(query);
  // The statuses are read after the walk, and the error names the first unavailable match in walk
  // order. Names that matched nothing are not reported here.
  for (const RkComponent* component : query.matched) {
    if (component->getStatus() == 4) {
      throw error(1, 1, 1, 2) << boost::format(Messages::getMessage("err_comp_notavail")) %
                                     component->getQualifiedName();
    }
  }
}

// ---- Installation status and upgrade selection

ComponentManager::CheckInstalled::CheckInstalled(const Repository* repository,
                                                 SystemSpecificConfigurator* configurator)
    : repository_(repository), configurator_(configurator) {
  // Announced in the constructor, so the message appears once for each check and not once for each
  // component.
  const std::string& text = Messages::getMessage("checking_comps_status");
  Progress::step("checking_comps_status", text);
  LogStream(0) << text << std::endl;
}

void ComponentManager::CheckInstalled::visit(RkComponent* component) {
  component->checkInstalled(repository_, configurator_);
}

void ComponentManager::MarkComponentsForUpgrade::visit(RkComponent* component) {
  // Status 2 covers pending micro-updates too. If two members of a radio group both qualify, the
  // later one keeps the selection, because select clears the earlier one.
  if (!component->legacy && component->getStatus() == 2) component->select(true);
}

// The product id is compared exactly. An empty id counts only nodes without a product, unlike
// selectAll, where it means every product.
ComponentManager::SelectedCounter::SelectedCounter(const std::string& productId)
    : productId_(productId) {}

void ComponentManager::SelectedCounter::visit(RkComponent* component) {
  // Members of a radio group are skipped because beginRadioGroup has already counted the whole
  // group as one item.
  if (insideRadioGroup_ || component->getProductId() != productId_) return;
  ++items_;
  if (component->selected) ++selectedItems_;
}

void ComponentManager::SelectedCounter::beginRadioGroup(RkRadioGroup* group) {
  // Set before the product test, so members are skipped even when their group is not counted. One
  // selected component beside a group of three with one chosen member adds 2 items and 2 selected
  // items.
  insideRadioGroup_ = true;
  if (group->getProductId() != productId_) return;
  ++items_;
  if (group->isSelected()) ++selectedItems_;
}

void ComponentManager::SelectedCounter::endRadioGroup(RkRadioGroup* /*group*/) {
  insideRadioGroup_ = false;
}
