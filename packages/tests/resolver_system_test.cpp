// The checks against the installed system, one scenario per row: an
// upgrade whose old version an installed package needs (hardwired), a new
// package in conflict with an installed one, a package installed in two
// architectures, a package that obsoletes what an installed one needs, a
// problem met in a trial and again in the resolution itself, and an upgrade
// of a package that conflicts with a capability it provides itself.
//
// The problem texts are written once per process, so every row uses names
// of its own (the row's prefix).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/repository_index.h"
#include "packages/tests/resolver_scenario.h"

// Files the pair (obsoleter, obsoleted) in a repository's obsoletes index
// as it stands, without the match of an obsoletes entry that a rebuild
// makes.
struct RepositoryIndexAccess {
  static void addObsoleter(Repository& repository, const Package* obsoleter, const Package* obsoleted) {
    repository.getObsoleters(obsoleted);  // the index is up to date first
    Repository::PairBlock& block = repository.obsoletes_.edit();
    block.insert(const_cast<Package*>(obsoleter), const_cast<Package*>(obsoleted));
    block.seal();
  }
};

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using resolver_scenario::block;
using resolver_scenario::linesWith;
using resolver_scenario::Outcome;
using resolver_scenario::resolve;
using resolver_scenario::Universe;

struct SystemCase {
  const char* name;
  // Fills the universe; every name starts with the prefix.
  std::function<void(Universe&, const std::string&)> fill;
  // The start package and the expected list, without the prefix.
  std::string start;
  std::vector<std::string> list;
  // The installed package the failure names (without the prefix), or "".
  std::string removable;
  // The level-2 problem text (with "@" for the prefix), or "".
  std::string problem;
  // A line the log must hold (with "@" for the prefix), or "".
  std::string logLine;
};

std::string withPrefix(std::string text, const std::string& prefix) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + prefix.size())) {
    text.replace(at, 1, prefix);
  }
  return text;
}

// foo is upgraded from 1.0 to 2.0; the installed bar needs "cap", which
// only foo-1.0 provides.
void hardwiredBase(Universe& u, const std::string& p) {
  u.add('s', block(p + "foo", "1.0-1", {"P:" + p + "cap"}) + block(p + "bar", "1.0-1", {"R:" + p + "cap"}));
  u.add('u', block(p + "foo", "2.0-1"));
}

// p obsoletes the installed m, which the installed r needs for "dcap".
void obsoleteBase(Universe& u, const std::string& p, const std::vector<std::string>& newPackageLines = {}) {
  u.add('s', block(p + "m", "1.0-1", {"P:" + p + "dcap"}) + block(p + "r", "1.0-1", {"R:" + p + "dcap"}));
  std::vector<std::string> lines{"O:" + p + "m"};
  lines.insert(lines.end(), newPackageLines.begin(), newPackageLines.end());
  u.add('u', block(p + "p", "1.0-1", lines));
}

std::vector<SystemCase> systemCases() {
  return {
      // (a) the hardwired check and its solutions, in their order
      {"hardwired: the other architecture of the new version",
       [](Universe& u, const std::string& p) {
         hardwiredBase(u, p);
         u.add('u', block(p + "foo", "2.0-1", {"P:" + p + "cap"}, "i686") + block(p + "bar", "2.0-1"));
       },
       "foo-2.0-1.x86_64",
       {"foo-2.0-1.x86_64", "foo-2.0-1.i686"},
       "",
       "",
       "Hardwired package detected: dependency '@cap' of package @bar-1.0-1.x86_64 is resolved by old "
       "@foo-1.0-1.x86_64 but not resolved by necessary @foo-2.0-1.x86_64"},
      {"hardwired: a newer requirer that fits",
       [](Universe& u, const std::string& p) {
         hardwiredBase(u, p);
         u.add('u', block(p + "bar", "2.0-1") + block(p + "compat", "1.0-1", {"P:" + p + "cap"}));
       },
       "foo-2.0-1.x86_64",
       {"foo-2.0-1.x86_64", "bar-2.0-1.x86_64"},
       "",
       "",
       "selectBestResolvers: resolve '@bar >= 2.0-1 for upgrade_mode_solution'"},
      {"hardwired: a newer requirer that needs the old version, then another provider",
       [](Universe& u, const std::string& p) {
         hardwiredBase(u, p);
         u.add('u', block(p + "bar", "2.0-1", {"R:" + p + "foo = 1.0-1"}) +
                        block(p + "compat", "1.0-1", {"P:" + p + "cap"}));
       },
       "foo-2.0-1.x86_64",
       {"foo-2.0-1.x86_64", "compat-1.0-1.x86_64"},
       "",
       "",
       "  newer non-blacklisted found: @bar-2.0-1.x86_64"},
      {"hardwired: an obsoleter of the requirer",
       [](Universe& u, const std::string& p) {
         hardwiredBase(u, p);
         u.add('u', block(p + "barng", "1.0-1", {"O:" + p + "bar"}));
       },
       "foo-2.0-1.x86_64",
       {"foo-2.0-1.x86_64", "barng-1.0-1.x86_64"},
       "",
       "",
       ""},
      {"hardwired: no solution",
       [](Universe& u, const std::string& p) { hardwiredBase(u, p); },
       "foo-2.0-1.x86_64",
       {},
       "bar-1.0-1.x86_64",
       "Unresolved dependency: necessary package @foo-2.0-1.x86_64 have older version @foo-1.0-1.x86_64. After "
       "upgrade we will have the dependency '@cap' of package @bar-1.0-1.x86_64 is unresolved, add to removable "
       "list @bar",
       ""},
      // (b) a conflict with an installed package
      {"conflict: the installed package's newer build",
       [](Universe& u, const std::string& p) {
         u.add('s', block(p + "bar", "1.0-1"));
         u.add('u', block(p + "new", "1.0-1", {"C:" + p + "bar < 2.0"}) + block(p + "bar", "2.0-1"));
       },
       "new-1.0-1.x86_64",
       {"new-1.0-1.x86_64", "bar-2.0-1.x86_64"},
       "",
       "",
       "selectBestResolvers: resolve '@bar >= 2.0-1 for upgrade_mode_solution'"},
      {"conflict: no newer build and no obsoleter",
       [](Universe& u, const std::string& p) {
         u.add('s', block(p + "bar", "1.0-1"));
         u.add('u', block(p + "new", "1.0-1", {"C:" + p + "bar < 2.0"}));
       },
       "new-1.0-1.x86_64",
       {},
       "bar-1.0-1.x86_64",
       "Unresolved conflict: necessary package @new-1.0-1.x86_64 is conflicts with @bar-1.0-1.x86_64. There is no "
       "upgrade solution or obsoleter for @bar, add to removable list @bar",
       ""},
      {"reverse conflict: an obsoleter of the installed package",
       [](Universe& u, const std::string& p) {
         u.add('s', block(p + "old", "1.0-1", {"C:" + p + "new"}));
         u.add('u', block(p + "new", "1.0-1") + block(p + "oldng", "1.0-1", {"O:" + p + "old"}));
       },
       "new-1.0-1.x86_64",
       {"new-1.0-1.x86_64", "oldng-1.0-1.x86_64"},
       "",
       "",
       ""},
      // (c) two architectures installed
      {"other architecture: both installed architectures are upgraded",
       [](Universe& u, const std::string& p) {
         u.add('s', block(p + "foo", "1.0-1") + block(p + "foo", "1.0-1", {}, "i686"));
         u.add('u', block(p + "foo", "2.0-1") + block(p + "foo", "2.0-1", {}, "i686"));
       },
       "foo-2.0-1.x86_64",
       {"foo-2.0-1.x86_64", "foo-2.0-1.i686"},
       "",
       "",
       ""},
      // (d) obsoletes
      {"obsoletes: another satisfier is listed",
       [](Universe& u, const std::string& p) { obsoleteBase(u, p, {"P:" + p + "dcap"}); },
       "p-1.0-1.x86_64",
       {"p-1.0-1.x86_64"},
       "",
       "",
       ""},
      {"obsoletes: a newer requirer comes before the others",
       [](Universe& u, const std::string& p) {
         obsoleteBase(u, p);
         u.add('u', block(p + "r", "2.0-1") + block(p + "rx", "1.0-1", {"O:" + p + "r"}) +
                        block(p + "q", "1.0-1", {"P:" + p + "dcap"}));
       },
       "p-1.0-1.x86_64",
       {"p-1.0-1.x86_64", "r-2.0-1.x86_64"},
       "",
       "",
       "We need also install @r-2.0-1.x86_64 because @p-1.0-1.x86_64 is obsoletes @m-1.0-1.x86_64 which is need "
       "for @r-1.0-1.x86_64"},
      {"obsoletes: an obsoleter of the requirer comes before another provider",
       [](Universe& u, const std::string& p) {
         obsoleteBase(u, p);
         u.add('u', block(p + "rx", "1.0-1", {"O:" + p + "r"}) + block(p + "q", "1.0-1", {"P:" + p + "dcap"}));
       },
       "p-1.0-1.x86_64",
       {"p-1.0-1.x86_64", "rx-1.0-1.x86_64"},
       "",
       "",
       ""},
      {"obsoletes: another provider",
       [](Universe& u, const std::string& p) {
         obsoleteBase(u, p);
         u.add('u', block(p + "q", "1.0-1", {"P:" + p + "dcap"}));
       },
       "p-1.0-1.x86_64",
       {"p-1.0-1.x86_64", "q-1.0-1.x86_64"},
       "",
       "",
       ""},
      {"obsoletes: no solution",
       [](Universe& u, const std::string& p) { obsoleteBase(u, p); },
       "p-1.0-1.x86_64",
       {},
       "r-1.0-1.x86_64",
       "Unresolved obsoletes: necessary package @p-1.0-1.x86_64 is obsoletes package @m-1.0-1.x86_64. After "
       "install necessary package we will have the dependency '@dcap' of package @r-1.0-1.x86_64 is unresolved, "
       "add to removable @r",
       ""},
      // (f) a package that conflicts with what it provides itself
      {"self conflict: upgrading a mutually exclusive alternative",
       [](Universe& u, const std::string& p) {
         u.add('s', block(p + "postfix", "1.0-1", {"P:" + p + "mta", "C:" + p + "mta"}));
         u.add('u', block(p + "postfix", "2.0-1", {"P:" + p + "mta", "C:" + p + "mta"}));
       },
       "postfix-2.0-1.x86_64",
       {"postfix-2.0-1.x86_64"},
       "",
       "",
       ""},
      {"self conflict: another installed alternative still conflicts",
       [](Universe& u, const std::string& p) {
         u.add('s', block(p + "postfix", "1.0-1", {"P:" + p + "mta", "C:" + p + "mta"}) +
                        block(p + "exim", "1.0-1", {"P:" + p + "mta", "C:" + p + "mta"}));
         u.add('u', block(p + "postfix", "2.0-1", {"P:" + p + "mta", "C:" + p + "mta"}));
       },
       "postfix-2.0-1.x86_64",
       {},
       "exim-1.0-1.x86_64",
       "",
       ""},
  };
}

// A failing row is named by its description.
void PrintTo(const SystemCase& row, std::ostream* out) { *out << row.name; }

class SystemTable : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemTable, KeepsTheInstalledSystemWorking) {
  const SystemCase& row = GetParam();
  const std::string prefix = "s" + std::to_string(std::hash<std::string>()(row.name) % 100000) + "_";
  Universe universe;
  row.fill(universe, prefix);
  const Outcome outcome = resolve(universe, {prefix + row.start});
  if (!row.removable.empty()) {
    ASSERT_TRUE(outcome.failure.has_value()) << ::testing::PrintToString(outcome.list);
    EXPECT_EQ(core_test::codes(*outcome.failure), (std::vector<int>{5, 1, 1, 2}));
    EXPECT_EQ(outcome.errorText(), core_test::catalogue("err_deps_badpkg", prefix + row.removable));
  } else {
    ASSERT_FALSE(outcome.failure.has_value()) << outcome.failure->getText();
    std::vector<std::string> expected;
    for (const std::string& name : row.list) expected.push_back(prefix + name);
    EXPECT_THAT(outcome.list, ElementsAreArray(expected));
  }
  if (!row.problem.empty()) {
    EXPECT_THAT(outcome.log, HasSubstr(withPrefix(row.problem, prefix) + "\n"));
  }
  if (!row.logLine.empty()) {
    EXPECT_THAT(outcome.log, HasSubstr(withPrefix(row.logLine, prefix)));
  }
}

INSTANTIATE_TEST_SUITE_P(Resolver, SystemTable, ::testing::ValuesIn(systemCases()),
                         [](const ::testing::TestParamInfo<SystemCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// An obsoleter of the requirer whose obsoletes entries the requirer does
// not satisfy offers no candidate, so it is no obsolete solution: the next
// solution, another provider, is taken. The obsoletes index is given the
// pair directly, as no package list makes it.
TEST(ResolverSystem, AnObsoleterWithoutASatisfiedEntryLeavesTheWayToAnotherProvider) {
  Universe universe;
  obsoleteBase(universe, "o_");
  universe.add('u', block("o_rx", "1.0-1", {"O:o_r < 0.5"}) + block("o_q", "1.0-1", {"P:o_dcap"}));
  RepositoryIndexAccess::addObsoleter(universe.repository, universe.get("o_rx-1.0-1.x86_64"),
                                      universe.get("o_r-1.0-1.x86_64"));
  ASSERT_EQ(universe.repository.getObsoleters(universe.get("o_r-1.0-1.x86_64")).first->second,
            universe.get("o_rx-1.0-1.x86_64"));
  const Outcome outcome = resolve(universe, {"o_p-1.0-1.x86_64"});
  ASSERT_FALSE(outcome.failure.has_value()) << outcome.failure->getText();
  EXPECT_THAT(outcome.list, ElementsAreArray({"o_p-1.0-1.x86_64", "o_q-1.0-1.x86_64"}));
  EXPECT_THAT(outcome.log, HasSubstr("   try obsoleteModeSolution, select from   o_rx-1.0-1.x86_64\n"
                                     "   obsoleteModeSolution- none obsoleters found, false.\n"));
}

// (e) A problem met first in a trial and then in the resolution itself: its
// level-2 text is written once (by the trial), and both fail. alpha and
// beta conflict with installed packages that nothing can replace; both
// trial branches fail, level 5 then takes alpha, whose conflict ends the
// resolution.
TEST(ResolverSystem, ProblemTextsAreWrittenOncePerRun) {
  Universe universe;
  universe.add('s', block("e_k", "1.0-1") + block("e_k2", "1.0-1"));
  universe.add('u', block("e_alpha", "1.0-1", {"P:e_cap = 2", "C:e_k"}) +
                        block("e_beta", "1.0-1", {"P:e_cap = 1", "C:e_k2"}) + block("e_top", "1.0-1", {"R:e_cap"}));
  const Outcome outcome = resolve(universe, {"e_top-1.0-1.x86_64"});
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(outcome.errorText(), core_test::catalogue("err_deps_badpkg", "e_k-1.0-1.x86_64"));
  EXPECT_THAT(outcome.log, HasSubstr("      reject currBest by resolving of branch error.\n"));
  const std::vector<std::string> texts =
      linesWith(outcome.log, "Unresolved conflict: necessary package e_alpha-1.0-1.x86_64 is conflicts with");
  ASSERT_EQ(texts.size(), 1u) << outcome.log;
  EXPECT_EQ(texts[0][0], '#') << texts[0];
  // The resolution itself met the conflict too.
  EXPECT_THAT(outcome.log, HasSubstr("\nA dependency problem is found: required package e_alpha-1.0-1.x86_64 "
                                     "conflicts with e_k-1.0-1.x86_64."));
}

}  // namespace
