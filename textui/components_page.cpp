// The components page: the tree of one product at a time, radio groups,
// subgroups and toggles with the dependency question.

#include <algorithm>
#include <functional>
#include <iomanip>
#include <set>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/rk_group.h"
#include "textui/text_dialogs.h"

namespace textui {

namespace {

using Nodes = std::vector<boost::shared_ptr<RkCompNode> >;

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A name counts only together with its product id, so a component of the same name in another
// product is passed over. The first match wins. The manager keeps ownership of the returned
// pointer, and nullptr means that the product has no such component.
RkComponent* findComponent(const ComponentManager& manager, const std::string& productId,
                           const std::string& name) {
  for (const auto& component : manager.components) {
    if (component->name == name && component->getProductId() == productId) {
      return component.get();
    }
  }
  return nullptr;
}

// The names that `direct` gives for `start`, then those of each listed
// component in turn, in first-seen order without repeats.
std::vector<std::string> closure(
    const ComponentManager& manager, RkComponent* start,
    const std::function<std::vector<std::string>(RkComponent*)>& direct) {
  std::vector<std::string> names;
  // The start itself counts as seen, so a cycle never lists it: if A gives B, and B gives A and C,
  // the result is B, C.
  std::set<std::string> seen{start->name};
  std::vector<RkComponent*> pending{start};
  // The loop goes by index because the body appends to pending, which could invalidate iterators.
  for (std::size_t next = 0; next < pending.size(); ++next) {
    for (const std::string& name : direct(pending[next])) {
      // A name already seen is neither listed nor followed again, which is also what ends the walk
      // on cyclic dependencies.
      if (!seen.insert(name).second) continue;
      names.push_back(name);
      // A name without a component in this product stays in the result, but there is nothing to
      // follow from it.
      if (RkComponent* found = findComponent(manager, start->getProductId(), name)) {
        pending.push_back(found);
      }
    }
  }
  return names;
}

}  // namespace

// The main component is made required only if it exists and has status 1. The visitor for required
// components runs in either case, and after that step, so it works on the tree with the
// requirement already in place.
DlgComponents::DlgComponents(ComponentManager* manager) : components(manager) {
  RkComponent* main = components->getMainComponent("");
  if (main != nullptr && main->getStatus() == 1) components->requireMainComponent();
  ComponentManager::MarkNeedForRequired needs(components);
  components->accept(needs);
}

// Status 3 is dealt with first, then the current selection decides between the unchecking and the
// checking half. Both halves collect the whole chain of affected names, ask one question about it,
// change those components and only then change `c`. With an empty chain no question is asked.
void DlgComponents::toggle(RkComponent* c) {
  TextDlgMaker maker;
  if (c->getStatus() == 3) {
    // A radio member with status 3 is selected at once, without the dependency question. Any other
    // component with status 3 ends in an error, which show() turns into a message.
    if (c->radioGroup.get() != nullptr) {
      c->select(true);
      return;
    }
    throw error(2, 1, 1, 1) << fill("err_comp_instalr", {c->name});
  }
  const std::string productId = c->getProductId();
  if (c->selected) {
    // A required component stays: refuse before anything else changes.
    if (c->required) {
      c->select(false);
      return;
    }
    // The chain is followed to its end before asking: if unchecking `c` takes B along and B takes
    // D along, the single question lists "B, D".
    const std::vector<std::string> names = closure(
        *components, c, [this](RkComponent* x) { return components->getComponentsForUncheckWith(x); });
    if (!names.empty()) {
      const std::string question = TextDialog::text("components_uncheck_also") + "\n\n" +
                                   joined(names) + "\n\n" +
                                   TextDialog::text("components_deselect_them");
      // Nothing has been changed up to here, so any result but kYes leaves the selection as it
      // was.
      if (ask(maker.makeYesNo(question)) != kYes) return;
      // The last argument tells the two directions apart: 1 here for unchecking, 0 below for
      // checking.
      ComponentManager::MarkSpecifiedNamesComponents mark(components, productId, names, 1);
      components->accept(mark);
    }
    // closure() leaves the start out of its result, so the component itself needs a call of its
    // own.
    c->select(false);
    return;
  }
  // The same steps in the other direction: the names now are those that have to be checked along
  // with `c`.
  const std::vector<std::string> names = closure(
      *components, c, [this](RkComponent* x) { return components->getComponentsForCheckWith(x); });
  if (!names.empty()) {
    const std::string question = TextDialog::text("components_need_also") + "\n\n" +
                                 joined(names) + "\n\n" +
                                 TextDialog::text("components_select_them");
    if (ask(maker.makeYesNo(question)) != kYes) return;
    ComponentManager::MarkSpecifiedNamesComponents mark(components, productId, names, 0);
    components->accept(mark);
  }
  c->select(true);
}

// The base constructor has already marked the required components when this body runs. The
// selected releases give the product pairs in catalogue order, and that order later decides the
// numbers on the page.
TextDlgComponents::TextDlgComponents(ComponentManager* manager, BuildManager* catalogue)
    : DlgComponents(manager), catalogue_(catalogue) {
  for (const auto& release : catalogue_->releases) {
    if (release->selected) selectedProducts_.emplace_back(release->prod()->id, release->prod()->name);
  }
  // This must come before front(), which is undefined on an empty vector.
  if (selectedProducts_.empty()) throw internal_error("TextDlgComponents", 29);
  currentProduct_ = selectedProducts_.front().first;
  ComponentManager::MarkComponentsForUpgrade upgrade;
  components->accept(upgrade);
}

// The result keeps the order of selectedProducts_, not the sorted order of the offered set.
// printPage() numbers the products by it and toggleItem() counts through it again, so both have to
// use this method. An offered id that is not selected drops out.
std::vector<std::pair<std::string, std::string> > TextDlgComponents::offeredPairs() const {
  std::vector<std::pair<std::string, std::string> > pairs;
  for (const auto& pair : selectedProducts_) {
    if (offeredProducts.count(pair.first) != 0) pairs.push_back(pair);
  }
  return pairs;
}

// Each call walks the tree with a new counter, so the text follows every change of the selection.
std::string TextDlgComponents::countText(const std::string& productId) const {
  ComponentManager::SelectedCounter counter(productId);
  components->accept(counter);
  return fill("components_page_num_selected", {std::to_string(counter.getSelectedCount()),
                                                std::to_string(counter.getItemCount())});
}

// An empty path_ means the top level, otherwise its last entry is the open subgroup. The result
// refers to the live node list and is no copy, so it has to be fetched again after path_ changes.
const Nodes& TextDlgComponents::currentNodes() const {
  return path_.empty() ? components->getTopNodes() : path_.back()->children;
}

// Only the given nodes are examined, not their children. The result just picks the wording of the
// help text.
bool TextDlgComponents::hasSubGroup(const Nodes& nodes) const {
  return std::any_of(nodes.begin(), nodes.end(), [](const boost::shared_ptr<RkCompNode>& node) {
    return dynamic_cast<RkSubGroup*>(node.get()) != nullptr;
  });
}

// The numbers printed here must match the count in toggleItem(): same start, same order, same
// skipped nodes. With two products listed at the top level they take 1 and 2, so the first item
// gets 3. Inside a subgroup no products are listed and the items start at 1.
void TextDlgComponents::printNodes(const Nodes& nodes) {
  int number = path_.empty() && offeredProducts.size() >= 2
                   ? static_cast<int>(offeredPairs().size()) + 1
                   : 1;
  for (const auto& node : nodes) {
    // Nodes of other products use up no number.
    if (node->getProductId() != currentProduct_) continue;
    if (auto* group = dynamic_cast<RkRadioGroup*>(node.get())) {
      out() << "\n  " << group->getTitle() << "\n";
      // Every member takes a number, while the group's title has none.
      for (RkComponent* member : group->members) {
        out() << std::setw(2) << number++ << ". (" << member->getMark() << ") "
              << member->getTitle() << "\n";
      }
      out() << "\n";
      continue;
    }
    if (auto* component = dynamic_cast<RkComponent*>(node.get())) {
      // A legacy component is neither shown nor counted, and toggleItem() skips it as well.
      if (component->legacy) continue;
      // A required component shows a star in place of the brackets but still takes a number, so
      // the items after it keep their place in the count.
      if (component->required) {
        out() << std::setw(2) << number++ << ".  *  " << component->getTitle() << "\n";
        continue;
      }
    }
    out() << std::setw(2) << number++ << ". [" << node->getMark() << "] " << node->getTitle()
          << "\n";
  }
}

void TextDlgComponents::printPage() {
  if (path_.empty()) {
    const auto pairs = offeredPairs();
    if (offeredProducts.size() < 2) {
      // The offered product may not be among the selected ones, which leaves no pair for the
      // front() calls below.
      if (pairs.empty()) throw internal_error("TextDlgComponents", 95);
      printHeader(text("components_page_hdr1") + pairs.front().second);
      out() << " " << countText(pairs.front().first) << "\n";
    } else {
      printHeader(text("components_page_hdr"));
      out() << text("components_page_body1") << "\n\n";
      int number = 1;
      for (const auto& pair : pairs) {
        out() << number++ << ". (" << (pair.first == currentProduct_ ? '*' : ' ') << ") "
              << pair.second << "  ........ " << countText(pair.first) << "\n";
      }
    }
    std::string currentName;
    for (const auto& pair : selectedProducts_) {
      if (pair.first == currentProduct_) currentName = pair.second;
    }
    out() << "\n" << fill("components_page_body2", {currentName}) << "\n\n";
    printNodes(components->getTopNodes());
    out() << "\n"
          << text("components_page_bottom_head_main")
          << text(hasSubGroup(components->getTopNodes()) ? "components_page_bottom_toggle_groups"
                                                         : "components_page_bottom_toggle_components")
          << text("components_page_bottom_bottom_main");
    return;
  }
  printHeader(text("components_page_hdr") + " / " + path_.back()->name);
  out() << text("components_page_body3") << "\n\n";
  printNodes(path_.back()->children);
  out() << "\n"
        << text("components_page_bottom_head_group")
        << text(hasSubGroup(path_.back()->children) ? "components_page_bottom_toggle_groups"
                                                    : "components_page_bottom_toggle_components")
        << text("components_page_bottom_bottom_group");
}

// Repeats the count of printNodes() until it reaches the typed number. With two products, then a
// radio group of two members and a single component, 1 and 2 switch the product, 3 and 4 are the
// members and 5 is the component.
void TextDlgComponents::toggleItem(int number) {
  int current = 1;
  if (path_.empty() && offeredProducts.size() >= 2) {
    for (const auto& pair : offeredPairs()) {
      // The count advances on a mismatch too, so after this loop it stands at the number of the
      // first node.
      if (current++ == number) {
        currentProduct_ = pair.first;
        return;
      }
    }
  }
  for (const auto& node : currentNodes()) {
    if (node->getProductId() != currentProduct_) continue;
    if (auto* group = dynamic_cast<RkRadioGroup*>(node.get())) {
      for (RkComponent* member : group->members) {
        if (current++ == number) {
          if (member == nullptr) throw internal_error("TextDlgComponents", 294);
          toggle(member);
          return;
        }
      }
      continue;
    }
    auto* component = dynamic_cast<RkComponent*>(node.get());
    if (component != nullptr && component->legacy) continue;
    if (current++ != number) continue;
    if (auto* subgroup = dynamic_cast<RkSubGroup*>(node.get())) {
      // Choosing a subgroup changes no selection. It opens the subgroup, and the next printPage()
      // shows its children.
      path_.push_back(subgroup);
      return;
    }
    if (component == nullptr) throw internal_error("TextDlgComponents", 306);
    toggle(component);
    return;
  }
  // Reached when no item has the number, such as 0 or one past the end.
  showMessage(text("wizard_no_item_num"));
}

// May run repeatedly: each showing starts at the top level, while the selection lives in the
// component manager and is kept.
int TextDlgComponents::show() {
  path_.clear();
  if (!offeredProducts.empty()) {
    // The set is sorted, so the page opens on the smallest product id, not on the first one
    // selected.
    currentProduct_ = *offeredProducts.begin();
  } else {
    // Nothing offered: every selected product is.
    for (const auto& pair : selectedProducts_) offeredProducts.insert(pair.first);
    // The constructor refuses an empty selection, so the set has an element by now.
    currentProduct_ = *offeredProducts.begin();
  }
  if (components->isAllInstalled()) {
    out() << "\n" << text("components_allready_installed") << "\n";
    return kQuit;
  }
  for (;;) {
    printPage();
    const Answer answer = readAnswer(path_.empty() ? 'N' : 'L');
    if (answer.isNumber) {
      // An error from toggle() becomes a message and the page is shown again, so a refused item
      // does not end the wizard.
      try {
        toggleItem(answer.number);
      } catch (const error& e) {
        showMessage(e.getText());
      }
      continue;
    }
    // Fetched after the answer on each pass, because the previous pass may have opened or left a
    // subgroup.
    const Nodes& nodes = currentNodes();
    switch (answer.letter) {
      case 'A':
        components->selectAll(nodes.begin(), nodes.end(), true, currentProduct_);
        break;
      case 'D':
        components->selectAll(nodes.begin(), nodes.end(), false, currentProduct_);
        // Deselecting at the top level can reach what required components need, so the
        // constructor's visitor runs again.
        if (path_.empty()) {
          ComponentManager::MarkNeedForRequired needs(components);
          components->accept(needs);
        }
        break;
      case 'N':
        if (!path_.empty()) {
          // Inside a subgroup N only goes up one level. The page is left from the top level, and
          // only with something selected.
          path_.pop_back();
        } else if (components->isAnySelected()) {
          return kNext;
        } else {
          showMessage(text("components_atleast_one"));
        }
        break;
      case 'L':
        if (path_.empty()) {
          showMessage(text("wizard_listed_only"));
        } else {
          path_.pop_back();
        }
        break;
      case 'P':
        if (path_.empty()) return kBack;
        showMessage(text("wizard_listed_only"));
        break;
      case 'Q':
        return kQuit;
      default:
        showMessage(text("wizard_listed_only"));
    }
  }
}

}  // namespace textui
