// Components, subgroups and radio groups: statuses, marks, titles,
// selection, the requirement relation, group status and members, and the
// pruning of forbidden switches.

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "components/tests/component_fixture.h"
#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "packages/deb_package.h"
#include "packages/pkg_package.h"
#include "packages/rpm_package.h"
#include "packages/std_package.h"

namespace {

using component_test::Tree;
using core_test::catalogue;
using core_test::codes;
using core_test::thrown_error;

// The expected text is built from the same error class, so rewording the message does not break
// these tests. The class name and the number must match what the component passes when it refuses
// a read.
const std::string kUnchecked = internal_error("RkComponent", 58).getText();

// Each row pairs a stored status with the three values derived from it. Selection puts '*' in
// place of the mark the status would give, but leaves status and word alone.
TEST(ComponentModel, StatusMarkAndWordFollowTheStoredStatus) {
  struct Case {
    unsigned stored;
    bool selected;
    bool microUpdate;
    int status;
    char mark;
    const char* word;
  };
  // With nothing selected, statuses 1 and 2 share the blank mark, so the word is what tells them
  // apart. A pending micro-update turns a stored 3 into 2, and mark and word follow the derived
  // value: ' ' and "upgrade" instead of '=' and "up2date". A stored 1 stays 1.
  const Case cases[] = {
      {1, false, false, 1, ' ', "install"}, {2, false, false, 2, ' ', "upgrade"},
      {3, false, false, 3, '=', "up2date"}, {4, false, false, 4, '!', "error"},
      {3, true, false, 3, '*', "up2date"},  {4, true, false, 4, '*', "error"},
      // A pending micro-update makes an up-to-date component upgradable.
      {3, false, true, 2, ' ', "upgrade"},  {1, false, true, 1, ' ', "install"},
  };
  Tree t;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.selected ? " selected" : "") +
                 (c.microUpdate ? " micro" : ""));
    RkComponent* component = t.make("x", c.stored);
    component->selected = c.selected;
    component->microUpdate = c.microUpdate;
    EXPECT_EQ(c.status, component->getStatus());
    EXPECT_EQ(c.mark, component->getMark());
    EXPECT_EQ(c.word, component->getStatusWord());
    // Reading must not write back. In the micro-update row getStatus() gives 2 while the field
    // still holds 3.
    EXPECT_EQ(c.stored, component->status);
  }
  // 7 lies outside the statuses 1 to 4 that have a word, so getStatusWord() has to throw rather
  // than return some default text.
  RkComponent* odd = t.make("odd", 7);
  const auto e = thrown_error([&] { odd->getStatusWord(); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(catalogue("err_unkn_comp_status") + "\n", e->getText());
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), codes(*e));
}

// Status 0 stands for a component that has not been checked yet. The getters listed here and
// select() must all refuse it with the same internal error, so that unset times and versions are
// not mistaken for real ones.
TEST(ComponentModel, AnUncheckedComponentRefusesEveryStatusRead) {
  Tree t;
  RkComponent* c = t.make("base", 0);
  // Wrapping the calls in lambdas lets one loop try them. select(true) is among them although it
  // is a write, because it too depends on a known status.
  const std::vector<std::function<void()>> reads = {
      [&] { c->getStatus(); },          [&] { c->getStatusWord(); },
      [&] { c->getMark(); },            [&] { c->getServerBuildTime(); },
      [&] { c->getLocalBuildTime(); },  [&] { c->getServerVersion(); },
      [&] { c->getLocalVersion(); },    [&] { c->getInstalledVersion(); },
      [&] { c->getAvailableVersion(); }, [&] { c->select(true); },
  };
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const auto e = thrown_error(reads[i]);
    // ASSERT rather than EXPECT, since the next line dereferences the optional, which is undefined
    // when nothing was thrown. The streamed index tells which call failed.
    ASSERT_TRUE(e.has_value()) << i;
    EXPECT_EQ(kUnchecked, e->getText()) << i;
  }
  // The refused select(true) must throw before it touches the flag.
  EXPECT_FALSE(c->selected);
  // Once checked, the getters give the stored values.
  c->status = 2;
  // The installed and available values differ (11 and 22, "1.0-1" and "1.0-2"), so a getter that
  // reads the wrong side shows up. Local and installed versions come from one field, server and
  // available versions from the other.
  c->installedTime = 11;
  c->availableTime = 22;
  c->installedVersion = "1.0-1";
  c->availableVersion = "1.0-2";
  EXPECT_EQ(11, c->getLocalBuildTime());
  EXPECT_EQ(22, c->getServerBuildTime());
  EXPECT_EQ("1.0-1", c->getLocalVersion());
  EXPECT_EQ("1.0-1", c->getInstalledVersion());
  EXPECT_EQ("1.0-2", c->getServerVersion());
  EXPECT_EQ("1.0-2", c->getAvailableVersion());
}

TEST(ComponentModel, IdentityTitleAndEnvironment) {
  Tree t;
  RkComponent* c = t.make("mail", 1);
  // The title is the description the fixture gave the component, not its bare name.
  EXPECT_EQ("mail description", c->getTitle());
  EXPECT_EQ("A", c->getProductId());
  EXPECT_EQ("A/mail", c->getQualifiedName());
  // This build has a null release, so no product can be reached from it. The product id must then
  // be empty, and the qualified name must be plain "extra", without a leading slash, where the
  // component above gives "A/mail".
  const boost::shared_ptr<Build> loose(
      new Build(boost::shared_ptr<Release>(), "Linux", "Debian", "12", "x86_64", "", "", "f", ""));
  RkComponent addon(loose, "extra", "", "", {});
  EXPECT_EQ("", addon.getProductId());
  EXPECT_EQ("extra", addon.getQualifiedName());

  struct Case {
    const char* component;
    const char* system;
    bool suitable;
  };
  // The match is not plain string equality. An empty environment suits both systems tried,
  // "dedicated" suits the system with an empty one, and "zb" and "rezer" suit a system of the same
  // name, but "other" is refused even where both sides say "other".
  const Case cases[] = {
      {"", "", true},          {"", "zb", true},         {"dedicated", "", true},
      {"dedicated", "zb", false}, {"zb", "zb", true},    {"zb", "", false},
      {"rezer", "rezer", true}, {"rezer", "zb", false},  {"other", "other", false},
  };
  for (const Case& k : cases) {
    // The same component serves all rows; its environment is overwritten on each pass, so no row
    // depends on the one before.
    c->environment = k.component;
    const Opsys os("Linux", "Debian", "12", "i686", k.system);
    EXPECT_EQ(k.suitable, c->isEnvironmentSuitable(os))
        << "component '" << k.component << "' on '" << k.system << "'";
  }
}

// Only the front of the package list decides the kind. The std/rpm and pkg/rpm pairs appear in
// both orders to show that later entries have no say.
TEST(ComponentModel, PackageKindComesFromTheFirstPackage) {
  Tree t;
  StdPackage script("zf-base", "1.0-1");
  RPMPackage rpm("zf-base", "1.0-1");
  DebPackage deb("zf-base", "1.0-1");
  PkgPackage port("trv-base", "9.5.4");
  // An object of the base class matches none of the four kinds. In the table it stands before a
  // deb package, as does a null pointer, and in both cases the answer is false four times instead
  // of a look at the next entry.
  Package plain("zf-base", "1.0-1");
  struct Case {
    std::vector<Package*> packages;
    std::vector<bool> kinds;  // std, rpm, pkg, deb
  };
  const Case cases[] = {
      {{&script, &rpm}, {true, false, false, false}},
      {{&rpm, &script}, {false, true, false, false}},
      {{&deb}, {false, false, false, true}},
      {{&port, &rpm}, {false, false, true, false}},
      {{&rpm, &port}, {false, true, false, false}},
      {{&plain, &deb}, {false, false, false, false}},
      {{nullptr, &deb}, {false, false, false, false}},
  };
  RkComponent* c = t.make("base", 1);
  for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    c->packages = cases[i].packages;
    // The four answers are gathered in the order of Case::kinds; changing one order without the
    // other would make the rows fail.
    EXPECT_EQ(cases[i].kinds, (std::vector<bool>{c->isStdBased(), c->isRpmBased(), c->isPkgBased(),
                                                 c->isDebBased()}))
        << i;
  }
  // With no first package at all there is nothing to judge, so the queries throw an error naming
  // the component. That differs from a null first entry, which just answers false.
  c->packages.clear();
  for (const auto& query : std::vector<std::function<bool()>>{
           [&] { return c->isStdBased(); }, [&] { return c->isRpmBased(); },
           [&] { return c->isPkgBased(); }, [&] { return c->isDebBased(); }}) {
    const auto e = thrown_error(query);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(catalogue("err_empty_comp", "base") + "\n", e->getText());
    EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), codes(*e));
  }
}

// The steps share one group and build on each other: y, selected in the first step, is the
// selection that the refused calls further down must leave intact.
TEST(ComponentModel, SelectionFollowsTheRadioGroupAndStatusRules) {
  Tree t;
  RkComponent* x = t.make("x", 1);
  RkComponent* y = t.make("y", 1);
  RkComponent* broken = t.make("broken", 4);
  boost::shared_ptr<RkRadioGroup> group = t.radio("g", {x, y, broken});

  // Selecting one alternative deselects the others, a required one too: it
  // ends unselected, still flagged required, and no error is raised.
  x->setRequired();
  EXPECT_NO_THROW(y->select(true));
  EXPECT_FALSE(x->selected);
  EXPECT_TRUE(x->required);
  EXPECT_TRUE(y->selected);
  EXPECT_EQ(y, group->getSelected());
  // The flag is cleared by hand so that y is the one required member when the deselection rule is
  // tried below.
  x->required = false;

  // Refusing an unavailable member changes nothing: the group keeps y.
  auto e = thrown_error([&] { broken->select(true); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(catalogue("err_comp_notavail", "A/broken") + "\n", e->getText());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 2}), codes(*e));
  EXPECT_EQ(y, group->getSelected());
  EXPECT_FALSE(broken->selected);

  // A required member cannot be deselected; every member keeps its flag.
  y->setRequired();
  e = thrown_error([&] { y->select(false); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(catalogue("err_comp_required", "A/y") + "\n", e->getText());
  EXPECT_EQ((std::vector<int>{2, 1, 1, 1}), codes(*e));
  EXPECT_TRUE(y->selected);
  EXPECT_FALSE(x->selected);

  // Deselecting a member leaves the whole group unselected.
  RkComponent* p = t.make("p", 2);
  RkComponent* q = t.make("q", 1);
  boost::shared_ptr<RkRadioGroup> other = t.radio("h", {p, q});
  // Deselecting p does not make the group fall back to q or to a default: isSelected() is false
  // and getSelected() is null.
  p->select(true);
  p->select(false);
  EXPECT_FALSE(other->isSelected());
  EXPECT_EQ(nullptr, other->getSelected());
  // A component outside radio groups only changes itself.
  RkComponent* alone = t.make("alone", 3);
  // Status 3 can be selected and deselected freely, in contrast to status 4, which was refused
  // above.
  alone->select(true);
  EXPECT_TRUE(alone->selected);
  alone->select(false);
  EXPECT_FALSE(alone->selected);
}

// Two separate grounds with opposite statuses. A name in requiredNames counts when the other
// component has status 1; a hardwired partner counts when it has status 2. Both hold only within
// the same product.
TEST(ComponentModel, RequiresTable) {
  // this component: requires "dep", "grp"; `other` varies.
  struct Case {
    const char* what;
    const char* otherName;
    unsigned otherStatus;
    bool otherProductB;
    std::vector<std::string> otherHardwired;
    bool expected;
  };
  // The "wired" rows rest on hardwiredWith alone, because that name is not in requiredNames. At
  // status 2 the answer is true and at status 1 false, the reverse of what "dep" gives for the
  // same two values.
  const Case cases[] = {
      {"required and not installed", "dep", 1, false, {}, true},
      {"required, needs an upgrade only", "dep", 2, false, {}, false},
      {"required, up to date", "dep", 3, false, {}, false},
      {"required, unavailable", "dep", 4, false, {}, false},
      {"required but of another product", "dep", 1, true, {}, false},
      {"hardwired with this one, upgradable", "wired", 2, false, {"me"}, true},
      {"hardwired with this one, not installed", "wired", 1, false, {"me"}, false},
      {"hardwired, other product", "wired", 2, true, {"me"}, false},
      {"unrelated", "free", 1, false, {}, false},
  };
  for (const Case& c : cases) {
    // A new tree for each row, so that the repeated names "me" and "dep" do not pile up in one
    // build.
    Tree t;
    RkComponent* me = t.make("me", 1);
    // No row creates anything called "grp", so requires() must also cope with a required name that
    // matches nothing.
    me->requiredNames = {"dep", "grp"};
    RkComponent* other = t.make(c.otherName, c.otherStatus, c.otherProductB ? t.b : t.a);
    other->hardwiredWith = c.otherHardwired;
    EXPECT_EQ(c.expected, me->requires(other)) << c.what;
  }
}

// A required name may be that of a radio group. It then stands for a single member: the default
// while nothing is selected, and the selected one afterwards. The other members are not required.
TEST(ComponentModel, RequiringARadioGroupMeansItsChosenOrDefaultMember) {
  Tree t;
  RkComponent* me = t.make("me", 1);
  me->requiredNames = {"db"};
  RkComponent* lite = t.make("lite", 1);
  RkComponent* full = t.make("full", 1);
  boost::shared_ptr<RkRadioGroup> db = t.radio("db", {lite, full}, "full");

  core_test::LogTail log;
  EXPECT_FALSE(me->requires(lite));
  EXPECT_TRUE(me->requires(full));
  EXPECT_NE(std::string::npos,
            log.text().find(
                "DEBUG: requires 'db' from component me was matched to component full\n"));
  // The selection moves the requirement from the default "full" to "lite", although requiredNames
  // has not changed.
  lite->select(true);
  EXPECT_TRUE(me->requires(lite));
  EXPECT_FALSE(me->requires(full));

  // Nothing is required of a group whose members are installed.
  lite->select(false);
  // With the selection gone, one member at status 3 lifts the group to 3. "full" is still the
  // default and still at status 1, yet it is no longer required, because the group as a whole
  // already counts as installed.
  lite->status = 3;
  EXPECT_EQ(3, db->getStatus());
  EXPECT_FALSE(me->requires(full));
  EXPECT_FALSE(me->requires(lite));
}

TEST(ComponentModel, MicroUpdateIsNotedOnTheComponentAndItsRelease) {
  Tree t;
  RkComponent* c = t.make("base", 3);
  // The release is the installed, up-to-date one.
  Release& release = *t.a->release.lock();
  release.actuality = Release::ACTUAL;
  release.installed_version = "1.0";
  release.update_mode = Release::MODE_UP2DATE;
  core_test::LogTail log;
  c->setMicroUpdateAvailable();
  EXPECT_TRUE(release.micro_updates_available);
  EXPECT_TRUE(c->microUpdate);
  // The stored status is still 3; the flag just set is what makes it read as 2.
  EXPECT_EQ(2, c->getStatus());
  EXPECT_NE(std::string::npos,
            log.text().find(
                "DEBUG: RkComponent::setMicroUpdateAvailable: base have microupdate\n"));
}

// A subgroup takes the mark its children share and shows '.' when they differ. The title counts
// children whose mark is not blank, so installed and broken ones count as "selected" along with
// those really selected.
TEST(ComponentModel, SubgroupMarkAndTitleCountMarkedChildren) {
  struct Child {
    unsigned status;
    bool selected;
  };
  struct Case {
    std::vector<Child> children;
    char mark;
    const char* title;
  };
  // Third row: statuses 3 and 4 give '=' and '!'. The marks differ, so the group shows '.', and
  // neither is blank, so the title says 2 of 2. Fifth row: statuses 2 and 1 are both blank, which
  // gives ' ' and 0 of 2. An empty group behaves like the blank case.
  const Case cases[] = {
      {{{1, true}, {1, true}}, '*', "<+> Mail // 2 of 2 components selected"},
      {{{1, true}, {1, false}}, '.', "<+> Mail // 1 of 2 components selected"},
      {{{3, false}, {4, false}}, '.', "<+> Mail // 2 of 2 components selected"},
      {{{3, false}, {3, false}}, '=', "<+> Mail // 2 of 2 components selected"},
      {{{2, false}, {1, false}}, ' ', "<+> Mail // 0 of 2 components selected"},
      {{}, ' ', "<+> Mail // 0 of 0 components selected"},
  };
  for (const Case& c : cases) {
    Tree t;
    RkSubGroup group("mail", "Mail", t.a->release.lock());
    for (const Child& child : c.children) {
      // The children may all be called "c", as names play no part in the mark or the count.
      RkComponent* component = t.make("c", child.status);
      component->selected = child.selected;
      group.children.push_back(t.node(component));
    }
    EXPECT_EQ(c.mark, group.getMark()) << c.title;
    EXPECT_EQ(c.title, group.getTitle());
  }

  // A subgroup whose only child is a subgroup with mixed marks.
  Tree t;
  boost::shared_ptr<RkSubGroup> inner(new RkSubGroup("inner", "Inner", t.a->release.lock()));
  RkComponent* on = t.make("on", 1);
  on->selected = true;
  // One '*' and one blank child give inner the mark '.'. For outer that is a single non-blank
  // child, so it takes over '.' and counts 1 of 1; it does not count the components further down.
  inner->children = {t.node(on), t.node(t.make("off", 1))};
  RkSubGroup outer("outer", "Outer", t.a->release.lock());
  outer.children = {inner};
  EXPECT_EQ('.', outer.getMark());
  EXPECT_EQ("<+> Outer // 1 of 1 components selected", outer.getTitle());
  // Radio groups: '*' with a selected member, the title as given.
  boost::shared_ptr<RkRadioGroup> radio = t.radio("db", {t.make("x", 1), t.make("y", 1)});
  EXPECT_EQ(' ', radio->getMark());
  EXPECT_EQ("db title", radio->getTitle());
  radio->members[1]->select(true);
  EXPECT_EQ('*', radio->getMark());
}

// Without a selection the order of rank is 3, 2, 1, then 4, so an unavailable member counts least
// and not most. A selected member overrides this with its own status.
TEST(ComponentModel, RadioGroupStatusWithoutSelectionIsItsMostAdvancedMember) {
  struct Case {
    std::vector<unsigned> members;
    int selected;  // index of the selected member, -1 for none
    int status;
  };
  // {1, 4} and {4, 1} both give 1, so position does not matter; 4 appears only when no member is
  // better, and 0 when there are no members. In {3, 1} with index 1 selected the result is 1,
  // despite the installed member.
  const Case cases[] = {
      {{1, 3, 4}, -1, 3}, {{1, 4}, -1, 1}, {{4, 1}, -1, 1}, {{2, 1}, -1, 2},
      {{1, 2, 3}, -1, 3}, {{4, 4}, -1, 4}, {{}, -1, 0},     {{3, 1}, 1, 1},
      {{1, 2}, 1, 2},
  };
  for (const Case& c : cases) {
    Tree t;
    boost::shared_ptr<RkRadioGroup> group = t.radio("g", {});
    for (unsigned status : c.members) group->addComponent(t.make("m", status));
    // Writing the flag directly keeps the rules of select() out of this test, which is about
    // getStatus() alone.
    if (c.selected >= 0) group->members[c.selected]->selected = true;
    std::string label;
    for (unsigned s : c.members) label += std::to_string(s) + " ";
    EXPECT_EQ(c.status, group->getStatus()) << label << "selected " << c.selected;
  }
}

// The default is the named member, unless that is missing or legacy; then it is the first member
// that is not legacy. The current member is the selected one, else the last installed one that is
// not legacy, else the default.
TEST(ComponentModel, DefaultAndCurrentMember) {
  struct Member {
    const char* name;
    unsigned status;
    bool legacy;
    bool selected;
  };
  struct Case {
    const char* what;
    std::vector<Member> members;
    const char* defaultName;
    const char* expectedDefault;
    const char* expectedCurrent;
  };
  // In "two installed" a has status 3 and c status 2. Both count as installed, and c wins by its
  // later place in the list, not by its status. In the row after it, b is installed but legacy, so
  // the current member falls back to the default a.
  const Case cases[] = {
      {"default named", {{"a", 1, false, false}, {"b", 1, false, false}}, "b", "b", "b"},
      {"default names no member", {{"a", 1, false, false}, {"b", 1, false, false}}, "zz", "a", "a"},
      {"legacy default", {{"a", 1, true, false}, {"b", 1, false, false}, {"c", 1, false, false}},
       "a", "b", "b"},
      {"two installed: the later one",
       {{"a", 3, false, false}, {"b", 1, false, false}, {"c", 2, false, false}}, "b", "b", "c"},
      {"installed legacy member does not count",
       {{"a", 1, false, false}, {"b", 3, true, false}}, "a", "a", "a"},
      {"selected wins", {{"a", 3, false, false}, {"b", 1, false, true}}, "a", "a", "b"},
  };
  for (const Case& c : cases) {
    Tree t;
    boost::shared_ptr<RkRadioGroup> group = t.radio("g", {}, c.defaultName);
    for (const Member& m : c.members) {
      RkComponent* component = t.make(m.name, m.status);
      component->legacy = m.legacy;
      component->selected = m.selected;
      group->addComponent(component);
    }
    EXPECT_EQ(c.expectedDefault, group->getDefault()->name) << c.what;
    EXPECT_EQ(c.expectedCurrent, group->getCurrentComponent()->name) << c.what;
  }

  Tree t;
  RkComponent* old = t.make("old", 1);
  old->legacy = true;
  boost::shared_ptr<RkRadioGroup> legacyOnly = t.radio("g", {old}, "old");
  // A group with only legacy members, or with none, leaves no candidate for the default. Both
  // getters then throw instead of returning null.
  for (const auto& query : std::vector<std::function<void()>>{
           [&] { legacyOnly->getDefault(); }, [&] { legacyOnly->getCurrentComponent(); },
           [&] { t.radio("empty", {})->getDefault(); }}) {
    const auto e = thrown_error(query);
    ASSERT_TRUE(e.has_value());
    // The text is spelled out here, revision and line number included, so it has to be kept in
    // step with the place that throws.
    EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 RkRadioGroup, line 126.\n",
              e->getText());
  }
}

// The first installed member is the starting point. Other members stay only if a pair leads from
// it to them; without an installed member nothing is dropped.
TEST(ComponentModel, ForbiddenSwitchesAreDropped) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, unsigned>> members;
    bool restrict;
    std::vector<std::pair<std::string, std::string>> allowed;
    std::vector<std::string> remaining;
  };
  // In "second installed member" x (status 2) comes first and is the start, so z is dropped
  // although it is installed too. In the last row x is the start: c stays through the pair x to c,
  // b has no pair, and a goes although c to a is allowed, since pairs are not chained.
  const Case cases[] = {
      {"no switch rules", {{"x", 3}, {"y", 1}}, false, {}, {"x", "y"}},
      {"rules without pairs", {{"x", 3}, {"y", 1}}, true, {}, {"x"}},
      {"x to y allowed", {{"x", 3}, {"y", 1}}, true, {{"x", "y"}}, {"x", "y"}},
      {"only y to x allowed", {{"x", 3}, {"y", 1}}, true, {{"y", "x"}}, {"x"}},
      {"nothing installed", {{"x", 1}, {"y", 1}}, true, {}, {"x", "y"}},
      {"second installed member is an alternative", {{"x", 2}, {"z", 3}, {"y", 1}}, true,
       {{"x", "y"}}, {"x", "y"}},
      {"installed member in the middle, no chains",
       {{"a", 1}, {"x", 3}, {"b", 1}, {"c", 1}}, true, {{"x", "c"}, {"c", "a"}}, {"x", "c"}},
  };
  for (const Case& c : cases) {
    Tree t;
    boost::shared_ptr<RkRadioGroup> group = t.radio("g", {});
    // Members dropped from the group can no longer be reached through it, so their pointers are
    // kept here for the check at the end.
    std::vector<RkComponent*> all;
    for (const auto& m : c.members) {
      all.push_back(t.make(m.first, m.second));
      group->addComponent(all.back());
    }
    // This flag is what separates "no rules" from "no pairs". When it is set and the pair list is
    // empty, every switch is forbidden rather than permitted.
    group->restrictSwitches = c.restrict;
    for (const auto& pair : c.allowed) group->addAllowedSwitch(pair.first, pair.second);
    group->drop_not_allowed_switches();
    std::vector<std::string> remaining;
    for (const RkComponent* m : group->members) remaining.push_back(m->name);
    EXPECT_EQ(c.remaining, remaining) << c.what;
    for (const RkComponent* m : all) {
      const bool kept = std::find(group->members.begin(), group->members.end(), m) !=
                        group->members.end();
      // Removal has two sides: the group forgets the member, and the member must lose its pointer
      // to the group. Those kept must still point to it.
      EXPECT_EQ(kept ? group.get() : nullptr, m->radioGroup.get()) << c.what << " " << m->name;
    }
  }
}

TEST(ComponentModel, DroppingSwitchesLogsEachDecision) {
  Tree t;
  RkComponent* x = t.make("x", 3);
  RkComponent* y = t.make("y", 1);
  RkComponent* z = t.make("z", 1);
  // y stands ahead of the installed x, so the log also shows that members before the starting
  // point are examined.
  boost::shared_ptr<RkRadioGroup> group = t.radio("g", {y, x, z});
  group->restrictSwitches = true;
  group->addAllowedSwitch("x", "z");
  core_test::LogTail log;
  group->drop_not_allowed_switches();
  // The log prints the component's address, whose form depends on the platform. Streaming the
  // pointer as const void* produces the expected text in the same way.
  std::ostringstream address;
  address << static_cast<const void*>(y);
  // One search for the whole block checks the order as well: y is judged and erased before z is
  // looked at, and x gets no "to=" line of its own.
  EXPECT_NE(std::string::npos,
            log.text().find("DEBUG: drop_not_allowed_switches: from=x\n"
                            "DEBUG: drop_not_allowed_switches: to=y\n"
                            "DEBUG: drop_not_allowed_switches: allowed=false\n"
                            "DEBUG: drop_not_allowed_switches: erase component " +
                            address.str() +
                            " y\n"
                            "DEBUG: drop_not_allowed_switches: to=z\n"
                            "DEBUG: drop_not_allowed_switches: allowed=true\n"))
      << log.text();

  // With no installed member the "from=" line is still written, with an empty name, and no member
  // is examined.
  Tree idle;
  boost::shared_ptr<RkRadioGroup> none = idle.radio("n", {idle.make("a", 1), idle.make("b", 1)});
  none->restrictSwitches = true;
  // A second tail is needed, because the first one already holds "to=" lines that would defeat the
  // last check.
  core_test::LogTail quiet;
  none->drop_not_allowed_switches();
  EXPECT_NE(std::string::npos, quiet.text().find("DEBUG: drop_not_allowed_switches: from=\n"))
      << quiet.text();
  EXPECT_EQ(std::string::npos, quiet.text().find("to="));
}

}  // namespace
