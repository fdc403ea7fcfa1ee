// The component manager's queries, select-all, the main component, the
// upgrade selection, the selection counter and the disk-space table.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "components/tests/component_fixture.h"
#include "core/tests/test_support.h"
#include "messages/messages.h"

namespace {

using component_test::Tree;
using component_test::buildOf;
using core_test::catalogue;
using core_test::codes;
using core_test::thrown_error;

TEST(ComponentManager, EmptyTreeAnswers) {
  ComponentManager manager;
  EXPECT_FALSE(manager.isAnySelected());
  // With no components there is nothing left to install, so the answer is true, while the
  // selection queries answer false or empty.
  EXPECT_TRUE(manager.isAllInstalled());
  EXPECT_FALSE(manager.isSelectedFromRelease(nullptr));
  EXPECT_TRUE(manager.getSelection().empty());
  EXPECT_TRUE(manager.getKXTemplListToInstall().empty());
  const auto e = thrown_error([&] { manager.getMainComponent(""); });
  ASSERT_TRUE(e.has_value());
  // getText ends the catalogue message with a line break, so one is added to the expected text.
  EXPECT_EQ(catalogue("err_binf3_nocomps2") + "\n", e->getText());
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), codes(*e));
}

// A top-level component named "base" wins over earlier ones; failing that, the first top-level
// component of the product is taken. Components inside subgroups are not considered, and an empty
// product name accepts every product.
TEST(ComponentManager, MainComponentAmongTopLevelComponents) {
  Tree t;
  // A: "web" before "base"; B: only "mail" on top, its "base" in a subgroup.
  t.top("web", 1);
  boost::shared_ptr<RkSubGroup> sub(new RkSubGroup("s", "S", t.b->release.lock()));
  sub->children.push_back(t.node(t.make("base", 1, t.b)));
  t.manager.nodes.push_back(sub);
  // Added after "web" and still chosen for "A", so the name counts for more than the position.
  RkComponent* aBase = t.top("base", 1);
  RkComponent* bMail = t.top("mail", 1, t.b);
  EXPECT_EQ(aBase, t.manager.getMainComponent("A"));
  EXPECT_EQ(aBase, t.manager.getMainComponent(""));
  // The "base" of B lies in the subgroup and is passed over, which leaves "mail" as the first
  // top-level component of B.
  EXPECT_EQ(bMail, t.manager.getMainComponent("B"));

  // Without a "base" on top: the first top-level component of any product.
  Tree u;
  boost::shared_ptr<RkSubGroup> only(new RkSubGroup("s", "S", u.a->release.lock()));
  only->children.push_back(u.node(u.make("base", 1)));
  u.manager.nodes.push_back(only);
  RkComponent* first = u.top("mail", 1, u.b);
  EXPECT_EQ(first, u.manager.getMainComponent(""));
  // A product whose components all lie in subgroups has none.
  const auto e = thrown_error([&] { u.manager.getMainComponent("A"); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 ComponentManager, line 78.\n",
            e->getText());
  // The same rule that answers "none" instead of failing.
  EXPECT_EQ(nullptr, u.manager.findMainComponent("A"));
  // The optional lookup agrees with the throwing one whenever there is a result; the two differ
  // only in how they report that there is none.
  EXPECT_EQ(first, u.manager.findMainComponent(""));
  EXPECT_EQ(aBase, t.manager.findMainComponent("A"));
  EXPECT_EQ(nullptr, ComponentManager().findMainComponent(""));

  // Works on the result of the lookup over all products, here "mail" of product B, and sets both
  // flags on it.
  u.manager.requireMainComponent();
  EXPECT_TRUE(first->selected);
  EXPECT_TRUE(first->required);
}

// Walks the whole tree, subgroups included, and handles a radio group as one choice. The calls
// build on each other: each starts from the selection the previous one left, so their order
// matters.
TEST(ComponentManager, SelectAllSkipsWhatItMayNotTouch) {
  Tree t;
  RkComponent* plain = t.top("plain", 1);
  RkComponent* legacy = t.top("legacy", 1);
  legacy->legacy = true;
  // Status 4 makes the component unavailable to selectAll, while must with status 2 and plain with
  // status 1 can be selected.
  RkComponent* broken = t.top("broken", 4);
  RkComponent* must = t.top("must", 2);
  RkComponent* other = t.top("other", 1, t.b);
  boost::shared_ptr<RkSubGroup> sub(new RkSubGroup("s", "S", t.a->release.lock()));
  RkComponent* inner = t.make("inner", 1);
  sub->children.push_back(t.node(inner));
  t.manager.nodes.push_back(sub);
  RkComponent* installed = t.make("installed", 3);
  RkComponent* fresh = t.make("fresh", 1);
  // The default name points to fresh, yet selecting everything picks installed, whose status is 3.
  // An installed member therefore takes precedence over the default.
  t.manager.nodes.push_back(t.radio("db", {fresh, installed}, "fresh"));

  const ComponentManager::nodes_t& nodes = t.manager.getTopNodes();
  t.manager.selectAll(nodes.begin(), nodes.end(), true, "A");
  EXPECT_TRUE(plain->selected);
  EXPECT_FALSE(legacy->selected);
  EXPECT_FALSE(broken->selected);
  EXPECT_TRUE(must->selected);
  EXPECT_FALSE(other->selected) << "another product";
  EXPECT_TRUE(inner->selected);
  EXPECT_TRUE(installed->selected) << "the installed alternative stands for the group";
  EXPECT_FALSE(fresh->selected);

  // Deselecting leaves required, legacy and unavailable components alone.
  must->setRequired();
  // The flags of legacy and broken are set by hand, as selectAll refused to do it. Only then does
  // finding them still true show that deselecting skips them.
  legacy->selected = true;
  broken->selected = true;
  t.manager.selectAll(nodes.begin(), nodes.end(), false, "");
  EXPECT_FALSE(plain->selected);
  EXPECT_TRUE(must->selected);
  EXPECT_TRUE(legacy->selected);
  EXPECT_TRUE(broken->selected);
  EXPECT_FALSE(inner->selected);
  // Deselecting can leave a radio group with no selected member.
  EXPECT_FALSE(installed->selected);

  // A required current member of a radio group stays selected.
  installed->setRequired();
  // Since installed was deselected above, setRequired must also have selected it for the check
  // below to hold.
  t.manager.selectAll(nodes.begin(), nodes.end(), false, "");
  EXPECT_TRUE(installed->selected);

  // The everything selection covers every product.
  t.manager.selectAll(nodes.begin(), nodes.end(), true, "");
  EXPECT_TRUE(other->selected);

  // A null node in the list is reported as an internal error and not skipped.
  ComponentManager::nodes_t bad = {boost::shared_ptr<RkCompNode>()};
  const auto e = thrown_error([&] { t.manager.selectAll(bad.begin(), bad.end(), true, ""); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(internal_error("ComponentManager", 815).getText(), e->getText());
}

// Covers the queries that read the selection and changes it only through select, apart from the
// second tree, which looks at installed status alone.
TEST(ComponentManager, SelectionQueries) {
  Tree t;
  RkComponent* base = t.top("base", 2);
  RkComponent* mail = t.top("mail", 3);
  RkComponent* other = t.top("base", 1, t.b);
  // A build whose release pointer is empty gives a component with no product to name.
  const boost::shared_ptr<Build> loose(
      new Build(boost::shared_ptr<Release>(), "Linux", "Debian", "12", "x86_64", "", "", "f", ""));
  RkComponent* bare = t.top("bare", 1, loose);
  base->kxTemplates = {"tarvo8-web", "tarvo8"};
  other->kxTemplates = {"tarvo8", "abc"};
  mail->kxTemplates = {"zzz"};

  EXPECT_FALSE(t.manager.isAllInstalled());
  // base exists in this release but is not selected yet, so being part of the release is not
  // enough.
  EXPECT_FALSE(t.manager.isSelectedFromRelease(t.a->release.lock().get()));
  base->select(true);
  other->select(true);
  bare->select(true);
  EXPECT_TRUE(t.manager.isAnySelected());
  EXPECT_TRUE(t.manager.isSelectedFromRelease(t.a->release.lock().get()));
  // Releases are compared by address: a new release with equal contents does not match. The
  // temporary build lives until the end of the full expression, so the raw pointer stays valid
  // during the call.
  EXPECT_FALSE(t.manager.isSelectedFromRelease(buildOf("A")->release.lock().get()))
      << "another release object of the same product";
  // Entries read "product/name", which tells the two "base" components apart; bare has no release
  // and appears under its name alone.
  EXPECT_EQ((std::vector<std::string>{"A/base", "B/base", "bare"}), t.manager.getSelection());
  // "tarvo8" is listed by both selected components and comes out once, and the result is sorted.
  // "zzz" is absent because mail, with status 3, is not selected.
  EXPECT_EQ((std::vector<std::string>{"abc", "tarvo8", "tarvo8-web"}),
            t.manager.getKXTemplListToInstall());

  // All installed, unless a micro-update is pending.
  Tree u;
  RkComponent* current = u.top("x", 3);
  u.top("y", 3);
  EXPECT_TRUE(u.manager.isAllInstalled());
  // The status stays 3, so the flag alone turns the answer to false.
  current->microUpdate = true;
  EXPECT_FALSE(u.manager.isAllInstalled());
}

// Marking as required both selects and flags components of one product. The upgrade visitor then
// selects on its own terms, by status and micro-update flag, without regard to which radio member
// is required.
TEST(ComponentManager, MarkAllAsRequiredAndUpgrades) {
  Tree t;
  RkComponent* a1 = t.top("a1", 1);
  RkComponent* a2 = t.top("a2", 2);
  RkComponent* b1 = t.top("b1", 2, t.b);
  t.manager.markAllAsRequired("A");
  EXPECT_TRUE(a1->selected && a1->required && a2->selected && a2->required);
  EXPECT_FALSE(b1->selected || b1->required);

  // Every member of a radio group is selected in turn and flagged required:
  // the last one stays selected, the others stay required. An upgradable
  // member is then selected by the upgrades, away from the required one.
  Tree r;
  RkComponent* used = r.make("used", 2);
  RkComponent* alt = r.make("alt", 1);
  // The member order matters: used is added first and alt last, so alt is the one left selected
  // after marking.
  boost::shared_ptr<RkRadioGroup> group = r.radio("db", {used, alt}, "used");
  r.manager.nodes.push_back(group);
  r.manager.markAllAsRequired("A");
  EXPECT_TRUE(used->required && alt->required);
  EXPECT_EQ(alt, group->getSelected());
  EXPECT_FALSE(used->selected);
  ComponentManager::MarkComponentsForUpgrade upgrade;
  r.manager.accept(upgrade);
  EXPECT_EQ(used, group->getSelected());
  EXPECT_FALSE(alt->selected);

  Tree u;
  // Status 2 is what the upgrade visitor looks for. old has it but is legacy and is passed over,
  // fresh has status 1 and is left alone, and micro has status 3 and is taken only because of its
  // micro-update flag. A radio member with status 2 is selected as well.
  RkComponent* up = u.top("up", 2);
  RkComponent* old = u.top("old", 2);
  old->legacy = true;
  RkComponent* fresh = u.top("fresh", 1);
  RkComponent* micro = u.top("micro", 3);
  micro->microUpdate = true;
  RkComponent* member = u.make("member", 2);
  u.manager.nodes.push_back(u.radio("g", {member, u.make("alt", 1)}));
  ComponentManager::MarkComponentsForUpgrade upgrades;
  u.manager.accept(upgrades);
  EXPECT_TRUE(up->selected);
  EXPECT_FALSE(old->selected);
  EXPECT_FALSE(fresh->selected);
  EXPECT_TRUE(micro->selected);
  EXPECT_TRUE(member->selected);
}

// Asks which other components have to change together with a given one, first when it is checked
// and then when it is unchecked.
TEST(ComponentManager, ComponentsToCheckAndUncheckWith) {
  Tree t;
  RkComponent* stats = t.top("stats", 1);
  RkComponent* logs = t.top("logs", 1);
  RkComponent* graphs = t.top("graphs", 3);
  RkComponent* extra = t.top("extra", 1);
  // Of the three required names, graphs drops out because its status is 3 and extra because it
  // gets selected on the next line, which leaves logs.
  stats->requiredNames = {"logs", "graphs", "extra"};
  extra->select(true);
  EXPECT_EQ((std::vector<std::string>{"logs"}), t.manager.getComponentsForCheckWith(stats))
      << "selected and up-to-date components are not asked for";

  // Changes logs for the opposite question: it gets status 2 and is tied to stats, and stats is
  // selected before the query, so there is something to uncheck.
  logs->status = 2;
  logs->hardwiredWith = {"stats"};
  stats->select(true);
  EXPECT_EQ((std::vector<std::string>{"stats"}), t.manager.getComponentsForUncheckWith(logs));
  (void)graphs;
}

// The visitor counts components anywhere in the tree, but a whole radio group as a single item,
// selected when one of its members is.
TEST(ComponentManager, SelectedCounterCountsItemsOfOneProduct) {
  Tree t;
  RkComponent* a1 = t.top("a1", 1);
  t.top("a2", 1);
  t.top("b1", 1, t.b)->select(true);
  boost::shared_ptr<RkSubGroup> sub(new RkSubGroup("s", "S", t.a->release.lock()));
  RkComponent* inner = t.make("inner", 1);
  sub->children.push_back(t.node(inner));
  t.manager.nodes.push_back(sub);
  // A radio group of product A and one of product B.
  RkComponent* x = t.make("x", 1);
  // The two members x and y add one to the items of A, not two.
  t.manager.nodes.push_back(t.radio("ra", {x, t.make("y", 1)}));
  boost::shared_ptr<RkRadioGroup> rb(new RkRadioGroup("rb", "RB", t.b->release.lock()));
  RkComponent* z = t.make("z", 1, t.b);
  rb->addComponent(z);
  t.manager.nodes.push_back(rb);
  a1->select(true);
  inner->select(true);
  x->select(true);

  struct Case {
    const char* product;
    int items;
    int selected;
  };
  // A: a1, a2, inner and the radio group ra; B: b1 and rb.
  const Case cases[] = {{"A", 4, 3}, {"B", 2, 1}, {"", 0, 0}, {"C", 0, 0}};
  for (const Case& c : cases) {
    // Every product gets a new counter. For A the selected items are a1, inner and ra through x,
    // giving 3 of 4; for B only b1 is selected, giving 1 of 2. Here an empty name matches no
    // product, unlike in selectAll, where it stands for all of them.
    ComponentManager::SelectedCounter counter(c.product);
    t.manager.accept(counter);
    EXPECT_EQ(c.items, counter.getItemCount()) << c.product;
    EXPECT_EQ(c.selected, counter.getSelectedCount()) << c.product;
  }
  // Selecting the only member of rb makes that group count as selected, so B goes from 1 to 2.
  z->select(true);
  ComponentManager::SelectedCounter counter("B");
  t.manager.accept(counter);
  EXPECT_EQ(2, counter.getSelectedCount());
}

// Amounts add up per directory: 100 + 20 gives 120 for /usr, and 5 - 5 gives 0 for /var. An entry
// that is or becomes zero stays in the manager's own table.
TEST(ComponentManager, DiskSpaceSumsPerDirectoryAndCopiesNonZeroEntries) {
  ComponentManager manager;
  manager.addDiskSpace("/usr", 100);
  manager.addDiskSpace("/usr", 20);
  manager.addDiskSpace("/opt", 0);
  manager.addDiskSpace("/var", 5);
  manager.addDiskSpace("/var", -5);
  manager.addDiskSpace("/srv", 7);
  EXPECT_EQ((std::map<std::string, int>{{"/opt", 0}, {"/srv", 7}, {"/usr", 120}, {"/var", 0}}),
            manager.diskSpace);
  std::map<std::string, int> table = {{"/srv", 1}, {"/tmp", 3}};
  // An entry the caller already has is kept, so /srv stays 1 although the manager holds 7, and
  // /tmp is untouched. Of the others only /usr is added, as /opt and /var are zero.
  manager.getDiskSpaceRequirements(table);
  EXPECT_EQ((std::map<std::string, int>{{"/srv", 1}, {"/tmp", 3}, {"/usr", 120}}), table);
}

TEST(ComponentManager, CheckInstalledAnnouncesTheStep) {
  ComponentManager manager;
  core_test::LogTail log;
  // Null arguments are enough here because the manager is empty, so the visitor meets no
  // component; the announcement is made all the same.
  ComponentManager::CheckInstalled check(nullptr, nullptr);
  manager.accept(check);
  // The expected text is fetched from the message table, so the check follows whatever wording is
  // loaded.
  EXPECT_NE(std::string::npos,
            log.text().find(Messages::getMessage("checking_comps_status") + "\n"));
}

TEST(ComponentManager, ComponentsAreKeptInCreationOrder) {
  Tree t;
  RkComponent* first = t.make("first", 1);
  // make leaves one owner, the manager's component list; top adds a second by placing the same
  // shared pointer among the nodes, which is the count of 2 checked below.
  RkComponent* second = t.top("second", 1);
  ASSERT_EQ(2u, t.manager.components.size());
  EXPECT_EQ(first, t.manager.components[0].get());
  EXPECT_EQ(second, t.manager.components[1].get());
  // The tree holds the list's own shared object.
  EXPECT_EQ(2, t.manager.components[1].use_count());
  // A null component gives an empty pointer and not an error.
  EXPECT_FALSE(t.manager.sharedComponent(nullptr));
}

}  // namespace
