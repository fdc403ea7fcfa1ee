#include "components/rk_group.h"

#include "catalogue/release.h"

RkGroup::RkGroup(const std::string& groupName, const std::string& groupTitle,
                 const boost::shared_ptr<Release>& groupRelease)
    : name(groupName), title(groupTitle), release(groupRelease) {}

RkGroup::~RkGroup() = default;

std::string RkGroup::getProductId() const {
  if (!release || !release->prod()) return "";
  return release->prod()->id;
}

RkSubGroup::RkSubGroup(const std::string& groupName, const std::string& groupTitle,
                       const boost::shared_ptr<Release>& groupRelease)
    : RkGroup(groupName, groupTitle, groupRelease) {}

RkSubGroup::~RkSubGroup() = default;

RkRadioGroup::RkRadioGroup(const std::string& groupName, const std::string& groupTitle,
                           const boost::shared_ptr<Release>& groupRelease)
    : RkGroup(groupName, groupTitle, groupRelease) {}

RkRadioGroup::~RkRadioGroup() = default;

void RkRadioGroup::addComponent(RkComponent* component) {
  members.push_back(component);
  component->radioGroup = checked_pointer<RkRadioGroup>(this);
}

void RkRadioGroup::addAllowedSwitch(const std::string& from, const std::string& to) {
  allowedSwitches.emplace_back(from, to);
}
