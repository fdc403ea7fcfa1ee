#ifndef ZIRADIZI_COMPONENTS_RK_GROUP_H
#define ZIRADIZI_COMPONENTS_RK_GROUP_H

// The inner nodes of the component tree: `RkSubGroup`, a named folder of
// nodes, and `RkRadioGroup`, a set of alternative components. Both derive
// from `RkGroup`, itself a node of the tree.
//
// A subgroup owns its children; a radio group refers to its members, which
// the component manager owns.

#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "components/component.h"

class Release;

class RkGroup : public RkCompNode {
 public:
  RkGroup(const std::string& name, const std::string& title,
          const boost::shared_ptr<Release>& release);
  ~RkGroup() override;

  // The title.
  std::string getTitle() const override;
  // The id of the product of the group's release ("" without one).
  std::string getProductId() const override;
  // True when the group has no children (subgroup) or no members (radio
  // group).
  virtual bool isEmpty() const = 0;

  std::string name;
  std::string title;
  boost::shared_ptr<Release> release;
};

class RkSubGroup : public RkGroup {
 public:
  // An empty subgroup.
  RkSubGroup(const std::string& name, const std::string& title,
             const boost::shared_ptr<Release>& release);
  ~RkSubGroup() override;

  // ' ' without children, the children's common mark, '.' when they differ.
  char getMark() const override;
  // "<+> <title> // <n> of <m> components selected": m children, n of them
  // with a mark other than ' '.
  std::string getTitle() const override;
  bool isEmpty() const override { return children.empty(); }

  // The subgroup's nodes in order; the subgroup owns them.
  std::vector<boost::shared_ptr<RkCompNode>> children;
};

class RkRadioGroup : public RkGroup {
 public:
  // An empty radio group without switch rules.
  RkRadioGroup(const std::string& name, const std::string& title,
               const boost::shared_ptr<Release>& release);
  ~RkRadioGroup() override;

  // '*' when a member is selected, else ' '.
  char getMark() const override;
  bool isEmpty() const override { return members.empty(); }

  bool isSelected() const;
  // The first selected member, or null.
  RkComponent* getSelected() const;
  // The status of the group: 0 without members; the first selected
  // member's; otherwise 3 when a member is up to date, else 2 when one is
  // upgradable, else 1 when one can be installed, else 4.
  int getStatus() const;
  // The first non-legacy member named like the default, else the first
  // non-legacy member; none is the internal error of RkRadioGroup, line 126.
  RkComponent* getDefault() const;
  // The member that stands for the group: the selected one, else the last
  // installed (status 2 or 3) non-legacy one, else the default.
  RkComponent* getCurrentComponent() const;
  // With switch rules, removes every member that the installed member (the
  // first with status 2 or 3) may not be switched to, clearing its link.
  void drop_not_allowed_switches();

  // Appends the component to the members and points its radio-group link at
  // this group. The group does not own its members.
  void addComponent(RkComponent* component);
  // Appends a (from, to) pair to the allowed switches.
  void addAllowedSwitch(const std::string& from, const std::string& to);

  std::vector<RkComponent*> members;
  std::string defaultName;
  std::vector<std::pair<std::string, std::string>> allowedSwitches;
  bool restrictSwitches = false;
};

#endif
