/*
 * Renders component tree nodes as short text and looks up packages by name, so that tests can
 * compare plain strings. outline() joins the top-level nodes with spaces, and node() recurses
 * through subgroups, giving for example "a [g: b (r: c d)]".
 */
#include "loader/tests/loader_test_support.h"

#include <cstring>

#include "components/rk_group.h"
#include "packages/package.h"

namespace loader_test {

namespace {

std::string node(const boost::shared_ptr<RkCompNode>& item) {
  if (const RkComponent* component = dynamic_cast<const RkComponent*>(item.get())) {
    return component->name;
  }
  if (const RkRadioGroup* radio = dynamic_cast<const RkRadioGroup*>(item.get())) {
    std::string text = "(" + radio->name + ":";
    for (const RkComponent* member : radio->members) text += " " + member->name;
    return text + ")";
  }
  if (const RkSubGroup* group = dynamic_cast<const RkSubGroup*>(item.get())) {
    std::string text = "[" + group->name + ":";
    for (const auto& child : group->children) text += " " + node(child);
    return text + "]";
  }
  // Reached for a node of another type and also for a null pointer, since dynamic_cast turns null
  // into null.
  return "?";
}

}  // namespace

std::string outline(const ComponentManager::nodes_t& nodes) {
  std::string text;
  for (const auto& item : nodes) text += (text.empty() ? "" : " ") + node(item);
  return text;
}

bool listed(const Repository& repository, const std::string& name) {
  for (const Package* package : repository.pkgList()) {
    if (name == package->getName()) return true;
  }
  return false;
}

}  // namespace loader_test
