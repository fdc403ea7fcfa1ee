/*
 * Builds component trees whose actions append words to a record file, then checks which actions
 * Bootstrapper collects or runs for a sequence and stage, and in what order. Actions::give turns a
 * table of Act rows into XML and parses it into a component, so the tests go through the real
 * parser. The collecting test reads words back from the command strings and runs nothing, while
 * the running tests read the record file. The last test uses a second thread and the process-wide
 * cancel state in Progress, which it resets before and after.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "components/bootstrapper.h"
#include "components/tests/component_fixture.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"

namespace {

// One action of a test component: it appends `word` to the record file and
// exits with `status`.
struct Act {
  std::string sequence;
  std::string stage;
  int order;
  std::string word;
  // Comes before operation, so a row that names an operation has to give its status as well, as in
  // {"prep", "execute", 1, "a-remove", 0, "remove"}.
  int status = 0;
  std::string operation = "install";
};

// A component tree whose actions write into one record file.
class Actions {
 public:
  Actions() : record_(dir_.path() + "/record") { core_test::write_file(record_, ""); }

  // Gives `component` its actions and selection.
  void give(RkComponent* component, bool selected, const std::vector<Act>& acts) {
    // Sets the flag directly and does not call select, so the state is exactly the one the test
    // asks for, also for members of a radio group.
    component->selected = selected;
    std::string xml = "<bootstrapper>";
    for (const Act& a : acts) {
      TiXmlElement action("action");
      action.SetAttribute("sequence", a.sequence.c_str());
      action.SetAttribute("stage", a.stage.c_str());
      action.SetAttribute("sequence-order", a.order);
      action.SetAttribute("operation", a.operation.c_str());
      action.SetAttribute("exec-cmd", command(a.word, a.status).c_str());
      TiXmlPrinter printer;
      action.Accept(&printer);
      xml += printer.CStr();
    }
    xml += "</bootstrapper>";
    // The document is gone when this function returns, while the actions run later, so they must
    // not depend on it.
    TiXmlDocument document;
    document.Parse(xml.c_str());
    component->bootstrapper.parseActions(document.RootElement());
  }

  // For the word "x" and status 3 this gives "echo x >> <record>; exit 3". The word is written
  // before the exit, so a failing action still leaves its trace; with status 0 the result is that
  // of echo itself.
  std::string command(const std::string& word, int status) const {
    return "echo " + word + " >> " + record_ + (status ? "; exit " + std::to_string(status) : "");
  }

  // The words the actions wrote, one per line.
  std::string recorded() const { return core_test::read_file(record_); }
  const std::string& recordPath() const { return record_; }
  const core_test::TempDir& dir() const { return dir_; }

 private:
  // Must stay declared before record_, because members are initialised in declaration order and
  // record_ is made from this directory's path.
  core_test::TempDir dir_;
  std::string record_;
};

// The words of a collected list, read back from the commands.
std::vector<std::string> words(const Bootstrapper::actions_t& actions) {
  std::vector<std::string> out;
  for (const Bootstrapper::Action* action : actions) {
    // The reference form of the cast throws std::bad_cast if an action is of another kind, so the
    // test fails and no word is left out unnoticed.
    const std::string& command = dynamic_cast<const Bootstrapper::Action_ExecCmd&>(*action).execCmd;
    // "echo " is 5 characters long. In "echo a-prep0 >> ..." the separator is found at 12, so 12 -
    // 5 = 7 characters are taken, which is "a-prep0".
    out.push_back(command.substr(5, command.find(" >> ") - 5));
  }
  return out;
}

// A tree of every kind of node: selected top-level components, a subgroup,
// a radio group and an unselected component, with actions of every
// sequence, stage and operation.
TEST(BootstrapperWalkTest, CollectsTheSelectedComponentsActionsInOrder) {
  component_test::Tree tree;
  Actions actions;
  // Only a and c go to the top level here. b and the pair d, e are made unplaced and enter through
  // the subgroup and the radio group, which gives the walk order a, c, b, d, e.
  RkComponent* a = tree.top("a", 1);
  RkComponent* b = tree.make("b", 1);
  RkComponent* c = tree.top("c", 1);
  RkComponent* d = tree.make("d", 1);
  RkComponent* e = tree.make("e", 1);
  boost::shared_ptr<RkSubGroup> group(new RkSubGroup("tools", "Tools", tree.a->release.lock()));
  group->children.push_back(tree.node(b));
  tree.manager.nodes.push_back(group);
  tree.manager.nodes.push_back(tree.radio("web", {d, e}));
  actions.give(a, true,
               {{"prep", "execute", 10, "a-prep10"},
                {"prep", "execute", 0, "a-prep0"},
                {"post", "commit", 0, "a-post-commit"},
                {"prep", "execute", 1, "a-remove", 0, "remove"}});
  actions.give(b, true,
               {{"prep", "execute", 5, "b-prep5"},
                {"prep", "execute", 0, "b-prep0"},
                {"pkgs", "execute", 0, "b-pkgs-execute"},
                {"pkgs", "rollback", 0, "b-pkgs-rollback"}});
  actions.give(c, false, {{"prep", "execute", 1, "c-prep1"}, {"pkgs", "rollback", 0, "c-pkgs"}});
  actions.give(d, true, {{"prep", "execute", 5, "d-prep5"}, {"prep", "execute", -1, "d-prep-1"}});
  actions.give(e, false, {{"prep", "execute", 2, "e-prep2"}});

  struct Case {
    Bootstrapper::SequenceMatch match;
    std::vector<std::string> expected;
  };
  // For prep/execute, a gives 10 and 0, b gives 5 and 0, and d gives 5 and -1; sorted, that is -1,
  // 0, 0, 5, 5, 10. The orders 1 of c and 2 of e would fall in the middle if unselected components
  // counted, and so would the removal action of a. "Prep" finds nothing because names are matched
  // with case.
  const Case cases[] = {
      // Ascending order; equal orders keep the walk order (a, b, d).
      {{"prep", "execute", ""}, {"d-prep-1", "a-prep0", "b-prep0", "b-prep5", "d-prep5", "a-prep10"}},
      // The caller's operation has no effect: always "install".
      {{"prep", "execute", "remove"},
       {"d-prep-1", "a-prep0", "b-prep0", "b-prep5", "d-prep5", "a-prep10"}},
      {{"pkgs", "rollback", ""}, {"b-pkgs-rollback"}},
      {{"post", "commit", ""}, {"a-post-commit"}},
      {{"Prep", "execute", ""}, {}},
      {{"validate", "execute", ""}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.match.sequence + "/" + k.match.stage + "/" + k.match.operation);
    // A new list for each case, since getActionsSequence keeps what is already in the list it is
    // given.
    Bootstrapper::actions_t list;
    Bootstrapper::getActionsSequence(tree.manager, k.match, list);
    EXPECT_EQ(k.expected, words(list));
  }

  // The whole list is sorted, also what the caller put in before.
  Bootstrapper::actions_t list = b->bootstrapper.getActions();
  core_test::LogTail log;
  // The list starts with the four actions of b in document order: 5, 0, 0, 0. The three zeros
  // therefore come before the newly collected a-prep0 and b-prep0. b-prep0 and b-prep5 appear
  // twice, so duplicates are not removed.
  Bootstrapper::getActionsSequence(tree.manager, {"prep", "execute", ""}, list);
  EXPECT_EQ((std::vector<std::string>{"d-prep-1", "b-prep0", "b-pkgs-execute", "b-pkgs-rollback",
                                      "a-prep0", "b-prep0", "b-prep5", "b-prep5", "d-prep5",
                                      "a-prep10"}),
            words(list));
  // The logged operation is "install" although the request left it empty.
  EXPECT_NE(std::string::npos,
            log.text().find("a: get component specific actions for prep/execute/install\n"))
      << log.text();
  EXPECT_EQ(std::string::npos, log.text().find("c: get component specific actions")) << log.text();
  // Nothing ran.
  EXPECT_EQ("", actions.recorded());
}

// The runs of the install run: prep or post (execute, then commit or
// rollback) and the package-failure actions.
TEST(BootstrapperWalkTest, RunsTheStagesOfASequence) {
  struct Case {
    const char* what;
    std::vector<Act> base;
    std::vector<Act> stats;
    bool statsSelected;
    const char* run;  // "prep", "post" or "pkgs" (the package-failure actions)
    bool result;
    std::string recorded;
  };
  // In the failing prep case the base action of order 1 exits with 3, so orders 2 and 5 are
  // skipped and the commit is left out; the two rollbacks, both of order 0, then run in walk
  // order. A failing execute makes the result false, whereas a failing commit still gives true.
  // With no commit or rollback listed for a stage, nothing is recorded for it.
  const Case cases[] = {
      {"execute in ascending order across components, then commit",
       {{"prep", "execute", 10, "prep-base"},
        {"prep", "commit", 0, "prep-commit"},
        {"prep", "rollback", 0, "prep-rollback"},
        {"post", "execute", 0, "post-base"}},
       {{"prep", "execute", 5, "prep-stats"}},
       true, "prep", true, "prep-stats\nprep-base\nprep-commit\n"},
      {"a failing execute stops the stage and runs every rollback, also of components whose "
       "execute never ran",
       {{"prep", "execute", 1, "prep-base", 3},
        {"prep", "execute", 2, "prep-base-2"},
        {"prep", "commit", 0, "prep-commit"},
        {"prep", "rollback", 0, "rollback-base"}},
       {{"prep", "execute", 5, "prep-stats"}, {"prep", "rollback", 0, "rollback-stats"}},
       true, "prep", false, "prep-base\nrollback-base\nrollback-stats\n"},
      {"a component that is not selected runs nothing",
       {{"post", "execute", 0, "post-base"}, {"post", "commit", 0, "post-commit"}},
       {{"post", "execute", 0, "post-stats", 3}, {"post", "rollback", 0, "post-rollback-stats"}},
       false, "post", true, "post-base\npost-commit\n"},
      {"no execute action counts as success and the commit stage follows",
       {{"post", "commit", 0, "post-commit"}, {"post", "rollback", 0, "post-rollback"}},
       {}, true, "post", true, "post-commit\n"},
      {"a failing commit action ends its stage only",
       {{"post", "execute", 0, "post-base"},
        {"post", "commit", 1, "commit-1", 1},
        {"post", "commit", 2, "commit-2"}},
       {}, true, "post", true, "post-base\ncommit-1\n"},
      {"removal actions never run",
       {{"prep", "execute", 0, "prep-remove", 0, "remove"}, {"prep", "commit", 0, "prep-commit"}},
       {}, true, "prep", true, "prep-commit\n"},
      {"the package-failure run takes the pkgs rollback actions only",
       {{"pkgs", "execute", 0, "pkgs-execute"},
        {"pkgs", "commit", 0, "pkgs-commit"},
        {"pkgs", "rollback", 2, "pkgs-rollback-base"},
        {"prep", "rollback", 0, "prep-rollback"}},
       {{"pkgs", "rollback", 1, "pkgs-rollback-stats"}},
       true, "pkgs", true, "pkgs-rollback-stats\npkgs-rollback-base\n"},
      {"a failing package-failure action stops the rest",
       {{"pkgs", "rollback", 0, "pkgs-rollback-1", 2}, {"pkgs", "rollback", 0, "pkgs-rollback-2"}},
       {}, true, "pkgs", false, "pkgs-rollback-1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own tree and record file, so words from one case cannot show up in the
    // next.
    component_test::Tree tree;
    Actions actions;
    actions.give(tree.top("base", 1), true, c.base);
    actions.give(tree.top("stats", 1), c.statsSelected, c.stats);
    // Held as a std::string so that the comparison below looks at the text and not at pointer
    // values.
    const std::string run = c.run;
    const bool result = run == "pkgs" ? Bootstrapper::performPkgsFailureActions(tree.manager)
                                      : Bootstrapper::performActions(tree.manager, run);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.recorded, actions.recorded());
  }
}

// A cancel request taken while an action runs ends the run as the user's
// cancel: the remaining actions, the commit and the rollback stay undone.
TEST(BootstrapperWalkTest, ACancelDuringAnActionPassesOutAndRunsNothingMore) {
  // The cancel state outlives a single test, so a request left over from earlier would stop the
  // first action here.
  Progress::resetCancel();
  component_test::Tree tree;
  Actions actions;
  const std::string started = actions.dir().path() + "/started";
  RkComponent* base = tree.top("base", 1);
  // Order 2 puts prep-after behind the waiting action of order 1, so it is still pending when the
  // cancel arrives.
  actions.give(base, true,
               {{"prep", "execute", 2, "prep-after"},
                {"prep", "commit", 0, "prep-commit"},
                {"prep", "rollback", 0, "prep-rollback"}});
  // The first action marks that it runs and then waits (at most 10 s).
  TiXmlDocument document;
  // LinkEndChild hands the element over to its parent, so the document frees the whole tree and
  // nothing is deleted by hand.
  TiXmlElement* root = new TiXmlElement("bootstrapper");
  document.LinkEndChild(root);
  TiXmlElement* waiting = new TiXmlElement("action");
  waiting->SetAttribute("sequence", "prep");
  waiting->SetAttribute("sequence-order", 1);
  // The word is written before the marker file is touched, so once the marker exists the record
  // already holds "prep-waiting". The loop sleeps 100 times 0.1 s. No stage is set, so the action
  // gets the default one, execute.
  waiting->SetAttribute("exec-cmd", (actions.command("prep-waiting", 0) + "; touch " + started +
                                     "; i=0; while [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done")
                                        .c_str());
  root->LinkEndChild(waiting);
  base->bootstrapper.parseActions(root);

  // Has to start before performActions, which keeps the main thread busy. It polls every 10 ms for
  // the marker and requests the cancel even if the marker never appears, so the wait is bounded.
  std::thread canceller([&] {
    for (int i = 0; i < core_test::time_bound(1000) && !core_test::lexists(started); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Progress::requestCancel(2);
  });
  // Capturing the error here lets control reach the join below; an exception leaving the test with
  // the thread still joinable would terminate the process.
  const std::optional<error> failure =
      core_test::thrown_error([&] { Bootstrapper::performActions(tree.manager, "prep"); });
  // Joined before the fatal check, which returns from the function on failure.
  canceller.join();
  Progress::resetCancel();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ("Interrupted by user\n", failure->getText());
  EXPECT_EQ("prep-waiting\n", actions.recorded());
}

}  // namespace
