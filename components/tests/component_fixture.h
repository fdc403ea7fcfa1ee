// Small component trees built in code for the component model tests.

#ifndef ZIRADIZI_COMPONENTS_TESTS_COMPONENT_FIXTURE_H
#define ZIRADIZI_COMPONENTS_TESTS_COMPONENT_FIXTURE_H

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <tinyxml.h>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/build_owner.h"
#include "components/component_manager.h"
#include "components/rk_group.h"

namespace component_test {

// A build of product `productId`, release "<productId>-r" 1.0, for Linux of
// `vendor` `version` on `arch`; the pointer keeps the release too.
inline boost::shared_ptr<Build> buildFor(const std::string& productId,
                                         const std::string& vendor = "Debian",
                                         const std::string& version = "12",
                                         const std::string& arch = "x86_64") {
  boost::shared_ptr<Product> product(new Product(productId, productId));
  boost::shared_ptr<Release> release(new Release(product, productId + "-r", "r", "1.0", "1.0"));
  return catalogue_test::holdingRelease(boost::shared_ptr<Build>(
      new Build(release, "Linux", vendor, version, arch, "", "", "x.build.inf3", "")));
}

// The same on Debian 12 x86_64, with its release checked against the
// system: actual and not installed.
inline boost::shared_ptr<Build> buildOf(const std::string& productId) {
  boost::shared_ptr<Build> build = buildFor(productId);
  build->release.lock()->actuality = Release::ACTUAL;
  build->release.lock()->update_mode = Release::MODE_INSTALL;
  return build;
}

// A manager with two products, "A" and "B". Components are created through
// the manager (so it owns them) with a status already computed.
struct Tree {
  ComponentManager manager;
  boost::shared_ptr<Build> a = buildOf("A");
  boost::shared_ptr<Build> b = buildOf("B");

  // A component of product A (or of `build`), not placed in the tree.
  RkComponent* make(const std::string& name, unsigned status,
                    const boost::shared_ptr<Build>& build = boost::shared_ptr<Build>()) {
    boost::shared_ptr<RkComponent> c =
        manager.createComponent(build ? build : a, name, name + " description", "", {});
    c->status = status;
    return c.get();
  }
  // The same, appended to the top-level nodes.
  RkComponent* top(const std::string& name, unsigned status,
                   const boost::shared_ptr<Build>& build = boost::shared_ptr<Build>()) {
    RkComponent* c = make(name, status, build);
    manager.nodes.push_back(manager.sharedComponent(c));
    return c;
  }
  // A radio group of product A with the given members, not placed.
  boost::shared_ptr<RkRadioGroup> radio(const std::string& name,
                                        std::initializer_list<RkComponent*> members,
                                        const std::string& defaultName = "") {
    boost::shared_ptr<RkRadioGroup> group(new RkRadioGroup(name, name + " title", a->release.lock()));
    group->defaultName = defaultName;
    for (RkComponent* member : members) group->addComponent(member);
    return group;
  }
  boost::shared_ptr<RkCompNode> node(RkComponent* component) {
    return manager.sharedComponent(component);
  }
  // The names (components) and "group:<name>" (groups) of a node list.
  static std::vector<std::string> names(const ComponentManager::nodes_t& list) {
    std::vector<std::string> out;
    for (const boost::shared_ptr<RkCompNode>& n : list) {
      if (const RkComponent* c = dynamic_cast<const RkComponent*>(n.get())) {
        out.push_back(c->name);
      } else if (const RkGroup* g = dynamic_cast<const RkGroup*>(n.get())) {
        out.push_back("group:" + g->name);
      }
    }
    return out;
  }
};

// Gives the component the actions "prep" "execute", "post" "execute" and
// "pkgs" "rollback", each of which appends its word ("prep", "post",
// "pkgs-rollback") and a line end to the file `record`.
inline void recordingActions(RkComponent& component, const std::string& record) {
  TiXmlElement actions("bootstrapper");
  for (const char* act : {"prep execute prep", "post execute post", "pkgs rollback pkgs-rollback"}) {
    std::istringstream words(act);
    std::string sequence, stage, word;
    words >> sequence >> stage >> word;
    TiXmlElement action("action");
    action.SetAttribute("sequence", sequence.c_str());
    action.SetAttribute("stage", stage.c_str());
    action.SetAttribute("exec-cmd", ("echo " + word + " >> " + record).c_str());
    actions.InsertEndChild(action);
  }
  component.bootstrapper.parseActions(&actions);
}

}  // namespace component_test

#endif
