// The resolver's frame: the pass limit with restarts, predictive runs,
// deferred requirements, installed start packages, cancellation, the empty
// start list, the list's equality rule, architecture families, the step
// texts of a failing examination and the scope trace.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/version.h"
#include "log/log.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"
#include "packages/tests/install_set_checker.h"
#include "packages/tests/resolver_fixture.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::FileThreshold;
using core_test::LogTail;
using core_test::thrown_error;
using resolver_fixture::block;
using resolver_fixture::texts;
using resolver_fixture::Universe;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

int count(const std::string& text, const std::string& piece) {
  int found = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++found;
  return found;
}

// ---------------------------------------------------------------------------
// The pass limit.
//
// The start package S requires c1 ... ck. Each ci has two candidates of one
// name Ni: a higher version that requires something nobody provides, and a
// lower, good one. Pass i takes the good candidates of c1 ... ci, then the
// bad one of c(i+1), finds it unresolvable and black-lists it; pass k
// succeeds, so k + 1 passes are needed. The repository holds the k bad
// packages and `fillers` unrelated ones, which sets the pass limit; S and
// the good candidates lie outside it, their lists filled by hand.

struct PassLimitCase {
  const char* name;
  int bad;
  int fillers;
  bool succeeds;
};

class PassLimit : public ::testing::TestWithParam<PassLimitCase> {};

TEST_P(PassLimit, EveryPassBlackListsOneMoreAndTheLimitHolds) {
  const PassLimitCase& c = GetParam();
  LogTail tail;
  // Hundreds of thousands of detail lines would only slow the large cases.
  FileThreshold quiet(1);
  Universe u;
  Universe outside;
  std::string bad;
  std::string good;
  std::string start = "N:S\nV:1\nA:x86_64\n";
  for (int i = 1; i <= c.bad; ++i) {
    const std::string n = std::to_string(i);
    bad += block("N" + n, "2", "x86_64", {"P:c" + n, "R:missing" + n});
    good += block("N" + n, "1", "x86_64", {"P:c" + n});
    start += "R:c" + n + "\n";
  }
  start += "X:\n";
  for (int filler = 0; filler < c.fillers; ++filler) bad += block("filler" + std::to_string(filler), "1", "x86_64");
  u.load('b', bad);
  outside.load('b', good + start);
  const std::size_t packages = u.repository.pkgList().size();
  ASSERT_EQ(packages, static_cast<std::size_t>(c.bad + c.fillers));

  const Package* s = outside.repository.pkgList().back();
  for (int i = 0; i < c.bad; ++i) {
    Dependency* requirement = s->getRequire(i);
    ASSERT_NE(requirement, nullptr);
    requirement->addResolved(u.repository.pkgList()[i]->getProvide(1));
    requirement->addResolved(outside.repository.pkgList()[i]->getProvide(1));
  }

  cpkgs_t list{s};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  manager.osArch = "x86_64";
  const auto failure = thrown_error([&] { manager.findNecessaryPackages(false); });

  const std::size_t passLimit = packages <= 3 ? 3 : packages;
  EXPECT_EQ(manager.getCounters().passes, std::min<std::size_t>(passLimit, c.bad + 1));
  // The black list survives every restart: it holds every bad package
  // reached.
  EXPECT_EQ(manager.getBlackList().size(), std::min<std::size_t>(passLimit, c.bad));
  if (c.succeeds) {
    ASSERT_FALSE(failure.has_value()) << failure->getText();
    ASSERT_EQ(list.size(), static_cast<std::size_t>(c.bad + 1));
    install_set::Input input;
    input.all.assign(u.repository.pkgList().begin(), u.repository.pkgList().end());
    input.all.insert(input.all.end(), outside.repository.pkgList().begin(), outside.repository.pkgList().end());
    input.start = {s};
    input.result = list;
    for (const auto& entry : manager.getBlackList()) input.black.insert(entry.first);
    const install_set::Verdict verdict = install_set::check(input);
    EXPECT_TRUE(verdict.ok()) << verdict.text();
    EXPECT_THAT(tail.text(), Not(HasSubstr("passCount is reached passLimit")));
  } else {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(codes(*failure), (std::vector<int>{5, 1, 1, 3}));
    EXPECT_EQ(failure->getText(), catalogue("err_bad_deps") + "\n");
    EXPECT_EQ(failure->getText(),
              "Unable to install the selected components because of package dependency problems.\n");
    EXPECT_THAT(tail.text(), HasSubstr("passCount is reached passLimit\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PassLimit,
                         ::testing::Values(PassLimitCase{"three_last_pass", 2, 1, true},
                                           PassLimitCase{"three_one_short", 3, 0, false},
                                           PassLimitCase{"thousand_last_pass", 999, 1, true},
                                           PassLimitCase{"thousand_one_short", 1000, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A list that resolves at once, with its log.

TEST(ResolverFrame, ResolvedListIsLoggedAfterTheSuccessLine) {
  LogTail tail;
  Universe u;
  u.load('s', block("base", "1", "x86_64", {"P:libc"}));
  u.load('b', block("foo", "1.0", "x86_64", {"R:libc", "R:bar"}) + block("bar", "2", "x86_64"));
  const resolver_harness::Outcome outcome =
      resolver_harness::resolve(u.request({u["foo-1.0.x86_64"], u["bar-2.x86_64"]}));
  ASSERT_TRUE(outcome.ok) << outcome.summary();
  EXPECT_TRUE(outcome.verdict.ok()) << outcome.verdict.text();
  // The installed provider of libc is listed as the chosen one.
  EXPECT_THAT(texts(outcome.list), ElementsAre("foo-1.0.x86_64", "bar-2.x86_64", "base-1.x86_64"));
  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("PkgManager: start resolving packages\n"
                             "findNecessaryPackages(): start pass 0\n"));
  EXPECT_THAT(log, HasSubstr("=== Package resolving sucessfuly ends ===\n"
                             " (b) foo-1.0.x86_64.rpm\n"
                             " (b) bar-2.x86_64.rpm\n"
                             " (s) base-1.x86_64.rpm\n"));
  EXPECT_EQ(outcome.counters.passes, 1u);
}

TEST(ResolverFrame, EmptyStartListIsAnInternalError) {
  Universe u;
  cpkgs_t list;
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  const auto failure = thrown_error([&] { manager.findNecessaryPackages(false); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(codes(*failure), (std::vector<int>{3, 0, 0, 2}));
  EXPECT_EQ(failure->getText(), "start packages list for resolver is empty\n");
}

// An installed start package is not examined, even when its own
// requirements are broken.
TEST(ResolverFrame, InstalledStartPackageIsNotExamined) {
  LogTail tail;
  Universe u;
  u.load('s', block("old", "1", "x86_64", {"R:gone"}));
  u.load('b', block("new", "1", "x86_64"));
  cpkgs_t list{u["old-1.x86_64"], u["new-1.x86_64"]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  manager.osArch = "x86_64";
  manager.findNecessaryPackages(false);
  EXPECT_THAT(texts(list), ElementsAre("old-1.x86_64", "new-1.x86_64"));
  EXPECT_THAT(tail.text(), HasSubstr("Find directly required packages for new-1.x86_64\n"));
  EXPECT_THAT(tail.text(), Not(HasSubstr("Find directly required packages for old-1.x86_64")));
}

// ---------------------------------------------------------------------------
// Predictive runs: pass 0 examines the candidate (the last start package)
// and what follows it; a restart examines the whole list.

TEST(ResolverFrame, PredictivePassZeroExaminesOnlyTheCandidate) {
  LogTail tail;
  Universe u;
  u.load('b', block("before", "1", "x86_64") + block("cand", "1", "x86_64", {"R:dep"}) +
                  block("D", "2", "x86_64", {"P:dep", "R:nowhere"}) + block("D", "1", "x86_64", {"P:dep"}));
  cpkgs_t list{u["before-1.x86_64"], u["cand-1.x86_64"]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  manager.osArch = "x86_64";
  manager.findNecessaryPackages(true);
  EXPECT_THAT(texts(list), ElementsAre("before-1.x86_64", "cand-1.x86_64", "D-1.x86_64"));

  const std::string log = tail.text();
  const std::size_t pass1 = log.find("findNecessaryPackages(): start pass 1");
  ASSERT_NE(pass1, std::string::npos);
  const std::string first = log.substr(0, pass1);
  const std::string second = log.substr(pass1);
  EXPECT_THAT(first, Not(HasSubstr("Find directly required packages for before-1.x86_64")));
  EXPECT_THAT(first, HasSubstr("Find directly required packages for cand-1.x86_64"));
  EXPECT_THAT(first, HasSubstr("Find directly required packages for D-2.x86_64"));
  EXPECT_THAT(second, HasSubstr("Find directly required packages for before-1.x86_64"));
}

// The candidate replaced by a newer build of its name is black after the
// restart: the predictive run cannot succeed for it.
TEST(ResolverFrame, PredictiveCandidateBlackAfterRestartHasNoChance) {
  LogTail tail;
  Universe u;
  u.load('b', block("cand", "1", "x86_64", {"R:helper"}) + block("helper", "1", "x86_64", {"R:cand >= 2"}) +
                  block("cand", "2", "x86_64"));
  cpkgs_t list{u["cand-1.x86_64"]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  manager.osArch = "x86_64";
  const auto failure = thrown_error([&] { manager.findNecessaryPackages(true); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(codes(*failure), (std::vector<int>{5, 1, 1, 3}));
  EXPECT_EQ(failure->getText(), catalogue("err_deps_nochance") + "\n");
  // The user reads the same report as for any other dependency failure.
  EXPECT_EQ(failure->getText(),
            "Unable to install the selected components because of package dependency problems.\n");
  EXPECT_THAT(tail.text(), HasSubstr("Can't find solution with predictionally for package cand-1.x86_64: it was "
                                     "added to blacklist\n"));
}

// ---------------------------------------------------------------------------
// Deferred requirements.

TEST(ResolverFrame, TieAtLevelOneIsDeferredOnceAndDecidedLater) {
  LogTail tail;
  Universe u;
  // "v" has two providers of different names; level 2 prefers the one that
  // needs nothing more.
  u.load('b', block("app", "1", "x86_64", {"R:v", "R:v >= 1"}) + block("tool", "1", "x86_64", {"R:v"}) +
                  block("P", "1", "x86_64", {"P:v = 1"}) + block("Q", "1", "x86_64", {"P:v = 1", "R:extra"}) +
                  block("E", "1", "x86_64", {"P:extra"}));
  const resolver_harness::Outcome outcome =
      resolver_harness::resolve(u.request({u["app-1.x86_64"], u["tool-1.x86_64"]}));
  ASSERT_TRUE(outcome.ok) << outcome.summary();
  EXPECT_TRUE(outcome.verdict.ok()) << outcome.verdict.text();
  EXPECT_THAT(texts(outcome.list), ElementsAre("app-1.x86_64", "tool-1.x86_64", "P-1.x86_64"));
  const std::string log = tail.text();
  // "v >= 1" has another condition than "v": it waits beside it instead of
  // being dropped, and both are decided. The second, identical "v" of tool
  // is not deferred again.
  EXPECT_EQ(count(log, "Will try to resolve it later, put to deffered list"), 3);
  EXPECT_EQ(count(log, " is already in deffered list, skip\n"), 1);
  EXPECT_THAT(log, HasSubstr("Resolve deffered dependencies."));
}

TEST(ResolverFrame, RequirementUndecidedAtLevelFiveBlackListsItsOwner) {
  LogTail tail;
  Universe u;
  // P and Q are equal on every level, so "v" of mid-2 fails at level 5:
  // mid-2 is black and the pass restarts; then mid-1 serves "w".
  u.load('b', block("app", "1", "x86_64", {"R:w"}) + block("mid", "2", "x86_64", {"P:w", "R:v"}) +
                  block("mid", "1", "x86_64", {"P:w"}) + block("P", "1", "x86_64", {"P:v = 1"}) +
                  block("Q", "1", "x86_64", {"P:v = 1"}));
  const resolver_harness::Outcome outcome = resolver_harness::resolve(u.request({u["app-1.x86_64"]}));
  ASSERT_TRUE(outcome.ok) << outcome.summary();
  EXPECT_TRUE(outcome.verdict.ok()) << outcome.verdict.text();
  EXPECT_THAT(texts(outcome.list), ElementsAre("app-1.x86_64", "mid-1.x86_64"));
  EXPECT_EQ(outcome.counters.restarts, 1u);
  EXPECT_EQ(outcome.blackCount, 1u);
  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("selectBestResolvers: can't resolve 'v' on this level (4)"));
  EXPECT_THAT(log, HasSubstr("Add mid-2.x86_64 to black list\n"));
  EXPECT_THAT(log, HasSubstr("Unhappy caught; try to resolve again.\n"));
}

// ---------------------------------------------------------------------------
// Cancellation pending when a pass starts.

TEST(ResolverFrame, PendingCancellationEndsTheResolution) {
  Universe u;
  u.load('b', block("foo", "1", "x86_64"));
  cpkgs_t list{u["foo-1.x86_64"]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  manager.osArch = "x86_64";
  Progress::requestCancel(0);
  const auto failure = thrown_error([&] { manager.findNecessaryPackages(false); });
  Progress::resetCancel();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getClass(), 2);
  EXPECT_EQ(failure->getText(), catalogue("user_canceled") + "\n");
}

// A version that asks for cancellation when it is compared inside a trial
// resolve.
class CancellingVersion : public Version {
 public:
  using Version::Version;
  int compare(const Version& other) const override {
    if (Log::trialDepth() > 0) Progress::requestCancel(0);
    return Version::compare(other);
  }
};

// The cancellation asked for during a trial branch leaves the comparison and
// the whole resolution as the user's error: it is no branch error.
TEST(ResolverFrame, CancellationInsideATrialEndsTheWholeResolution) {
  LogTail tail;
  Universe u;
  // "v" has two providers that only a trial resolve tells apart. In P's
  // branch the two builds of X are compared (which asks for the
  // cancellation), the newer one is unresolvable and the branch restarts.
  u.load('b', block("app", "1", "x86_64", {"R:v"}) + block("P", "1", "x86_64", {"P:v = 1", "R:x"}) +
                  block("Q", "1", "x86_64", {"P:v = 1", "R:y"}) + block("Y", "1", "x86_64", {"P:y"}));
  for (const char* version : {"2", "1"}) {
    Package* x = u.repository.adoptPackage(
        std::unique_ptr<Package>(new Package("X", new CancellingVersion(version))), nullptr);
    x->setType('b');
    x->setArch("x86_64");
    x->addProvide("x");
    if (std::string(version) == "2") x->addRequire("missing");
  }
  cpkgs_t list{u["app-1.x86_64"]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  manager.osArch = "x86_64";
  const auto failure = thrown_error([&] { manager.findNecessaryPackages(false); });
  const bool cancelled = Progress::isCancelled();
  Progress::resetCancel();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getClass(), 2);
  EXPECT_EQ(failure->getText(), catalogue("user_canceled") + "\n");
  EXPECT_TRUE(cancelled);
  EXPECT_GE(manager.getCounters().trialResolutions, 1u);
  EXPECT_EQ(Log::trialDepth(), 0);
  const std::string log = tail.text();
  // The trial's own restart met the request when its next pass began.
  const std::size_t restart = log.find("#Unhappy caught; try to resolve again.\n");
  ASSERT_NE(restart, std::string::npos) << log;
  EXPECT_NE(log.find("process has received termination signal and stopped working.", restart), std::string::npos);
  EXPECT_THAT(log, Not(HasSubstr("branch error")));
  EXPECT_THAT(log, Not(HasSubstr("\nfindNecessaryPackages(): start pass 1")));
}

// ---------------------------------------------------------------------------
// The list's equality rule and architecture families.

TEST(ResolverFrame, AddingAnEqualPackageLeavesTheListUnchanged) {
  Universe u;
  u.load('b', block("foo", "1.0", "x86_64"));
  u.load('u', block("foo", "1.0", "x86_64") + block("foo", "1.0", "i686"));
  const Repository::pkgs_t& all = u.repository.pkgList();
  cpkgs_t list{all[0]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  manager.addToNecessaryList(all[1]);  // the same name, version and arch from another source
  EXPECT_EQ(list, (cpkgs_t{all[0]}));
  manager.addToNecessaryList(all[2]);  // another arch
  EXPECT_EQ(list, (cpkgs_t{all[0], all[2]}));
}

TEST(ResolverFrame, ArchitectureFamilies) {
  struct Pair {
    const char* x;
    const char* y;
    bool same;
  };
  const Pair pairs[] = {
      {"i386", "i686", true},     {"i686", "i586", true},  {"i486", "i386", true},   {"i386", "x86_64", false},
      {"noarch", "noarch", true}, {"noarch", "i386", false}, {"x86_64", "noarch", false}, {"ia64", "i386", false},
      {"x86_64", "x86_64", true},
  };
  for (const Pair& pair : pairs) {
    EXPECT_EQ(PkgManager::sameArchFamily(pair.x, pair.y), pair.same) << pair.x << " " << pair.y;
    EXPECT_EQ(PkgManager::sameArchFamily(std::string(pair.y), std::string(pair.x)), pair.same)
        << pair.y << " " << pair.x;
  }
}

// ---------------------------------------------------------------------------
// An error during one examination is logged once with its step's text.

struct StepCase {
  const char* name;
  const char* installed;  // blocks of type 's'
  const char* builds;     // blocks of type 'b'
  const char* start;      // printed form of the start package
  const char* osArch;
  const char* stepLine;
};

std::string blocks(std::initializer_list<std::string> list) {
  std::string text;
  for (const std::string& piece : list) text += piece;
  return text;
}

class StepText : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepText, ErrorIsLoggedOnceWithItsStep) {
  const StepCase& c = GetParam();
  LogTail tail;
  Universe u;
  u.load('s', c.installed);
  u.load('b', c.builds);
  resolver_harness::Request request = u.request({u[c.start]});
  request.osArch = c.osArch;
  const resolver_harness::Outcome outcome = resolver_harness::resolve(request);
  ASSERT_FALSE(outcome.ok) << outcome.summary();
  EXPECT_EQ(count(tail.text(), std::string(c.stepLine) + "\n"), 1) << tail.text();
}

const std::string kTwoArchs = blocks({block("app", "1", "x86_64", {"R:lib"}), block("lib", "1", "i386"),
                                      block("lib", "1", "x86_64")});
const std::string kConflict = blocks({block("app", "1", "x86_64", {"C:old"})});
const std::string kOld = blocks({block("old", "1", "x86_64")});
const std::string kOldConflicting = blocks({block("old", "1", "x86_64", {"C:app"})});
const std::string kHardInstalled =
    blocks({block("foo", "1.0", "x86_64", {"P:cap"}), block("bar", "1.0", "x86_64", {"R:cap"})});
const std::string kHardNew = blocks({block("foo", "2.0", "x86_64")});
const std::string kObsInstalled = blocks({block("M", "1", "x86_64", {"P:mcap"}), block("R", "1", "x86_64", {"R:mcap"})});
const std::string kObsNew = blocks({block("app", "1", "x86_64", {"O:M"})});
const std::string kPlainApp = blocks({block("app", "1", "x86_64")});

INSTANTIATE_TEST_SUITE_P(
    Steps, StepText,
    ::testing::Values(
        // The architecture rule without osArch fails inside the choice.
        StepCase{"direct", "", kTwoArchs.c_str(), "app-1.x86_64", "",
                 "Problem occured during searching directly resolved dependencies for 'lib' of package app-1.x86_64 "},
        StepCase{"hardwired", kHardInstalled.c_str(), kHardNew.c_str(), "foo-2.0.x86_64", "x86_64",
                 "Problem occured during searching indirect dependencies for package foo-2.0.x86_64"},
        StepCase{"obsoletes", kObsInstalled.c_str(), kObsNew.c_str(), "app-1.x86_64", "x86_64",
                 "Problem occured during search indirect dependencies produced by obsolete tags for package "
                 "app-1.x86_64"},
        StepCase{"conflicts", kOld.c_str(), kConflict.c_str(), "app-1.x86_64", "x86_64",
                 "Problem occured during searching conflicts for package app-1.x86_64 "},
        StepCase{"reverse_conflicts", kOldConflicting.c_str(), kPlainApp.c_str(),
                 "app-1.x86_64", "x86_64", "Problem occured during searching reverse-conflicts for package app-1.x86_64"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The scope trace.

TEST(FunctionTraceTest, EntryThenReturnOrException) {
  LogTail tail;
  { FunctionTrace trace("plain scope"); }
  try {
    FunctionTrace trace(std::string("failing scope"));
    throw 1;
  } catch (int) {
  }
  EXPECT_THAT(tail.text(), HasSubstr("DEBUG: function entry [plain scope]\n"
                                     "DEBUG: function return [plain scope]\n"
                                     "DEBUG: function entry [failing scope]\n"
                                     "DEBUG: function exception [failing scope]\n"));
}

// A trace that ends during unwinding inside another scope's handler still
// tells a normal return from an exception.
TEST(FunctionTraceTest, NestedInsideUnwindingCountsOnlyItsOwnException) {
  LogTail tail;
  struct Inner {
    ~Inner() { FunctionTrace trace("cleanup"); }
  };
  try {
    Inner inner;
    throw 1;
  } catch (int) {
  }
  EXPECT_THAT(tail.text(), HasSubstr("DEBUG: function return [cleanup]\n"));
}

TEST(FunctionTraceTest, NothingIsBuiltWhenNoSinkTakesDebugLines) {
  LogTail tail;
  FileThreshold quiet(2);
  { FunctionTrace trace("hidden"); }
  EXPECT_THAT(tail.text(), Not(HasSubstr("hidden")));
}

}  // namespace
