// The choice among the candidates of one requirement: builds of one package
// (requested, version, architecture, type), providers of different names
// level by level, and the trial resolves of level 4 (their branch errors,
// their isolation from the resolver that runs them, the "#" prefix of their
// log lines and the trial depth after an exception).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/dependency.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"
#include "packages/tests/resolver_scenario.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using resolver_scenario::block;
using resolver_scenario::linesWith;
using resolver_scenario::Options;
using resolver_scenario::Outcome;
using resolver_scenario::resolve;
using resolver_scenario::Universe;

struct ChoiceCase {
  const char* name;
  std::function<void(Universe&)> fill;
  std::vector<std::string> start;
  Options options;
  // The install list, in order; empty when the row fails.
  std::vector<std::string> list;
  // A level-3 decision line, with its six leading blanks, or "".
  std::string decision;
  std::string error;
};

Options withArch(const char* arch) {
  Options options;
  options.osArch = arch;
  return options;
}

Options upgrading() {
  Options options;
  options.upgradeSystemPackages = true;
  return options;
}

std::vector<ChoiceCase> choiceCases() {
  const std::string app = block("app", "1.0-1", {"R:lib"});
  return {
      {"installed wins by type without upgrade-system-packages",
       [=](Universe& u) {
         u.add('s', block("lib", "1.0-1"));
         u.add('u', block("lib", "2.0-1") + app);
       },
       {"app-1.0-1.x86_64"},
       Options(),
       {"app-1.0-1.x86_64", "lib-1.0-1.x86_64"},
       "      select currBest by cmpPriority (dir priority (1))",
       ""},
      {"higher version wins with upgrade-system-packages",
       [=](Universe& u) {
         u.add('s', block("lib", "1.0-1"));
         u.add('u', block("lib", "2.0-1") + app);
       },
       {"app-1.0-1.x86_64"},
       upgrading(),
       {"app-1.0-1.x86_64", "lib-2.0-1.x86_64"},
       "currBest by cmpPriority (version (1))",
       ""},
      {"a build package: the higher version wins",
       [=](Universe& u) {
         u.add('s', block("lib", "2.0-1"));
         u.add('b', block("lib", "1.0-1") + app);
       },
       {"app-1.0-1.x86_64"},
       Options(),
       {"app-1.0-1.x86_64", "lib-2.0-1.x86_64"},
       "currBest by cmpPriority (requested version)",
       ""},
      {"a build package: the higher version wins with upgrade-system-packages too",
       [=](Universe& u) {
         u.add('u', block("lib", "1.0-1") + app);
         u.add('b', block("lib", "3.0-1"));
       },
       {"app-1.0-1.x86_64"},
       upgrading(),
       {"app-1.0-1.x86_64", "lib-3.0-1.x86_64"},
       "currBest by cmpPriority (requested version)",
       ""},
      {"i686 beats i386 on an i386 system",
       [=](Universe& u) { u.add('u', block("lib", "1.0-1", {}, "i386") + block("lib", "1.0-1", {}, "i686") + app); },
       {"app-1.0-1.x86_64"},
       withArch("i386"),
       {"app-1.0-1.x86_64", "lib-1.0-1.i686"},
       "currBest by cmpPriority (arch priority (3))",
       ""},
      {"i686 beats i386 on x86_64 by the text rule",
       [=](Universe& u) { u.add('u', block("lib", "1.0-1", {}, "i686") + block("lib", "1.0-1", {}, "i386") + app); },
       {"app-1.0-1.x86_64"},
       Options(),
       {"app-1.0-1.x86_64", "lib-1.0-1.i686"},
       "currBest by cmpPriority (arch priority (3))",
       ""},
      {"the system's own architecture beats any other",
       [=](Universe& u) {
         u.add('u', block("lib", "1.0-1", {}, "i686") + block("lib", "1.0-1", {}, "x86_64") + app);
       },
       {"app-1.0-1.x86_64"},
       Options(),
       {"app-1.0-1.x86_64", "lib-1.0-1.x86_64"},
       "currBest by cmpPriority (arch priority (3))",
       ""},
      {"an empty osArch reaching the architecture rule",
       [=](Universe& u) { u.add('u', block("lib", "1.0-1", {}, "i686") + block("lib", "1.0-1", {}, "i386") + app); },
       {"app-1.0-1.x86_64"},
       withArch(""),
       {},
       "",
       "os_arch is not defined in packages resolver"},
      {"a dummy package reaching the type rule",
       [=](Universe& u) {
         u.add('d', block("lib", "1.0-1"));
         u.add('u', block("lib", "1.0-1", {"F:lib.rpm"}) + app);
       },
       {"app-1.0-1.x86_64"},
       Options(),
       {},
       "",
       "An internal error occured in ravel-kit, rev.303666 PkgManager, line 340"},
      {"a level-1 tie is deferred and level 2 takes the installed name",
       [](Universe& u) {
         u.add('s', block("beta", "0.9-1"));
         u.add('u', block("alpha", "1.0-1", {"P:cap"}) + block("beta", "1.0-1", {"P:cap"}) +
                        block("top", "1.0-1", {"R:cap"}));
       },
       {"top-1.0-1.x86_64"},
       Options(),
       {"top-1.0-1.x86_64", "beta-1.0-1.x86_64"},
       "currBest: currTest has some version already installed.",
       ""},
      {"level 2: a candidate in conflict with the system loses",
       [](Universe& u) {
         u.add('s', block("old", "1.0-1"));
         u.add('u', block("alpha", "1.0-1", {"P:cap", "C:old"}) + block("beta", "1.0-1", {"P:cap"}) +
                        block("top", "1.0-1", {"R:cap"}));
       },
       {"top-1.0-1.x86_64"},
       Options(),
       {"top-1.0-1.x86_64", "beta-1.0-1.x86_64"},
       "currBest conflicts with system or necessary package.",
       ""},
      {"level 2: a candidate that needs nothing more wins",
       [](Universe& u) {
         u.add('u', block("alpha", "1.0-1", {"P:cap", "R:extra"}) + block("beta", "1.0-1", {"P:cap"}) +
                        block("extra", "1.0-1") + block("top", "1.0-1", {"R:cap"}));
       },
       {"top-1.0-1.x86_64"},
       Options(),
       {"top-1.0-1.x86_64", "beta-1.0-1.x86_64"},
       "we can install",
       ""},
      {"level 5: the higher satisfying provide wins",
       [](Universe& u) {
         u.add('b', block("alpha", "1.0-1", {"P:cap = 1"}) + block("beta", "1.0-1", {"P:cap = 2"}) +
                        block("top", "1.0-1", {"R:cap"}));
       },
       {"top-1.0-1.x86_64"},
       Options(),
       {"top-1.0-1.x86_64", "beta-1.0-1.x86_64"},
       "satisfying logical provide",
       ""},
      {"level 5: fewer requirements win",
       [](Universe& u) {
         u.add('s', block("base", "1.0-1"));
         u.add('b', block("alpha", "1.0-1", {"P:cap", "R:base"}) + block("beta", "1.0-1", {"P:cap"}) +
                        block("top", "1.0-1", {"R:cap"}));
       },
       {"top-1.0-1.x86_64"},
       Options(),
       {"top-1.0-1.x86_64", "beta-1.0-1.x86_64"},
       "currTest has less dependencies.",
       ""},
      {"level 5: two installed providers the rules cannot tell apart, the earlier one",
       [](Universe& u) {
         u.add('s', block("gawk", "1.0-1", {"P:awk"}) + block("mawk", "1.0-1", {"P:awk"}));
         u.add('b', block("top", "1.0-1", {"R:awk"}));
       },
       {"top-1.0-1.x86_64"},
       Options(),
       {"top-1.0-1.x86_64", "mawk-1.0-1.x86_64"},
       "      select currBest by index.",
       ""},
      {"level 5: two providers to install that the rules cannot tell apart fail",
       [](Universe& u) {
         u.add('b', block("gawk", "1.0-1", {"P:awk"}) + block("mawk", "1.0-1", {"P:awk"}) +
                        block("top", "1.0-1", {"R:awk"}));
       },
       {"top-1.0-1.x86_64"},
       Options(),
       {},
       "",
       "Unable to install the \"top-1.0-1.x86_64\" package."},
      {"a provider whose name is listed wins at level 1",
       [](Universe& u) {
         u.add('u', block("alpha", "1.0-1", {"P:cap"}) + block("beta", "1.0-1", {"P:cap"}) +
                        block("top", "1.0-1", {"R:cap"}));
       },
       {"top-1.0-1.x86_64", "alpha-1.0-1.x86_64"},
       Options(),
       {"top-1.0-1.x86_64", "alpha-1.0-1.x86_64"},
       "is already in necessaryList.",
       ""},
      {"every provider black: the owner is black-listed and the pass restarts",
       [](Universe& u) {
         u.add('b', block("lib", "1.0-1", {"R:nowhere"}) + block("mid", "2.0-1", {"P:cap", "R:lib"}) +
                        block("mid", "1.0-1", {"P:cap"}) + block("top", "1.0-1", {"R:cap"}));
       },
       {"top-1.0-1.x86_64"},
       Options(),
       {"top-1.0-1.x86_64", "mid-1.0-1.x86_64"},
       "",
       ""},
  };
}

// A failing row is named by its description.
void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.name; }

class ChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceTable, ChoosesAsTheRulesSay) {
  const ChoiceCase& row = GetParam();
  Universe universe;
  row.fill(universe);
  const Outcome outcome = resolve(universe, row.start, row.options);
  if (!row.error.empty()) {
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_THAT(outcome.errorText(), HasSubstr(row.error));
    return;
  }
  ASSERT_FALSE(outcome.failure.has_value()) << outcome.failure->getText();
  EXPECT_THAT(outcome.list, ElementsAreArray(row.list));
  if (!row.decision.empty()) {
    const std::vector<std::string> lines = linesWith(outcome.log, row.decision);
    ASSERT_THAT(lines, Not(IsEmpty())) << outcome.log;
    // The decision texts are indented by exactly six blanks.
    EXPECT_EQ(lines.front().rfind("      ", 0), 0u) << lines.front();
    EXPECT_NE(lines.front()[6], ' ') << lines.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Resolver, ChoiceTable, ::testing::ValuesIn(choiceCases()),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// Two equal builds of one package (two sources): the one whose provide comes
// first in the requirement's resolved list is chosen, also on a "powerpc"
// system, where two "i" architectures are equal on architecture.
TEST(ResolverChoice, EqualBuildsAreChosenByResolvedListOrder) {
  for (const char* arch : {"x86_64", "powerpc"}) {
    SCOPED_TRACE(arch);
    Universe universe;
    if (std::string(arch) == "powerpc") {
      universe.add('u', block("lib", "1.0-1", {"F:one.rpm"}, "i586") + block("lib", "1.0-1", {"F:two.rpm"}, "i686") +
                            block("app", "1.0-1", {"R:lib"}));
    } else {
      universe.add('u', block("lib", "1.0-1", {"F:one.rpm"}) + block("lib", "1.0-1", {"F:two.rpm"}) +
                            block("app", "1.0-1", {"R:lib"}));
    }
    const Package* app = universe.get("app-1.0-1.x86_64");
    const Outcome outcome = resolve(universe, {"app-1.0-1.x86_64"}, withArch(arch));
    ASSERT_FALSE(outcome.failure.has_value()) << outcome.failure->getText();
    const Package* first = app->getRequire(0)->getResolved(0)->getOwner();
    ASSERT_EQ(outcome.list.size(), 2u);
    EXPECT_EQ(outcome.list[1], printed(*first));
    EXPECT_THAT(outcome.log, HasSubstr("      select currBest by index."));
    EXPECT_THAT(outcome.log, HasSubstr("      reject currBest by index."));
  }
}

// Level 3 prefers the names of preferredPackages.
TEST(ResolverChoice, LevelThreePrefersPreferredPackages) {
  Universe universe;
  universe.add('u', block("alpha", "1.0-1", {"P:cap"}) + block("beta", "1.0-1", {"P:cap"}) +
                        block("top", "1.0-1", {"R:cap"}));
  PkgManager::preferredPackages.insert("beta");
  const Outcome outcome = resolve(universe, {"top-1.0-1.x86_64"});
  PkgManager::preferredPackages.erase("beta");
  ASSERT_FALSE(outcome.failure.has_value()) << outcome.failure->getText();
  EXPECT_THAT(outcome.list, ElementsAreArray({"top-1.0-1.x86_64", "beta-1.0-1.x86_64"}));
  EXPECT_THAT(outcome.log, HasSubstr("is a preferred package."));
  EXPECT_THAT(outcome.log, HasSubstr("selectBestResolvers: can't resolve 'cap' on this level (2)"));
}

// The universe of the trial tests: top needs "cap"; alpha and beta tie up
// to level 3 (each needs one more package). alpha's branch installs one
// package more than a lean candidate would; beta's branch fails because
// what beta needs has a requirement nothing provides. The resolution runs
// without blackListUnresolved, so only the trial finds that out.
void fillTrialUniverse(Universe& universe) {
  universe.add('u', block("alpha", "1.0-1", {"P:cap", "R:x"}) + block("xpkg", "1.0-1", {"P:x"}) +
                        block("beta", "1.0-1", {"P:cap", "R:y"}) + block("ypkg", "1.0-1", {"P:y", "R:nowhere"}) +
                        block("top", "1.0-1", {"R:cap"}));
}

// What the resolver must leave as it found it: the package list and, for
// every requirement, its resolved providers (the packages are shared with
// the repository copies of the trials).
std::vector<std::string> repositoryState(const Repository& repository) {
  std::vector<std::string> state;
  repository.getRequirers(repository.pkgList().front());
  for (const Package* package : repository.pkgList()) {
    std::string line = printed(*package) + ":";
    for (std::size_t i = 0; const Dependency* requirement = package->getRequire(i); ++i) {
      line += " [";
      for (std::size_t k = 0; const Dependency* provide = requirement->getResolved(k); ++k) {
        line += " " + printed(*provide->getOwner());
      }
      line += " ]";
    }
    state.push_back(line);
  }
  return state;
}

Options trialOptions(bool memo) {
  Options options;
  options.blackListUnresolved = false;
  options.trialMemo = memo;
  return options;
}

// A failing branch of currBest rejects it without running currTest's branch,
// a failing currTest branch selects currBest; the memo answers the second
// question about a candidate, and the result is the same without it. The
// resolver that runs the trials keeps its own black list and deferred list:
// ypkg and beta are black only inside beta's branch.
TEST(ResolverTrials, BranchErrorsDecideAndLeaveTheParentUntouched) {
  for (bool memo : {true, false}) {
    SCOPED_TRACE(memo ? "memo on" : "memo off");
    Universe universe;
    fillTrialUniverse(universe);
    const std::vector<std::string> before = repositoryState(universe.repository);
    const Outcome outcome = resolve(universe, {"top-1.0-1.x86_64"}, trialOptions(memo));
    ASSERT_FALSE(outcome.failure.has_value()) << outcome.failure->getText();
    EXPECT_THAT(outcome.list, ElementsAreArray({"top-1.0-1.x86_64", "alpha-1.0-1.x86_64", "xpkg-1.0-1.x86_64"}));
    EXPECT_THAT(outcome.log, HasSubstr("\n      reject currBest by resolving of branch error.\n"));
    EXPECT_THAT(outcome.log, HasSubstr("\n      select currBest by resolving of currTest branch error.\n"));
    EXPECT_THAT(outcome.black, IsEmpty());
    EXPECT_THAT(outcome.deferred, IsEmpty());
    EXPECT_EQ(repositoryState(universe.repository), before);
    // Two comparisons: alpha's branch and beta's each once with the memo,
    // and beta's failure never runs the other branch of its comparison.
    if (memo) {
      EXPECT_EQ(outcome.counters.trialResolutions, 2u);
      EXPECT_EQ(outcome.counters.trialMemoHits, 1u);
    } else {
      EXPECT_EQ(outcome.counters.trialResolutions, 3u);
      EXPECT_EQ(outcome.counters.trialMemoHits, 0u);
    }
    EXPECT_EQ(outcome.counters.maxTrialDepthReached, 1u);
    EXPECT_EQ(outcome.trialDepthAfter, 0);
  }
}

// Every log-file line written inside a trial starts with one "#" per level
// of nesting; the lines of the resolver that runs the trial have none.
TEST(ResolverTrials, TrialLinesCarryTheDepthPrefix) {
  Universe universe;
  fillTrialUniverse(universe);
  const Outcome outcome = resolve(universe, {"top-1.0-1.x86_64"}, trialOptions(true));
  ASSERT_FALSE(outcome.failure.has_value()) << outcome.failure->getText();
  const std::vector<std::string> starts = linesWith(outcome.log, "findNecessaryPackages(): start pass 0");
  ASSERT_EQ(starts.size(), 3u) << outcome.log;
  EXPECT_EQ(starts[0], "findNecessaryPackages(): start pass 0");
  EXPECT_EQ(starts[1], "#findNecessaryPackages(): start pass 0");
  EXPECT_EQ(starts[2], "#findNecessaryPackages(): start pass 0");
  // top is examined by the resolver itself, beta and ypkg only in trials.
  for (const std::string& line : linesWith(outcome.log, "Find directly required packages for ")) {
    if (line.find("top-") != std::string::npos) {
      EXPECT_EQ(line[0], 'F') << line;
    }
    if (line.find("beta-") != std::string::npos || line.find("ypkg-") != std::string::npos) {
      EXPECT_EQ(line.rfind("#Find", 0), 0u) << line;
    }
  }
}

// A trial left by an exception: the limit of examinations is reached inside
// the nested resolution. The limit's error is not a branch error: it ends
// the whole resolution unchanged, and the trial depth is back to 0.
TEST(ResolverTrials, LimitInsideATrialEndsTheResolution) {
  Universe universe;
  fillTrialUniverse(universe);
  Options options = trialOptions(true);
  options.maxExaminations = 1;
  const Outcome outcome = resolve(universe, {"top-1.0-1.x86_64"}, options);
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(core_test::codes(*outcome.failure), (std::vector<int>{5, 1, 1, 3}));
  EXPECT_EQ(outcome.errorText(), core_test::catalogue("err_deps_too_complex", "1"));
  EXPECT_THAT(outcome.log, Not(HasSubstr("branch error.")));
  EXPECT_EQ(outcome.trialDepthAfter, 0);
}

// An internal error inside a trial (a dummy package meets the type rule in
// alpha's branch) leaves the comparison and the resolution unchanged.
TEST(ResolverTrials, OtherErrorsLeaveTheTrialUnchanged) {
  Universe universe;
  universe.add('d', block("xpkg", "1.0-1", {"P:x"}));
  fillTrialUniverse(universe);
  const Outcome outcome = resolve(universe, {"top-1.0-1.x86_64"}, trialOptions(true));
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(outcome.failure->getClass(), 3);
  EXPECT_THAT(outcome.errorText(), HasSubstr("PkgManager, line 340"));
  EXPECT_EQ(outcome.trialDepthAfter, 0);
}

}  // namespace
