#include "components/component.h"

#include "common/not_available.h"

RkCompNode::~RkCompNode() = default;

Component::~Component() = default;

bool Component::isStdBased() const { not_available("Component::isStdBased"); }

bool Component::isRpmBased() const { not_available("Component::isRpmBased"); }

bool Component::isPkgBased() const { not_available("Component::isPkgBased"); }

bool Component::isDebBased() const { not_available("Component::isDebBased"); }

RkComponent::~RkComponent() = default;
