#include "components/component_manager.h"

#include "common/error.h"
#include "common/not_available.h"
#include "components/rk_group.h"

ComponentManager::Visitor::~Visitor() = default;

ComponentManager::MarkSpecifiedNamesComponents::MarkSpecifiedNamesComponents(
    ComponentManager* /*manager*/, const std::string& /*productId*/,
    const std::vector<std::string>& /*names*/, int /*mode*/) {
  not_available("ComponentManager::MarkSpecifiedNamesComponents");
}

ComponentManager::MarkSpecifiedNamesComponents::~MarkSpecifiedNamesComponents() = default;

void ComponentManager::MarkSpecifiedNamesComponents::visit(RkComponent* /*component*/) {
  not_available("ComponentManager::MarkSpecifiedNamesComponents::visit");
}

ComponentManager::ComponentManager() = default;

ComponentManager::~ComponentManager() = default;

void ComponentManager::accept(Visitor& visitor) const {
  for (const boost::shared_ptr<RkCompNode>& node : nodes) walk(node, visitor);
}

void ComponentManager::walk(const boost::shared_ptr<RkCompNode>& node, Visitor& visitor) const {
  // A copy keeps the node alive while the visitor works on it.
  const boost::shared_ptr<RkCompNode> held = node;
  if (RkComponent* component = dynamic_cast<RkComponent*>(held.get())) {
    visitor.visit(component);
  } else if (RkRadioGroup* radio = dynamic_cast<RkRadioGroup*>(held.get())) {
    visitor.beginRadioGroup(radio);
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

RkComponent* ComponentManager::getMainComponent(const std::string& /*productId*/) const {
  not_available("ComponentManager::getMainComponent");
}

std::vector<std::string> ComponentManager::getComponentsForCheckWith(
    RkComponent* /*component*/) const {
  not_available("ComponentManager::getComponentsForCheckWith");
}

void ComponentManager::selectAll(NodeIterator /*first*/, NodeIterator /*last*/, bool /*select*/,
                                 const std::string& /*productId*/) {
  not_available("ComponentManager::selectAll");
}
