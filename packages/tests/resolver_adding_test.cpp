// How chosen packages enter the install list: one version per name (two
// architectures of one version may stay together), conflicts between a
// listed and an incoming package decided by requested status and by trial
// resolutions of the start list (removals, new packages, then the creation
// serial), both black when neither branch resolves, a synthetic requirement
// without any candidate, and conflicting start packages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/pkg_manager.h"
#include "packages/tests/resolver_scenario.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using resolver_scenario::block;
using resolver_scenario::Options;
using resolver_scenario::Outcome;
using resolver_scenario::resolve;
using resolver_scenario::Universe;

struct AddingCase {
  const char* name;
  std::function<void(Universe&)> fill;
  std::vector<std::string> start;
  // The install list in order, or empty when the row fails with `error`.
  std::vector<std::string> list;
  // A line the log must hold, or "".
  std::string logLine;
  // The newest message of the error, or "".
  std::string error;
  std::vector<int> codes;
  // Packages that end black.
  std::vector<std::string> black;
};

const std::vector<int> kDependencyFailure{5, 1, 1, 3};

std::string resolveBuild(const char* package) { return core_test::catalogue("err_deps_resolve_build", package); }

// Two versions each of a and b, the newer a conflicting with the newer b,
// and top needing both: neither branch of the conflict is better. b is made
// first, or a.
std::function<void(Universe&)> fullTie(bool bFirst) {
  return [bFirst](Universe& u) {
    const std::string a = block("a", "2.0-1", {"P:acap", "C:b = 2.0-1"}) + block("a", "1.0-1", {"P:acap"});
    const std::string b = block("b", "2.0-1", {"P:bcap"}) + block("b", "1.0-1", {"P:bcap"});
    u.add('u', (bFirst ? b + a : a + b) + block("top", "1.0-1", {"R:bcap", "R:acap"}));
  };
}

std::vector<AddingCase> addingCases() {
  return {
      {"same name version and arch adds nothing",
       // The i686 build of foo-2.0 comes from two sources; the other
       // architecture check offers both.
       [](Universe& u) {
         u.add('s', block("foo", "1.0-1") + block("foo", "1.0-1", {}, "i686"));
         u.add('u', block("foo", "2.0-1") + block("foo", "2.0-1", {"F:one.rpm"}, "i686") +
                        block("foo", "2.0-1", {"F:two.rpm"}, "i686"));
       },
       {"foo-2.0-1.x86_64"},
       {"foo-2.0-1.x86_64", "foo-2.0-1.i686"},
       " skipped, same name-ver-arch is already in list.",
       "",
       {},
       {}},
      {"two installed packages in conflict both stay listed: they live together already",
       [](Universe& u) {
         u.add('s', block("perl", "1.0-1", {"P:capa", "C:perl-base"}) + block("perl-base", "1.0-1", {"P:capb"}));
         u.add('b', block("top", "1.0-1", {"R:capa", "R:capb"}));
       },
       {"top-1.0-1.x86_64"},
       {"top-1.0-1.x86_64", "perl-1.0-1.x86_64", "perl-base-1.0-1.x86_64"},
       "",
       "",
       {},
       {}},
      {"same name and version in another arch is added beside",
       [](Universe& u) {
         u.add('u', block("foo", "1.0-1", {"P:cap1"}) + block("foo", "1.0-1", {"P:cap2"}, "i686") +
                        block("app", "1.0-1", {"R:cap1", "R:cap2"}));
       },
       {"app-1.0-1.x86_64"},
       {"app-1.0-1.x86_64", "foo-1.0-1.x86_64", "foo-1.0-1.i686"},
       "",
       "",
       {},
       {}},
      {"adding an older version black-lists it and restarts",
       // foo-1.0 comes in through the deferred "feature" after foo-2.0 is
       // listed; compat takes its place in the next pass.
       [](Universe& u) {
         u.add('u', block("foo", "1.0-1", {"P:feature"}) + block("compat", "1.0-1", {"P:feature"}) +
                        block("foo", "2.0-1") + block("app1", "1.0-1", {"R:feature"}) +
                        block("app2", "1.0-1", {"R:foo >= 2"}));
       },
       {"app1-1.0-1.x86_64", "app2-1.0-1.x86_64"},
       {"app1-1.0-1.x86_64", "app2-1.0-1.x86_64", "compat-1.0-1.x86_64", "foo-2.0-1.x86_64"},
       " - there is another package 'foo-2.0-1.x86_64' with same name in necessaryList",
       "",
       {},
       {"foo-1.0-1.x86_64"}},
      {"adding a newer version black-lists the listed older one",
       [](Universe& u) {
         u.add('u', block("foo", "1.0-1") + block("foo", "2.0-1") + block("app1", "1.0-1", {"R:foo < 2"}) +
                        block("app2", "1.0-1", {"R:foo >= 2"}));
       },
       {"app1-1.0-1.x86_64", "app2-1.0-1.x86_64"},
       {},
       " - there is another package 'foo-1.0-1.x86_64' with same name in necessaryList",
       resolveBuild("app1-1.0-1.x86_64"),
       kDependencyFailure,
       {"app1-1.0-1.x86_64", "foo-1.0-1.x86_64"}},
      {"conflict: the branch that keeps the listed package fails",
       // b-2.0 is listed first; a-2.0 conflicts with it. Without a-2.0 top
       // has no "a"; without b-2.0 it takes b-1.0.
       [](Universe& u) {
         u.add('u', block("b", "2.0-1", {"P:bcap"}) + block("b", "1.0-1", {"P:bcap"}) +
                        block("a", "2.0-1", {"P:acap", "C:b = 2.0-1"}) + block("top", "1.0-1", {"R:bcap", "R:acap"}));
       },
       {"top-1.0-1.x86_64"},
       {"top-1.0-1.x86_64", "b-1.0-1.x86_64", "a-2.0-1.x86_64"},
       "  selectBlackPackage: resolving with b-2.0-1.x86_64 ends with error.",
       "",
       {},
       {"b-2.0-1.x86_64"}},
      {"conflict: the branch with fewer new packages wins",
       [](Universe& u) {
         u.add('u', block("b", "2.0-1", {"P:bcap"}) + block("b", "1.0-1", {"P:bcap", "R:extra1", "R:extra2"}) +
                        block("a", "2.0-1", {"P:acap", "C:b = 2.0-1"}) + block("a", "1.0-1", {"P:acap"}) +
                        block("extra1", "1.0-1") + block("extra2", "1.0-1") +
                        block("top", "1.0-1", {"R:bcap", "R:acap"}));
       },
       {"top-1.0-1.x86_64"},
       {"top-1.0-1.x86_64", "b-2.0-1.x86_64", "a-1.0-1.x86_64"},
       "  selectBlackPackage: with a-2.0-1.x86_64 great packages to install.",
       "",
       {},
       {"a-2.0-1.x86_64"}},
      {"conflict: a full tie keeps the package made later (a)",
       fullTie(true),
       {"top-1.0-1.x86_64"},
       {"top-1.0-1.x86_64", "b-1.0-1.x86_64", "a-2.0-1.x86_64"},
       "  selectBlackPackage: compare by index.",
       "",
       {},
       {"b-2.0-1.x86_64"}},
      {"conflict: a full tie keeps the package made later (b)",
       fullTie(false),
       {"top-1.0-1.x86_64"},
       {"top-1.0-1.x86_64", "b-2.0-1.x86_64", "a-1.0-1.x86_64"},
       "  selectBlackPackage: compare by index.",
       "",
       {},
       {"a-2.0-1.x86_64"}},
      // The same two ties, for the line that names the loser: the listed
      // package in (a), the incoming one in (b).
      {"conflict: the loser of a tie is logged (a)",
       fullTie(true),
       {"top-1.0-1.x86_64"},
       {"top-1.0-1.x86_64", "b-1.0-1.x86_64", "a-2.0-1.x86_64"},
       "appendNecessaryPackage(): add to black list b-2.0-1.x86_64 by selectBlackPackage().",
       "",
       {},
       {"b-2.0-1.x86_64"}},
      {"conflict: the loser of a tie is logged (b)",
       fullTie(false),
       {"top-1.0-1.x86_64"},
       {"top-1.0-1.x86_64", "b-2.0-1.x86_64", "a-1.0-1.x86_64"},
       "appendNecessaryPackage(): add to black list a-2.0-1.x86_64 by selectBlackPackage().",
       "",
       {},
       {"a-2.0-1.x86_64"}},
      {"conflict: both branches fail, both become black",
       [](Universe& u) {
         u.add('u', block("b", "1.0-1", {"P:bcap"}) + block("a", "1.0-1", {"P:acap", "C:bcap"}) +
                        block("top", "1.0-1", {"R:bcap", "R:acap"}));
       },
       {"top-1.0-1.x86_64"},
       {},
       "Can't select which of conflicting packages add to blacklist: b-1.0-1.x86_64 or a-1.0-1.x86_64: "
       "adding them both.",
       // b goes first, and black-listing it leaves top, which is requested,
       // without a provider: the resolution ends there.
       resolveBuild("top-1.0-1.x86_64"),
       kDependencyFailure,
       {"b-1.0-1.x86_64", "top-1.0-1.x86_64"}},
      {"conflicting start packages name the earlier one",
       [](Universe& u) {
         u.add('u', block("b", "1.0-1", {"P:x"}) + block("a", "1.0-1", {"C:x"}));
       },
       {"a-1.0-1.x86_64", "b-1.0-1.x86_64"},
       {},
       "selectBlackPackage: both packages is requested to be installed",
       resolveBuild("a-1.0-1.x86_64"),
       kDependencyFailure,
       {"a-1.0-1.x86_64"}},
      {"a synthetic requirement without a choice fails with the dummy master",
       // p conflicts with the installed m; m's two obsoleters tie at every
       // level, so the obsolete solution's requirement fails at level 5.
       [](Universe& u) {
         u.add('s', block("m", "1.0-1"));
         u.add('u', block("e1", "1.0-1", {"O:m"}) + block("e2", "1.0-1", {"O:m"}) + block("p", "1.0-1", {"C:m"}));
       },
       {"p-1.0-1.x86_64"},
       {},
       "",
       "Can't find solution for 'obsolete_mode_solution for m' of dummy_masterpackage_for_dependency-1.2.3.",
       {5, 1, 1, 2},
       {}},
  };
}

// A failing row is named by its description.
void PrintTo(const AddingCase& row, std::ostream* out) { *out << row.name; }

class AddingTable : public ::testing::TestWithParam<AddingCase> {};

TEST_P(AddingTable, KeepsTheListConsistent) {
  const AddingCase& row = GetParam();
  Universe universe;
  row.fill(universe);
  const Outcome outcome = resolve(universe, row.start);
  if (!row.error.empty()) {
    ASSERT_TRUE(outcome.failure.has_value()) << ::testing::PrintToString(outcome.list);
    EXPECT_EQ(outcome.errorText(), row.error);
    EXPECT_EQ(core_test::codes(*outcome.failure), row.codes);
  } else {
    ASSERT_FALSE(outcome.failure.has_value()) << outcome.failure->getText();
    EXPECT_THAT(outcome.list, ElementsAreArray(row.list));
  }
  if (!row.logLine.empty()) {
    EXPECT_THAT(outcome.log, HasSubstr(row.logLine + "\n"));
  }
  for (const std::string& black : row.black) EXPECT_EQ(outcome.black.count(black), 1u) << black;
}

INSTANTIATE_TEST_SUITE_P(Resolver, AddingTable, ::testing::ValuesIn(addingCases()),
                         [](const ::testing::TestParamInfo<AddingCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// Two conflicting requested packages: the explanation words the clash.
TEST(ResolverAdding, ConflictingStartPackagesAreExplained) {
  Universe universe;
  universe.add('u', block("b", "1.0-1", {"P:x"}) + block("a", "1.0-1", {"C:x"}));
  const Outcome outcome = resolve(universe, {"a-1.0-1.x86_64", "b-1.0-1.x86_64"});
  ASSERT_TRUE(outcome.failure.has_value());
  ASSERT_EQ(outcome.problemReports.size(), 1u);
  EXPECT_THAT(outcome.problemReports[0],
              HasSubstr("Packages \"a-1.0-1.x86_64\" and \"b-1.0-1.x86_64\" cannot be installed at the same time"));
  EXPECT_THAT(outcome.problemReports[0], HasSubstr("because \"a-1.0-1.x86_64\" conflicts with \"x\"."));
}

}  // namespace
