// The walk of the component tree over components, subgroups and radio
// groups.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/build_owner.h"
#include "components/component_manager.h"
#include "components/rk_group.h"
#include "core/tests/test_support.h"

namespace {

// Builds component trees by hand and checks the order in which ComponentManager::accept walks
// them. Recorder turns each callback of the walk into a string, with one string for the begin and
// one for the end of a group, so that order and nesting can be compared as one flat list. The same
// tree is walked again with a Stranger added, to see where the walk stops and with which error.
// The groups get their release by locking the build's weak pointer, so the release must outlive
// the local pointer in buildOf. The last test checks that a component without a build cannot be
// constructed.
boost::shared_ptr<Build> buildOf(const std::string& productId) {
  boost::shared_ptr<Product> product(new Product(productId, productId));
  boost::shared_ptr<Release> release(new Release(product, "r", "r", "1.0", "1.0"));
  return catalogue_test::holdingRelease(boost::shared_ptr<Build>(
      new Build(release, "Linux", "Debian", "12", "x86_64", "", "", "x.build.inf3", "")));
}

// Records every call of the walk.
class Recorder : public ComponentManager::Visitor {
 public:
  void visit(RkComponent* component) override {
    // The product id goes in front because both products have a component named base: A/base and
    // B/base stay distinct in the list.
    calls.push_back(component->getProductId() + "/" + component->name);
  }
  void beginRadioGroup(RkRadioGroup* group) override { calls.push_back("radio " + group->name); }
  void endRadioGroup(RkRadioGroup* group) override { calls.push_back("/radio " + group->name); }
  void beginSubGroup(RkSubGroup* group) override { calls.push_back("sub " + group->name); }
  void endSubGroup(RkSubGroup* group) override { calls.push_back("/sub " + group->name); }

  std::vector<std::string> calls;
};

// A node of no known kind.
class Stranger : public RkCompNode {
 public:
  char getMark() const override { return ' '; }
  std::string getTitle() const override { return ""; }
  std::string getProductId() const override { return ""; }
};

TEST(ComponentTree, WalkVisitsEveryComponentDepthFirstInListOrder) {
  const boost::shared_ptr<Build> a = buildOf("A");
  const boost::shared_ptr<Build> b = buildOf("B");
  ComponentManager manager;
  Recorder empty;
  manager.accept(empty);
  EXPECT_TRUE(empty.calls.empty());

  boost::shared_ptr<RkComponent> apache(new RkComponent(a, "apache", "", "", {}));
  boost::shared_ptr<RkComponent> nginx(new RkComponent(a, "nginx", "", "", {}));
  boost::shared_ptr<RkRadioGroup> web(new RkRadioGroup("web", "Web", a->release.lock()));
  web->addComponent(apache.get());
  web->addComponent(nginx.get());
  boost::shared_ptr<RkSubGroup> inner(new RkSubGroup("inner", "Inner", a->release.lock()));
  inner->children.push_back(web);
  boost::shared_ptr<RkSubGroup> outer(new RkSubGroup("outer", "Outer", a->release.lock()));
  outer->children.push_back(boost::shared_ptr<RkCompNode>(new RkComponent(a, "mail", "", "", {})));
  outer->children.push_back(inner);
  // A group without children, and of the other release: the walk must still report its begin and
  // its end, back to back.
  outer->children.push_back(boost::shared_ptr<RkSubGroup>(new RkSubGroup("none", "", b->release.lock())));
  manager.nodes = {boost::shared_ptr<RkCompNode>(new RkComponent(a, "base", "", "", {})), outer,
                   boost::shared_ptr<RkCompNode>(new RkComponent(b, "base", "", "", {}))};

  Recorder recorder;
  manager.accept(recorder);
  EXPECT_EQ((std::vector<std::string>{"A/base", "sub outer", "A/mail", "sub inner", "radio web",
                                      "A/apache", "A/nginx", "/radio web", "/sub inner",
                                      "sub none", "/sub none", "/sub outer", "B/base"}),
            recorder.calls);
  // Adding a component to a radio group also sets the component's link back to that group.
  EXPECT_EQ(web.get(), apache->radioGroup.get());
  EXPECT_EQ("A", web->getProductId());
  EXPECT_FALSE(web->isEmpty());
  EXPECT_TRUE(RkSubGroup("e", "", b->release.lock()).isEmpty());

  // A node of no known kind stops the walk with the internal error.
  outer->children.push_back(boost::shared_ptr<RkCompNode>(new Stranger));
  // A fresh recorder, so that the last entry checked below belongs to this walk.
  Recorder stopped;
  const auto e = core_test::thrown_error([&] { manager.accept(stopped); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(internal_error("ComponentManager", 690).getText(), e->getText());
  // The stranger is the last child of outer, right after none. The error ends the walk there:
  // neither the end of outer nor B/base is recorded, so a visitor cannot count on an end call for
  // each begin.
  EXPECT_EQ("/sub none", stopped.calls.back());
}

TEST(ComponentTree, ComponentNeedsABuild) {
  const auto e = core_test::thrown_error(
      [] { RkComponent(boost::shared_ptr<Build>(), "base", "", "", {}); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(internal_error("RkComponent", 46).getText(), e->getText());
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), core_test::codes(*e));
}

}  // namespace
