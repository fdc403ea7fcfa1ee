#include "components/component_manager.h"

#include "common/not_available.h"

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

ComponentManager::ComponentManager() { not_available("ComponentManager"); }

ComponentManager::~ComponentManager() = default;

void ComponentManager::accept(Visitor& /*visitor*/) const {
  not_available("ComponentManager::accept");
}

const ComponentManager::nodes_t& ComponentManager::getTopNodes() const {
  not_available("ComponentManager::getTopNodes");
}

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
