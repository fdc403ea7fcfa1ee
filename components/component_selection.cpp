// The selection rules over the component tree: selection by names, the
// closure over requirements, the pairs still needed, and the clean-up of
// radio groups with its tree edits.

#include <sstream>

#include <boost/format.hpp>

#include "core/error.h"
#include "components/component_manager.h"
#include "components/rk_group.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// Gives log lines a printable identity for a node, since a component can be renamed and names can
// repeat. It reads only the pointer value, never the object behind it.
std::string addressOf(const void* pointer) {
  std::ostringstream out;
  out << pointer;
  return out.str();
}

}  // namespace

// ---- Selection by names

ComponentManager::MarkSpecifiedNamesComponents::MarkSpecifiedNamesComponents(
    ComponentManager* manager, const std::string& productId,
    const std::vector<std::string>& names, int mode)
    : manager_(manager),
      productId_(productId),
      mode_(mode),
      unmatched_(names.begin(), names.end()) {}

// The warning waits for destruction because names leave unmatched_ one by one during the walk.
// Destroying the visitor before its walk would therefore report every name as not found.
ComponentManager::MarkSpecifiedNamesComponents::~MarkSpecifiedNamesComponents() {
  if (unmatched_.empty()) return;
  try {
    LogStream line(0);
    line << "Warning: following component(s) not found";
    if (!productId_.empty()) line << " in product " + productId_;
    line << ":" << std::vector<std::string>(unmatched_.begin(), unmatched_.end()) << std::endl;
  } catch (...) {
    // A warning that cannot be written is lost; a destructor never throws.
  }
}

// Only selections are recorded, because MarkNeedForChecked::follow continues from exactly this
// list; a deselection leaves no trace here.
void ComponentManager::MarkSpecifiedNamesComponents::change(RkComponent* component) {
  component->select(mode_ == 0);
  if (mode_ == 0) selectedNow_.push_back(component);
}

void ComponentManager::MarkSpecifiedNamesComponents::visit(RkComponent* component) {
  // A name is absent here either because nobody asked for it or because an earlier component or
  // group used it up. warnIfSecond tells the cases apart through matched_.
  if (unmatched_.count(component->name) == 0) {
    warnIfSecond(component);
    return;
  }
  // This test comes before the erase, so a namesake from another product leaves the name open for
  // a later component of the right product.
  if (!productId_.empty() && component->getProductId() != productId_) return;
  // The name is used up before the status is looked at. An up-to-date or unavailable component
  // thus counts as found: the destructor does not report it, and no later namesake is tried in its
  // place.
  unmatched_.erase(component->name);
  matched_[component->name] = component->getProductId();
  const int current = component->getStatus();
  if (current == 3) {
    LogStream(2) << " skip component " << component->name << ": already up2date\n";
    return;
  }
  if (current == 4) {
    LogStream(2) << " skip component " << component->name << ": not available\n";
    return;
  }
  if (mode_ != 0 && mode_ != 1) throw error(3, 1, 1, 3);
  change(component);
}

void ComponentManager::MarkSpecifiedNamesComponents::warnIfSecond(const RkComponent* component) {
  // Only the first component of a name is changed; a second one of the same
  // product would otherwise be left out without a word.
  const auto first = matched_.find(component->name);
  // With an empty productId_ the first match may come from any product, so a namesake in a
  // different product gets no warning. Names used up by a radio group are not in matched_ and give
  // none either.
  if (first == matched_.end() || first->second != component->getProductId()) return;
  if (!warnedTwice_.insert(component->name).second) return;
  LogStream(0) << (boost::format(Messages::getMessage("warn_duplicate_component")) %
                   first->second % component->name)
                      .str()
               << std::endl;
}

// Runs before the group's members are visited, so when a group and one of its members share a
// name, the group takes it and the member no longer matches.
void ComponentManager::MarkSpecifiedNamesComponents::beginRadioGroup(RkRadioGroup* group) {
  if (unmatched_.count(group->name) == 0) return;
  if (!productId_.empty() && group->getProductId() != productId_) return;
  unmatched_.erase(group->name);
  if (mode_ == 0) {
    // A group that already has a choice keeps it, and that choice is not listed as selected by
    // this walk.
    if (group->isSelected()) return;
    RkComponent* current = group->getCurrentComponent();
    if (current->getStatus() == 4) return;
    change(current);
  } else if (mode_ == 1) {
    if (group->isSelected()) change(group->getCurrentComponent());
  }
}

// ---- The closure over requirements

ComponentManager::MarkNeedForChecked::MarkNeedForChecked(ComponentManager* manager)
    : MarkNeedForChecked(manager, "MarkNeedForChecked") {}

// logName is kept as a pointer, not copied, so it must outlive the visitor; the string literals
// passed here do.
ComponentManager::MarkNeedForChecked::MarkNeedForChecked(ComponentManager* manager,
                                                         const char* logName)
    : manager_(manager), logName_(logName) {}

// Decides only where a closure begins. Components reached through follow are not asked again, so
// an override does not limit how far the closure spreads.
bool ComponentManager::MarkNeedForChecked::startsClosure(const RkComponent* component) const {
  return component->selected;
}

void ComponentManager::MarkNeedForChecked::visit(RkComponent* component) {
  if (startsClosure(component)) follow(component);
}

// The component is marked before its requirements are followed. If required but unselected A needs
// B and B needs A, follow(A) selects B, follow(B) selects A, and the second follow(A) returns at
// once.
void ComponentManager::MarkNeedForChecked::follow(RkComponent* component) {
  if (!followed_.insert(component).second) return;
  const std::vector<std::string> names = manager_->getComponentsForCheckWith(component);
  LogStream(3) << std::string(logName_) + ": for " + component->name + " " +
                      component->description + " also need: "
               << names << std::endl;
  // Copied out because the visitor owns its list and dies at the end of the block. Ending it there
  // also writes its warning about unmatched names before the recursion starts.
  std::vector<RkComponent*> added;
  {
    MarkSpecifiedNamesComponents mark(manager_, component->getProductId(), names, 0);
    manager_->accept(mark);
    added = mark.getSelectedComponents();
  }
  // Whatever the walk selected needs its own requirements too, wherever it
  // lies in the tree. A later choice of another radio alternative may have
  // deselected it again; then it is not followed.
  for (RkComponent* next : added) {
    if (next->selected) follow(next);
  }
}

ComponentManager::MarkNeedForRequired::MarkNeedForRequired(ComponentManager* manager)
    : MarkNeedForChecked(manager, "MarkNeedForRequired") {}

bool ComponentManager::MarkNeedForRequired::startsClosure(const RkComponent* component) const {
  return component->required;
}

// ---- Pairs still needed

void ComponentManager::NeedAlsoForSelected::visit(RkComponent* component) {
  // Relies on the statuses being known already, so the installation check has to walk the tree
  // first.
  if (component->getStatus() == 3) return;
  if (component->selected) {
    selected_.push_back(component);
  } else {
    unselected_.push_back(component);
  }
}

// Pairs follow the walk order of the selected components, then that of the unselected ones:
// selected A, B and unselected X, Y are tried as AX, AY, BX, BY. The split dates from the walk, so
// later selection changes do not show.
std::vector<std::pair<RkComponent*, RkComponent*> >
ComponentManager::NeedAlsoForSelected::getRequiredPairs() const {
  std::vector<std::pair<RkComponent*, RkComponent*> > pairs;
  for (RkComponent* chosen : selected_) {
    for (RkComponent* other : unselected_) {
      if (chosen->requires(other)) pairs.emplace_back(chosen, other);
    }
  }
  return pairs;
}

// ---- Radio-group clean-up

ComponentManager::ShriveledRadioGroupsRemover::ShriveledRadioGroupsRemover(
    ComponentManager* manager)
    : manager_(manager) {}

// An exception leaving a destructor would end the program, so failures are only logged here.
// Callers that need to see them must call apply() themselves.
ComponentManager::ShriveledRadioGroupsRemover::~ShriveledRadioGroupsRemover() {
  if (applied_) return;
  try {
    apply();
  } catch (const error& e) {
    LogStream(0) << "ERROR: " << e.getText();
  } catch (...) {
    LogStream(0) << "ERROR: ShriveledRadioGroupsRemover: the component tree was not edited"
                 << std::endl;
  }
}

// Dropping happens before the members are visited, so if one of three members is left, the next
// visit is that member and completes the pair. The tree is only edited in apply(), because the
// walk is still going through its node lists.
void ComponentManager::ShriveledRadioGroupsRemover::beginRadioGroup(RkRadioGroup* group) {
  group->drop_not_allowed_switches();
  if (group->members.size() == 1) {
    pending_ = group;
  } else if (group->members.empty()) {
    toRemove_.push_back(group);
  }
}

// Clearing pending_ keeps the components that follow from being paired with the same group.
void ComponentManager::ShriveledRadioGroupsRemover::visit(RkComponent* component) {
  if (pending_ == nullptr) return;
  replacements_.emplace_back(pending_, component);
  pending_ = nullptr;
}

void ComponentManager::ShriveledRadioGroupsRemover::apply() {
  if (applied_) return;
  // Set before the edits, so that if one throws, the destructor does not start again with group
  // pointers whose objects may be gone.
  applied_ = true;
  // Empty groups go first, because a replacement moves to the place of the list's first group and
  // one about to vanish would otherwise attract it.
  for (RkRadioGroup* group : toRemove_) edit_components_tree_remove(manager_, group);
  for (const std::pair<RkRadioGroup*, RkComponent*>& replacement : replacements_) {
    RkComponent* component = replacement.second;
    // The group may be destroyed by the edit: keep what is needed of it.
    const std::string formerName = component->name;
    const std::string groupName = replacement.first->name;
    edit_components_tree_replace(manager_, replacement.first, component);
    component->name = groupName;
    LogStream(3) << "rename component " << formerName << "(" << addressOf(component) << ") to "
                 << groupName << "\n";
  }
}

// ---- Tree edits

void find_and_edit(ComponentManager::nodes_t& list, const RkGroup* group,
                   const boost::shared_ptr<RkComponent>& replacement) {
  // The group is matched by address, not by name. The search enters subgroups but not the members
  // of radio groups.
  for (ComponentManager::nodes_t::iterator it = list.begin(); it != list.end(); ++it) {
    if (it->get() != group) {
      if (RkSubGroup* sub = dynamic_cast<RkSubGroup*>(it->get())) {
        find_and_edit(sub->children, group, replacement);
      }
      continue;
    }
    if (replacement) {
      LogStream(3) << "DEBUG: find_and_edit: replace " << group->name << " (" << addressOf(group)
                   << ") with " << replacement->name << " (" << addressOf(replacement.get())
                   << ")" << std::endl;
      // Releasing the group's place may destroy it; its members stay.
      *it = replacement;
      // The component now stands alone, and the group it pointed to may no longer exist.
      replacement->radioGroup = checked_pointer<RkRadioGroup>();
      // The component takes the place of the list's first group.
      for (ComponentManager::nodes_t::iterator first = list.begin(); first != list.end();
           ++first) {
        // The two nodes trade places. Replacing G2 by c in [a, G1, b, G2] first gives [a, G1, b,
        // c], then [a, c, b, G1]. With no other group in the list, the component stays where it
        // is.
        if (dynamic_cast<RkGroup*>(first->get()) != nullptr) {
          first->swap(*it);
          break;
        }
      }
    } else {
      LogStream(3) << "DEBUG: find_and_edit: erase " << addressOf(group) << std::endl;
      list.erase(it);
    }
    // Ends every level of the recursion at once, so no loop goes on with an iterator that the
    // erase has invalidated.
    throw ComponentManager::done();
  }
}

void edit_components_tree_replace(ComponentManager* manager, RkRadioGroup* group,
                                  RkComponent* component) {
  // The tree has to share ownership with the manager's list; a new shared pointer made from the
  // plain one would delete the component a second time.
  const boost::shared_ptr<RkComponent> owned = manager->sharedComponent(component);
  // Every component of the tree comes from the manager's list; one that
  // does not cannot be placed in the tree without a second owner.
  if (!owned) throw INTERNAL_ERROR();
  const std::string address = addressOf(group);
  try {
    find_and_edit(manager->nodes, group, owned);
  } catch (const ComponentManager::done&) {
    // Catching done means the edit succeeded. A normal return from the search means the group was
    // nowhere in the tree, which is logged without stopping the caller's remaining edits.
    return;
  }
  LogStream(3) << "DEBUG: edit_components_tree_replace: " << address << " not found!\n";
}

void edit_components_tree_remove(ComponentManager* manager, RkRadioGroup* group) {
  const std::string address = addressOf(group);
  try {
    // The empty pointer is what makes find_and_edit erase the place instead of filling it.
    find_and_edit(manager->nodes, group, boost::shared_ptr<RkComponent>());
  } catch (const ComponentManager::done&) {
    return;
  }
  LogStream(3) << "DEBUG: edit_components_tree_remove: " << address << " not found!\n";
}
