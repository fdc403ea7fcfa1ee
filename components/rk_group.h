#ifndef ZIRADIZI_COMPONENTS_RK_GROUP_H
#define ZIRADIZI_COMPONENTS_RK_GROUP_H

// The inner nodes of the component tree: `RkSubGroup`, a named folder of
// nodes, and `RkRadioGroup`, a set of alternative components. Both derive
// from `RkGroup`, itself a node of the tree.
//
// This build holds their data and the operations the build loader uses to
// fill them; the marks, titles and group status come with the selection
// rules.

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

  bool isEmpty() const override { return members.empty(); }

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
