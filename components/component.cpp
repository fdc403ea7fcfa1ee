/*
 * Answers questions about a component and changes its selection state. The package tests look at
 * the first package entry only. RkComponent stores a raw status that getStatus turns into the
 * value callers see; status words, select and requires go through it, and reading it before a
 * status is set throws. select enforces the availability and required rules and keeps a radio
 * group to one choice, while setRequired and setUnavailable write their fields directly.
 */
#include "components/component.h"

#include <boost/format.hpp>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/rk_group.h"
#include "core/opsys.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/deb_package.h"
#include "packages/package.h"
#include "packages/pkg_package.h"
#include "packages/rpm_package.h"
#include "packages/std_package.h"

RkCompNode::~RkCompNode() = default;

// ---- Component

Component::Component(const std::string& componentName, const std::string& componentDescription,
                     const std::string& componentEnvironment,
                     const std::vector<KeyPackageSet>& sets)
    : name(componentName),
      description(componentDescription),
      environment(componentEnvironment),
      keyPackageSets(sets) {}

Component::~Component() = default;

// The front entry may itself be null. A dynamic_cast of null gives null, so the four kind tests
// then answer false instead of failing; only an empty list throws.
const Package* Component::firstPackage() const {
  if (packages.empty()) {
    throw error(1, 1, 1, 3) << boost::format(Messages::getMessage("err_empty_comp")) % name;
  }
  return packages.front();
}

bool Component::isStdBased() const {
  return dynamic_cast<const StdPackage*>(firstPackage()) != nullptr;
}

bool Component::isRpmBased() const {
  return dynamic_cast<const RPMPackage*>(firstPackage()) != nullptr;
}

bool Component::isPkgBased() const {
  return dynamic_cast<const PkgPackage*>(firstPackage()) != nullptr;
}

bool Component::isDebBased() const {
  return dynamic_cast<const DebPackage*>(firstPackage()) != nullptr;
}

// ---- RkComponent

RkComponent::RkComponent(const boost::shared_ptr<Build>& componentBuild,
                         const std::string& componentName,
                         const std::string& componentDescription,
                         const std::string& componentEnvironment,
                         const std::vector<KeyPackageSet>& sets)
    : Component(componentName, componentDescription, componentEnvironment, sets),
      build(componentBuild) {
  // Later code follows build without testing it, for example select through getQualifiedName's
  // callers and setMicroUpdateAvailable, so an empty pointer is stopped here.
  if (!build) throw internal_error("RkComponent", 46);
}

RkComponent::~RkComponent() = default;

char RkComponent::getMark() const {
  // Tested before the status, so a selected component gets its mark even when its status is still
  // 0, which getStatus would reject.
  if (selected) return '*';
  const int current = getStatus();
  if (current == 3) return '=';
  if (current == 4) return '!';
  return ' ';
}

std::string RkComponent::getTitle() const { return description; }

std::string RkComponent::getProductId() const {
  if (!build) return "";
  // The build refers to its release weakly. The locked copy keeps the release alive while the
  // product is read, and an expired release counts as no product.
  const boost::shared_ptr<Release> release = build->release.lock();
  if (!release || !release->prod()) return "";
  return release->prod()->id;
}

std::string RkComponent::getQualifiedName() const {
  const std::string product = getProductId();
  return product.empty() ? name : product + "/" + name;
}

bool RkComponent::isEnvironmentSuitable() const { return isEnvironmentSuitable(Opsys()); }

bool RkComponent::isEnvironmentSuitable(const Opsys& os) const {
  const std::string& system = os.getEnvironment();
  if (environment.empty()) return true;
  if (system.empty() && environment == "dedicated") return true;
  // Equality alone is not enough: "zb" on a "zb" system fits, but any other name fails even when
  // both sides agree. "dedicated" fits only through the empty system name above.
  if (system == environment && (environment == "zb" || environment == "rezer")) return true;
  return false;
}

void RkComponent::requireChecked() const {
  if (status == 0) throw internal_error("RkComponent", 58);
}

int RkComponent::getStatus() const {
  requireChecked();
  // The stored status stays 3; only the value read changes. With status 3 and microUpdate set,
  // callers see 2, the word "upgrade" and a blank mark instead of '='.
  if (status == 3 && microUpdate) return 2;
  return static_cast<int>(status);
}

std::string RkComponent::getStatusWord() const {
  switch (getStatus()) {
    case 1:
      return "install";
    case 2:
      return "upgrade";
    case 3:
      return "up2date";
    case 4:
      return "error";
    default:
      // Status 0 has already thrown inside getStatus, so this catches values above 4.
      throw error(3, 1, 1, 3) << Messages::getMessage("err_unkn_comp_status");
  }
}

int RkComponent::getServerBuildTime() const {
  requireChecked();
  return availableTime;
}

int RkComponent::getLocalBuildTime() const {
  requireChecked();
  return installedTime;
}

std::string RkComponent::getServerVersion() const {
  requireChecked();
  return availableVersion;
}

std::string RkComponent::getLocalVersion() const {
  requireChecked();
  return installedVersion;
}

std::string RkComponent::getInstalledVersion() const { return getLocalVersion(); }

std::string RkComponent::getAvailableVersion() const { return getServerVersion(); }

// Leaves the selected flag alone, so a component chosen earlier stays chosen; select refuses it
// from now on.
void RkComponent::setUnavailable() { status = 4; }

void RkComponent::select(bool on) {
  if (getStatus() == 4) {
    // Refused before anything changes, so that the group keeps its choice.
    throw error(1, 1, 1, 2) << boost::format(Messages::getMessage("err_comp_notavail")) %
                                   getQualifiedName();
  }
  if (required && !on) {
    throw error(2, 1, 1, 1) << boost::format(Messages::getMessage("err_comp_required")) %
                                   getQualifiedName();
  }
  // Selecting one alternative deselects the others, a required one too: the
  // group is satisfied by the member chosen.
  if (radioGroup.get() != nullptr) {
    // The flags are written directly because calling select(false) on a member would refuse a
    // required one and would enter this loop again for the same group.
    for (RkComponent* member : radioGroup->members) member->selected = false;
  }
  // With on false, the group is left without any chosen member.
  selected = on;
}

// Does not clear the other members of a radio group, so callers that need a single choice call
// select(true) first.
void RkComponent::setRequired() {
  selected = true;
  required = true;
}

void RkComponent::setMicroUpdateAvailable() {
  LogStream(3) << "DEBUG: RkComponent::setMicroUpdateAvailable: " << name << " have microupdate\n";
  // The flag changes the result of getStatus only while the stored status is 3; a component to
  // install or in error reads as before.
  microUpdate = true;
  if (const boost::shared_ptr<Release> release = build->release.lock()) {
    release->markMicroUpdatesAvailable();
  }
}

// Tries three routes in turn: a required name, a hardwired name, and a required radio group. Each
// also depends on the status of the other component, so the answer can change after a new
// installation check.
bool RkComponent::requires(const RkComponent* other) const {
  if (getProductId() != other->getProductId()) return false;
  for (const std::string& needed : requiredNames) {
    if (needed == other->name && other->getStatus() == 1) return true;
  }
  // The link is read from the other side: the other component lists this one in hardwiredWith, and
  // it counts only when the other reads as an upgrade.
  for (const std::string& wired : other->hardwiredWith) {
    if (wired == name && other->getStatus() == 2) return true;
  }
  if (other->radioGroup.get() != nullptr && other->radioGroup->getStatus() == 1) {
    const RkRadioGroup& group = *other->radioGroup;
    for (const std::string& needed : requiredNames) {
      if (needed != group.name) continue;
      // A chosen member replaces the default. For a group with members a and b and default a, a is
      // needed while nothing is chosen; once b is selected, b is needed and a no longer is.
      if (group.isSelected()) {
        if (other->selected) return true;
      } else if (other->name == group.defaultName) {
        LogStream(3) << "DEBUG: requires '" << group.name << "' from component " << name
                     << " was matched to component " << other->name << std::endl;
        return true;
      }
    }
  }
  return false;
}
