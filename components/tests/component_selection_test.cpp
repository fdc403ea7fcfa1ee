// Selection by names, the closure over requirements, the pairs still
// needed, the listed-components check and the radio-group clean-up with its
// tree edits.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "components/tests/component_fixture.h"
#include "core/tests/test_support.h"

namespace {

using component_test::Tree;
using core_test::catalogue;
using core_test::codes;
using core_test::thrown_error;

// Renders a pointer as the stream inserter for void* does, so a test can build the exact address
// text it expects inside a log line. It matches only while the logging code prints pointers in the
// same form.
std::string addressOf(const void* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

// Runs one selection by name over the whole tree: the marker holds the request and accept()
// carries it to the nodes. Mode 0 selects, mode 1 deselects, and an empty product id stands for
// any product. The marker is a local, so whatever it logs up to its destruction is there when the
// caller reads the log. Errors pass through to the caller.
void mark(ComponentManager& manager, const std::string& product,
          const std::vector<std::string>& names, int mode) {
  ComponentManager::MarkSpecifiedNamesComponents marker(&manager, product, names, mode);
  manager.accept(marker);
}

TEST(ComponentSelection, NamesMatchTheFirstComponentOfTheProduct) {
  Tree t;
  RkComponent* aMail = t.top("mail", 1);
  // Has the same name and status as aMail but belongs to product B, so only the product id keeps
  // it from matching.
  RkComponent* bMail = t.top("mail", 1, t.b);
  boost::shared_ptr<RkSubGroup> sub(new RkSubGroup("s", "S", t.a->release.lock()));
  RkComponent* twin = t.make("mail", 1);
  RkComponent* web = t.make("web", 1);
  // The subgroup is appended after the top-level "mail", which makes twin the second match in walk
  // order. web sits beside it to show that names are also found below the top level.
  sub->children = {t.node(twin), t.node(web)};
  t.manager.nodes.push_back(sub);
  // Status 3 means already up to date and 4 not available. A name that matches either one counts
  // as found, yet the component is skipped with a log line instead of being selected.
  RkComponent* current = t.top("current", 3);
  RkComponent* broken = t.top("broken", 4);

  core_test::LogTail log;
  // "mail" is listed twice to show that a repeated name neither reaches twin nor repeats the
  // duplicate warning. "nosuch" comes before "abc" here, while the expected warning lists them in
  // alphabetical order.
  mark(t.manager, "A", {"mail", "mail", "web", "current", "broken", "nosuch", "abc"}, 0);
  EXPECT_TRUE(aMail->selected);
  EXPECT_FALSE(bMail->selected) << "another product";
  EXPECT_FALSE(twin->selected) << "only the first of the product";
  EXPECT_TRUE(web->selected);
  EXPECT_FALSE(current->selected);
  EXPECT_FALSE(broken->selected);
  const std::string text = log.text();
  EXPECT_NE(std::string::npos, text.find(" skip component current: already up2date\n"));
  EXPECT_NE(std::string::npos, text.find(" skip component broken: not available\n"));
  EXPECT_NE(std::string::npos,
            text.find("Warning: following component(s) not found in product A: 'abc' 'nosuch'\n"))
      << text;
  // The second component of that name in the product is named in a warning.
  const std::string twice = catalogue("warn_duplicate_component", "A", "mail") + "\n";
  const std::size_t warned = text.find(twice);
  ASSERT_NE(std::string::npos, warned) << text;
  // The search resumes one character past the first hit, so a second copy of the warning anywhere
  // later in the log would be found.
  EXPECT_EQ(std::string::npos, text.find(twice, warned + 1)) << "warned twice";

  // Any product for the empty id; the warning then names no product. The
  // component of that name in product B is no duplicate of product A's.
  core_test::LogTail second;
  mark(t.manager, "", {"mail", "gone"}, 1);
  EXPECT_FALSE(aMail->selected);
  EXPECT_NE(std::string::npos,
            second.text().find("Warning: following component(s) not found: 'gone'\n"));
  EXPECT_NE(std::string::npos, second.text().find(twice));
  EXPECT_EQ(std::string::npos, second.text().find(catalogue("warn_duplicate_component", "B", "mail")));

  // Mode 1 never deselects up-to-date components; other modes are refused.
  current->selected = true;
  mark(t.manager, "A", {"current"}, 1);
  EXPECT_TRUE(current->selected);
  // A mode outside 0 and 1 raises an error whose text is just a newline, so the codes are what
  // identifies it. web keeps its earlier selection, which the required check below relies on.
  const auto e = thrown_error([&] { mark(t.manager, "A", {"web"}, 2); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), codes(*e));
  EXPECT_EQ("\n", e->getText());

  // Deselecting a required component stops the walk with its error.
  web->setRequired();
  // web is still selected from the first call. The refusal has to come before the flag is cleared,
  // since the component must remain selected after the error.
  const auto required = thrown_error([&] { mark(t.manager, "A", {"web"}, 1); });
  ASSERT_TRUE(required.has_value());
  EXPECT_EQ(catalogue("err_comp_required", "A/web") + "\n", required->getText());
  EXPECT_TRUE(web->selected);
}

TEST(ComponentSelection, RadioGroupsByName) {
  struct Case {
    const char* what;
    // Status of each member before the call. The group is always built with lite as its default,
    // so a result with full selected comes from its status or its earlier selection, not from the
    // default.
    unsigned lite;
    unsigned full;
    bool fullSelected;
    int mode;
    bool liteAfter;
    bool fullAfter;
  };
  // In the second row full has status 3 and is still selected, although a plain component with
  // that status would be skipped by name: within a group the installed member wins over the
  // default. In the fourth row the default has status 4 and full is not taken as a substitute. The
  // last row leaves the group with no selection at all.
  const Case cases[] = {
      {"none selected: the default", 1, 1, false, 0, true, false},
      {"none selected: the installed one, even up to date", 1, 3, false, 0, false, true},
      {"a member selected: nothing changes", 1, 1, true, 0, false, true},
      {"the default unavailable: nothing", 4, 1, false, 0, false, false},
      {"deselect the selected member", 1, 1, true, 1, false, false},
  };
  for (const Case& c : cases) {
    Tree t;
    RkComponent* lite = t.make("lite", c.lite);
    RkComponent* full = t.make("full", c.full);
    full->selected = c.fullSelected;
    t.manager.nodes.push_back(t.radio("db", {lite, full}, "lite"));
    core_test::LogTail log;
    mark(t.manager, "A", {"db"}, c.mode);
    EXPECT_EQ(c.liteAfter, lite->selected) << c.what;
    EXPECT_EQ(c.fullAfter, full->selected) << c.what;
    // The group's name counts as found even in the row where no member could be selected, so the
    // not-found warning must stay out of the log.
    EXPECT_EQ(std::string::npos, log.text().find("Warning: following")) << c.what;
  }
}

// X before Y before Z in walk order; only Z selected; Z requires X and X
// requires Y. The closure must reach Y whatever the order.
TEST(ComponentSelection, ClosureIsCompleteInEitherWalkOrder) {
  // With x, y, z in the tree, the walk has already passed x and y when it reaches the selected z.
  // A single forward pass would therefore miss both, and the closure has to go back for them. With
  // z first, a forward pass would be enough.
  for (const bool zFirst : {false, true}) {
    Tree t;
    RkComponent* x = nullptr;
    RkComponent* y = nullptr;
    RkComponent* z = nullptr;
    if (zFirst) {
      z = t.top("z", 1);
      x = t.top("x", 1);
      y = t.top("y", 1);
    } else {
      x = t.top("x", 1);
      y = t.top("y", 1);
      z = t.top("z", 1);
    }
    z->requiredNames = {"x"};
    x->requiredNames = {"y"};
    // Nothing requires this component, so it shows that the closure adds only what is needed.
    RkComponent* loner = t.top("loner", 1);
    z->select(true);
    core_test::LogTail log;
    ComponentManager::MarkNeedForChecked closure(&t.manager);
    t.manager.accept(closure);
    EXPECT_TRUE(x->selected) << zFirst;
    EXPECT_TRUE(y->selected) << zFirst;
    EXPECT_FALSE(loner->selected);
    // The line shows name, description and then the quoted requirements. y requires nothing, so
    // its line ends in a space after the colon, but it must still be logged because y was added by
    // the closure.
    EXPECT_NE(std::string::npos,
              log.text().find("MarkNeedForChecked: for z z description also need:  'x'\n"));
    EXPECT_NE(std::string::npos,
              log.text().find("MarkNeedForChecked: for y y description also need: \n"));
  }
}

TEST(ComponentSelection, ClosureEndsOnCyclesAndSkipsWhatItMayNotSelect) {
  Tree t;
  RkComponent* a = t.top("a", 1);
  RkComponent* b = t.top("b", 1);
  RkComponent* c = t.top("c", 1);
  RkComponent* done = t.top("done", 3);
  RkComponent* broken = t.top("broken", 4);
  // Starting from c the chain runs c, a, b and back to c. The closure ends only if a component
  // that has already been handled is not followed again. b also names one component of status 3
  // and one of status 4, and both must stay unselected without stopping the chain.
  a->requiredNames = {"b"};
  b->requiredNames = {"c", "done", "broken"};
  c->requiredNames = {"a"};
  c->select(true);
  core_test::LogTail log;
  ComponentManager::MarkNeedForChecked closure(&t.manager);
  t.manager.accept(closure);
  EXPECT_TRUE(a->selected && b->selected && c->selected);
  EXPECT_FALSE(done->selected);
  EXPECT_FALSE(broken->selected);
}

TEST(ComponentSelection, ClosureOverARadioGroupPicksTheChosenOrDefaultMember) {
  for (const bool chosen : {false, true}) {
    Tree t;
    RkComponent* app = t.top("app", 1);
    // The requirement names the group, not a member, so the closure has to turn "db" into one
    // component. With lite already selected the requirement is met and full stays out, along with
    // its need for tools. Otherwise the default full is selected and its own requirement then
    // brings in tools.
    app->requiredNames = {"db"};
    RkComponent* lite = t.make("lite", 1);
    RkComponent* full = t.make("full", 1);
    full->requiredNames = {"tools"};
    t.manager.nodes.push_back(t.radio("db", {lite, full}, "full"));
    RkComponent* tools = t.top("tools", 1);
    if (chosen) lite->selected = true;
    app->select(true);
    ComponentManager::MarkNeedForChecked closure(&t.manager);
    t.manager.accept(closure);
    EXPECT_EQ(chosen, lite->selected);
    EXPECT_EQ(!chosen, full->selected);
    EXPECT_EQ(!chosen, tools->selected) << "the default's own requirement follows";
  }
}

TEST(ComponentSelection, MarkNeedForRequiredFollowsRequiredComponentsOnly) {
  Tree t;
  RkComponent* s = t.top("s", 1);
  RkComponent* chosen = t.top("chosen", 1);
  RkComponent* v = t.top("v", 1);
  RkComponent* r = t.top("r", 1);
  RkComponent* u = t.top("u", 1);
  // s comes before r in the tree, so the closure must select a component the walk has already
  // passed. It then goes on from s to u, although s itself is only selected and not marked
  // required. chosen is selected but not required, so its need for v is ignored.
  r->requiredNames = {"s"};
  s->requiredNames = {"u"};
  chosen->requiredNames = {"v"};
  r->setRequired();
  chosen->select(true);
  core_test::LogTail log;
  ComponentManager::MarkNeedForRequired closure(&t.manager);
  t.manager.accept(closure);
  EXPECT_TRUE(s->selected);
  EXPECT_TRUE(u->selected) << "what the added component needs is added too";
  EXPECT_FALSE(s->required);
  EXPECT_FALSE(v->selected) << "only required components start the closure";
  EXPECT_NE(std::string::npos,
            log.text().find("MarkNeedForRequired: for r r description also need:  's'\n"));
}

TEST(ComponentSelection, ListedComponentsAreCheckedBeforeAnyChange) {
  Tree t;
  RkComponent* base = t.top("base", 1);
  RkComponent* broken = t.top("broken", 4);
  // Unavailable like broken, but in product B, so listing "gone" for product A must not raise the
  // error.
  RkComponent* otherBroken = t.top("gone", 4, t.b);
  RkComponent* lite = t.make("lite", 4);
  // Both members are unavailable, yet naming the group "db" passes the check: it judges components
  // listed by their own names.
  t.manager.nodes.push_back(t.radio("db", {lite, t.make("full", 4)}));

  // "base" is listed first and is fine, so a check that selected as it went would already have
  // changed it when "broken" raises the error.
  const auto e = thrown_error(
      [&] { t.manager.checkListedComponentsAvailable("A", {"base", "broken"}); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(catalogue("err_comp_notavail", "A/broken") + "\n", e->getText());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 2}), codes(*e));
  EXPECT_FALSE(base->selected);

  // Other products, unknown names and radio groups named as a whole pass.
  t.manager.checkListedComponentsAvailable("A", {"base", "gone", "nosuch", "db"});
  // An installation-type preset naming the component only skips it.
  core_test::LogTail log;
  mark(t.manager, "A", {"base", "broken"}, 0);
  EXPECT_TRUE(base->selected);
  EXPECT_FALSE(broken->selected);
  EXPECT_NE(std::string::npos, log.text().find(" skip component broken: not available\n"));
  (void)otherBroken;
}

TEST(ComponentSelection, PairsOfSelectedAndNeededComponents) {
  Tree t;
  RkComponent* a = t.top("a", 1);
  RkComponent* b = t.top("b", 1);
  RkComponent* dep = t.top("dep", 1);
  RkComponent* done = t.top("done", 3);
  a->requiredNames = {"dep", "done"};
  b->requiredNames = {"dep"};
  {
    // With nothing selected, the requirements of a and b yield no pairs: a pair needs a selected
    // component on its left side.
    ComponentManager::NeedAlsoForSelected pairs;
    t.manager.accept(pairs);
    EXPECT_TRUE(pairs.getRequiredPairs().empty());
  }
  a->select(true);
  b->select(true);
  done->selected = true;
  ComponentManager::NeedAlsoForSelected pairs;
  t.manager.accept(pairs);
  // dep appears once for each component that needs it, in walk order. The pair of a and done is
  // missing, as done is up to date and selected.
  EXPECT_EQ((std::vector<std::pair<RkComponent*, RkComponent*>>{{a, dep}, {b, dep}}),
            pairs.getRequiredPairs());
}

TEST(ComponentSelection, ReplacedGroupTakesThePlaceOfTheFirstGroup) {
  struct Case {
    const char* what;
    bool otherGroupFirst;
    std::vector<std::string> expected;
  };
  // The expected names write a group as "group:" plus its name and a component as its bare name.
  // In the second row the nodes are c1, G, g. The component that replaces g is put at G's
  // position, the first group in the list, so the result is c1, g, group:G.
  const Case cases[] = {
      {"[c1, c2, g]", false, {"c1", "c2", "g"}},
      {"[c1, G, g]", true, {"c1", "g", "group:G"}},
  };
  for (const Case& c : cases) {
    Tree t;
    t.top("c1", 1);
    if (c.otherGroupFirst) {
      boost::shared_ptr<RkSubGroup> big(new RkSubGroup("G", "G", t.a->release.lock()));
      big->children.push_back(t.node(t.make("inside", 1)));
      t.manager.nodes.push_back(big);
    } else {
      t.top("c2", 1);
    }
    RkComponent* c3 = t.make("c3", 1);
    // The group is handed straight to the tree with no local pointer kept, so dropping it from the
    // tree can destroy it and produce the destructor line checked below.
    t.manager.nodes.push_back(t.radio("g", {c3}));
    core_test::LogTail log;
    {
      // The inner scope ends the remover before the log is read, so no reference it might hold can
      // delay the destruction of the group.
      ComponentManager::ShriveledRadioGroupsRemover remover(&t.manager);
      t.manager.accept(remover);
      remover.apply();
      EXPECT_EQ(c.expected, Tree::names(t.manager.nodes)) << c.what;
    }
    EXPECT_EQ("g", c3->name) << "the component carries the group's name";
    EXPECT_EQ(nullptr, c3->radioGroup.get());
    EXPECT_NE(std::string::npos,
              log.text().find("rename component c3(" + addressOf(c3) + ") to g\n"));
    EXPECT_NE(std::string::npos, log.text().find("DEBUG: find_and_edit: replace g ("));
    EXPECT_NE(std::string::npos, log.text().find("DEBUG: ~RkRadioGroup: g ("));
    // The group's name now selects the component.
    mark(t.manager, "A", {"g"}, 0);
    EXPECT_TRUE(c3->selected);
  }
}

TEST(ComponentSelection, ShriveledGroupsAreEditedInsideSubgroups) {
  Tree t;
  RkComponent* installed = t.make("installed", 3);
  RkComponent* other = t.make("other", 1);
  boost::shared_ptr<RkRadioGroup> single = t.radio("single", {installed, other});
  // Together with the installed member this flag lets a group of two shrink to one: installed
  // stays and other loses its group. The pair group below also has two members but lacks the flag,
  // and it is left alone.
  single->restrictSwitches = true;
  boost::shared_ptr<RkSubGroup> sub(new RkSubGroup("s", "S", t.a->release.lock()));
  RkComponent* before = t.make("before", 1);
  sub->children = {t.node(before), single};
  // A group left without members goes; one with two stays.
  boost::shared_ptr<RkRadioGroup> empty = t.radio("empty", {});
  RkComponent* p = t.make("p", 1);
  RkComponent* q = t.make("q", 1);
  boost::shared_ptr<RkRadioGroup> pair = t.radio("pair", {p, q});
  t.manager.nodes = {sub, empty, pair};
  // Only the address is kept, to be compared as text with the destructor's log line. It must not
  // be dereferenced after apply().
  const RkRadioGroup* singleAddress = single.get();
  // The test's own references are released so that the tree edit drops the last ones. pair is
  // kept, which also keeps its address usable for the removals at the end.
  single.reset();
  empty.reset();

  core_test::LogTail log;
  ComponentManager::ShriveledRadioGroupsRemover remover(&t.manager);
  t.manager.accept(remover);
  EXPECT_EQ((std::vector<std::string>{"group:s", "group:empty", "group:pair"}),
            Tree::names(t.manager.nodes))
      << "the walk itself changes no shape";
  // The edits are held back until this call, so the list of nodes does not change while the walk
  // is still going through it.
  remover.apply();
  EXPECT_EQ((std::vector<std::string>{"group:s", "group:pair"}), Tree::names(t.manager.nodes));
  EXPECT_EQ((std::vector<std::string>{"before", "single"}), Tree::names(sub->children));
  EXPECT_EQ(installed, sub->children[1].get());
  EXPECT_EQ(nullptr, other->radioGroup.get());
  EXPECT_EQ(2u, pair->members.size());
  EXPECT_NE(std::string::npos, log.text().find("DEBUG: find_and_edit: erase "));
  EXPECT_NE(std::string::npos,
            log.text().find("DEBUG: ~RkRadioGroup: single (" + addressOf(singleAddress) + ")"));
  // Every component survives in the manager's list, the dropped one too.
  EXPECT_EQ(5u, t.manager.components.size());
  // Editing again finds nothing.
  core_test::LogTail again;
  // The first call takes pair out of the tree. The second finds no such node and only logs that,
  // so a repeated removal does no harm.
  edit_components_tree_remove(&t.manager, pair.get());
  edit_components_tree_remove(&t.manager, pair.get());
  EXPECT_NE(std::string::npos, again.text().find("DEBUG: edit_components_tree_remove: " +
                                                 addressOf(pair.get()) + " not found!\n"));
}

TEST(ComponentSelection, RemoverAppliesWhenDestroyedUnapplied) {
  Tree t;
  RkComponent* only = t.make("only", 1);
  t.manager.nodes.push_back(t.radio("g", {only}));
  {
    // apply() is left out on purpose: leaving the scope must carry out the pending edits. The
    // single member then stands in the group's place under the name "g".
    ComponentManager::ShriveledRadioGroupsRemover remover(&t.manager);
    t.manager.accept(remover);
  }
  EXPECT_EQ((std::vector<std::string>{"g"}), Tree::names(t.manager.nodes));
  EXPECT_EQ(only, t.manager.nodes[0].get());
}

}  // namespace
