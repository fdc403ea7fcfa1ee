#include "components/component.h"

#include "catalogue/build.h"
#include "catalogue/release.h"
#include "common/error.h"
#include "common/not_available.h"

RkCompNode::~RkCompNode() = default;

Component::Component(const std::string& componentName, const std::string& componentDescription,
                     const std::string& componentEnvironment,
                     const std::vector<KeyPackageSet>& sets)
    : name(componentName),
      description(componentDescription),
      environment(componentEnvironment),
      keyPackageSets(sets) {}

Component::~Component() = default;

bool Component::isStdBased() const { not_available("Component::isStdBased"); }

bool Component::isRpmBased() const { not_available("Component::isRpmBased"); }

bool Component::isPkgBased() const { not_available("Component::isPkgBased"); }

bool Component::isDebBased() const { not_available("Component::isDebBased"); }

RkComponent::RkComponent(const boost::shared_ptr<Build>& componentBuild,
                         const std::string& componentName,
                         const std::string& componentDescription,
                         const std::string& componentEnvironment,
                         const std::vector<KeyPackageSet>& sets)
    : Component(componentName, componentDescription, componentEnvironment, sets),
      build(componentBuild) {
  if (!build) throw internal_error("RkComponent", 46);
}

RkComponent::~RkComponent() = default;

std::string RkComponent::getProductId() const {
  if (!build || !build->release || !build->release->prod()) return "";
  return build->release->prod()->id;
}
