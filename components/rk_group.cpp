/*
 * Gives the inner nodes of the component tree their marks, titles and status, all worked out from
 * the nodes below at each call, so nothing has to be refreshed after a change. A subgroup sums up
 * the marks of its direct children, which may be groups themselves. A radio group keeps no
 * selection of its own: it reads the members' selected flags and falls back on their status and
 * then on the default. Members and allowed switches have to be added before
 * drop_not_allowed_switches, which unlinks the members that the installed one may not be replaced
 * by.
 */
#include "components/rk_group.h"

#include <algorithm>
#include <sstream>

#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "log/log.h"

namespace {

std::string addressOf(const void* pointer) {
  std::ostringstream out;
  out << pointer;
  return out.str();
}

}  // namespace

// ---- RkGroup

RkGroup::RkGroup(const std::string& groupName, const std::string& groupTitle,
                 const boost::shared_ptr<Release>& groupRelease)
    : name(groupName), title(groupTitle), release(groupRelease) {}

RkGroup::~RkGroup() = default;

std::string RkGroup::getTitle() const { return title; }

std::string RkGroup::getProductId() const {
  // A release without a product gives "" as well, and both tests are needed before the id is read.
  if (!release || !release->prod()) return "";
  return release->prod()->id;
}

// ---- RkSubGroup

RkSubGroup::RkSubGroup(const std::string& groupName, const std::string& groupTitle,
                       const boost::shared_ptr<Release>& groupRelease)
    : RkGroup(groupName, groupTitle, groupRelease) {}

RkSubGroup::~RkSubGroup() = default;

char RkSubGroup::getMark() const {
  if (children.empty()) return ' ';
  // Marks of '*' and '*' give '*'; '*' and ' ' give '.'. A nested subgroup that is itself mixed
  // hands up its '.', so the mixture shows at every level above it.
  const char first = children.front()->getMark();
  for (const boost::shared_ptr<RkCompNode>& child : children) {
    if (child->getMark() != first) return '.';
  }
  return first;
}

std::string RkSubGroup::getTitle() const {
  std::size_t marked = 0;
  for (const boost::shared_ptr<RkCompNode>& child : children) {
    // Direct children are counted, and a nested subgroup counts as one even when partly selected:
    // the marks '*', '.' and ' ' give "2 of 3".
    if (child->getMark() != ' ') ++marked;
  }
  std::ostringstream out;
  out << "<+> " << title << " // " << marked << " of " << children.size()
      << " components selected";
  return out.str();
}

// ---- RkRadioGroup

RkRadioGroup::RkRadioGroup(const std::string& groupName, const std::string& groupTitle,
                           const boost::shared_ptr<Release>& groupRelease)
    : RkGroup(groupName, groupTitle, groupRelease) {}

RkRadioGroup::~RkRadioGroup() {
  LogStream(3) << "DEBUG: ~RkRadioGroup: " + name + " (" + addressOf(this) + ")" << std::endl;
}

void RkRadioGroup::addComponent(RkComponent* component) {
  // The order of adding matters: getSelected and getDefault take the first match,
  // getCurrentComponent the last installed one. Members are plain pointers, so a component has to
  // outlive its entry here.
  members.push_back(component);
  component->radioGroup = checked_pointer<RkRadioGroup>(this);
}

void RkRadioGroup::addAllowedSwitch(const std::string& from, const std::string& to) {
  allowedSwitches.emplace_back(from, to);
}

char RkRadioGroup::getMark() const { return isSelected() ? '*' : ' '; }

bool RkRadioGroup::isSelected() const { return getSelected() != nullptr; }

RkComponent* RkRadioGroup::getSelected() const {
  for (RkComponent* member : members) {
    if (member->selected) return member;
  }
  return nullptr;
}

int RkRadioGroup::getStatus() const {
  if (members.empty()) return 0;
  // A selected member decides alone, even when another is further on: a selected member with
  // status 1 gives 1 beside one with status 3.
  if (const RkComponent* chosen = getSelected()) return chosen->getStatus();
  // Without a choice the group is as far as its most advanced member: an
  // installable member keeps the group installable even when members
  // listed after it are unavailable.
  bool upToDate = false;
  bool upgradable = false;
  bool installable = false;
  for (const RkComponent* member : members) {
    switch (member->getStatus()) {
      case 3:
        upToDate = true;
        break;
      case 2:
        upgradable = true;
        break;
      case 1:
        installable = true;
        break;
      default:
        break;
    }
  }
  if (upToDate) return 3;
  if (upgradable) return 2;
  if (installable) return 1;
  return 4;
}

RkComponent* RkRadioGroup::getDefault() const {
  RkComponent* fallback = nullptr;
  for (RkComponent* member : members) {
    // A legacy member is passed over even when it bears the default's name; the first non-legacy
    // member then stands in. A group without non-legacy members, an empty one included, ends in
    // the internal error.
    if (member->legacy) continue;
    if (fallback == nullptr) fallback = member;
    if (member->name == defaultName) return member;
  }
  if (fallback == nullptr) throw internal_error("RkRadioGroup", 126);
  return fallback;
}

RkComponent* RkRadioGroup::getCurrentComponent() const {
  if (RkComponent* chosen = getSelected()) return chosen;
  RkComponent* installed = nullptr;
  for (RkComponent* member : members) {
    if (member->legacy) continue;
    const int current = member->getStatus();
    // No break, so a later installed member replaces an earlier one.
    if (current == 3 || current == 2) installed = member;
  }
  if (installed != nullptr) return installed;
  return getDefault();
}

void RkRadioGroup::drop_not_allowed_switches() {
  if (!restrictSwitches) return;
  const RkComponent* installed = nullptr;
  for (const RkComponent* member : members) {
    const int current = member->getStatus();
    if (current == 2 || current == 3) {
      installed = member;
      break;
    }
  }
  const std::string from = installed != nullptr ? installed->name : std::string();
  LogStream(3) << "DEBUG: drop_not_allowed_switches: from=" + from << std::endl;
  // With nothing installed there is no switch to judge, and all members stay.
  if (from.empty()) return;

  bool restart = true;
  // Erasing invalidates the iterator, so the scan starts again after each removal. It ends because
  // every restart leaves one member fewer.
  while (restart) {
    restart = false;
    for (auto it = members.begin(); it != members.end(); ++it) {
      RkComponent* member = *it;
      if (member == installed) continue;
      const std::string& to = member->name;
      LogStream(3) << "DEBUG: drop_not_allowed_switches: to=" << to << std::endl;
      const bool allowed =
          std::any_of(allowedSwitches.begin(), allowedSwitches.end(),
                      [&](const std::pair<std::string, std::string>& pair) {
                        // Direction counts: with A installed and the pair (A, B), B stays and C
                        // goes; a pair (B, A) would not keep B.
                        return pair.first == from && pair.second == to;
                      });
      LogStream(3) << "DEBUG: drop_not_allowed_switches: allowed=" << allowed << std::endl;
      if (!allowed) {
        LogStream(3) << "DEBUG: drop_not_allowed_switches: erase component " << addressOf(member)
                     << " " << to << std::endl;
        // Cleared so that the component no longer points at a group that has stopped listing it.
        // The component itself lives on, as the group does not own it.
        member->radioGroup = checked_pointer<RkRadioGroup>();
        members.erase(it);
        restart = true;
        break;
      }
    }
  }
}
