// The black list and what the resolver tells the user: the closure of
// black-listing, requested packages that cannot be installed (log lines,
// explanations, problem reports, the dependency report), the replacement of
// a requested package by a newer build, the statistics, and an explanation
// walk over a very long chain.

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/tests/test_support.h"
#include "log/log.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"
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

// Looks the package up by pointer and prints its reason through the reason's stream operator. A
// package without an entry gives "<not black>", so a wrong expectation shows up as a readable text
// mismatch instead of a dereferenced end iterator.
std::string reasonOf(const PkgManager& manager, const Package* package) {
  const auto entry = manager.getBlackList().find(package);
  if (entry == manager.getBlackList().end()) return "<not black>";
  std::ostringstream out;
  out << *entry->second;
  return out.str();
}

// Black-lists through the public operation and swallows the restart.
void appendBlack(PkgManager& manager, const Package* package, reason_ptr reason) {
  // The restart is the normal outcome here, so returning without an exception is recorded as a
  // failure. Only unhappy is swallowed: the error raised for a requested package passes through,
  // and for that reason tests that expect that error call the manager directly.
  try {
    manager.appendBlackPackage(package, reason);
    ADD_FAILURE() << "no restart";
  } catch (const PkgManager::unhappy&) {
  }
}

// ---------------------------------------------------------------------------
// The closure of black-listing.

// Black-listing .i386 takes along its equal from another source, each
// with a reason of its own; other versions and architectures stay.
TEST(BlackListClosure, EqualPackagesFromOtherSourcesAreBlackWithTheirOwnReason) {
  LogTail tail;
  Universe u;
  // The checks below address packages by their position in pkgList(), so the order of the blocks
  // and of the two loads matters: 0 is A-1.0.i386, 1 is A-1.1.i386, 2 is A-1.0.x86_64, and 3 is
  // the second A-1.0.i386 from source 'u'.
  u.load('b', block("A", "1.0", "i386", {"R:base"}) + block("A", "1.1", "i386", {"R:base"}) +
                  block("A", "1.0", "x86_64", {"R:base"}));
  u.load('u', block("A", "1.0", "i386", {"R:base"}));
  const Repository::pkgs_t& all = u.repository.pkgList();
  // Nothing is requested, so black-listing ends in the restart that appendBlack() swallows. With A
  // in this list it would end in the error of a requested package instead.
  cpkgs_t list;
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  appendBlack(manager, all[0], boost::make_shared<ReasonUnresolved>(all[0]->getRequire(0)));

  EXPECT_TRUE(manager.isBlackPackage(all[0]));
  EXPECT_TRUE(manager.isBlackPackage(all[3]));
  // Index 1 differs from the black package only in version and index 2 only in architecture. Name,
  // version and architecture must all match for a package to be taken along.
  EXPECT_FALSE(manager.isBlackPackage(all[1]));
  EXPECT_FALSE(manager.isBlackPackage(all[2]));
  const auto& black = manager.getBlackList();
  ASSERT_EQ(black.size(), 2u);
  // The twin's reason has to point at the twin's own requirement object. Both packages require
  // "base", so the texts would look alike; comparing the requirement and then the two reason
  // pointers shows that the first reason was not simply shared.
  const auto* own = dynamic_cast<const ReasonUnresolved*>(black.at(all[3]).get());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->requirement, all[3]->getRequire(0));
  EXPECT_NE(black.at(all[0]), black.at(all[3]));
  EXPECT_THAT(tail.text(), HasSubstr("Black list package A-1.0.i386 too (same name,ver,arch)\n"));
}

// One row of the requirer table: the extra packages loaded beside A-1.0, B and other, and whether
// B is still usable once A-1.0 is black.
struct ClosureCase {
  const char* name;
  // Appended to the same load as the fixed packages; empty when A-1.0 is to be the sole provider
  // of "A >= 1.0".
  std::string blocks;
  bool bStaysUsable;
};

// Carries nothing but the row; each test run builds its own universe and manager.
class BlackListRequirers : public ::testing::TestWithParam<ClosureCase> {};

// B requires "A >= 1.0" and "other". When only satisfies the first,
// B goes black with it, whatever its other requirement; when a usable
// satisfies it too, B stays.
TEST_P(BlackListRequirers, RequirerOfOnlyBlackProvidersIsBlack) {
  const ClosureCase& c = GetParam();
  LogTail tail;
  Universe u;
  // B's second requirement stays satisfied in every row, so it shows that one requirement left
  // with only black providers is enough to make B black.
  u.load('b', block("A", "1.0", "i386") + block("B", "1", "i386", {"R:A >= 1.0", "R:other"}) +
                  block("other", "1", "i386") + c.blocks);
  cpkgs_t list;
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  const Package* a = u["A-1.0.i386"];
  const Package* b = u["B-1.i386"];
  // A is black because of a clash, yet B's reason below is an unresolved dependency: a requirer
  // gets a reason built from its own requirement, not a copy of its provider's.
  appendBlack(manager, a, boost::make_shared<ReasonClash>(a, u["other-1.i386"]));
  EXPECT_TRUE(manager.isBlackPackage(a));
  if (c.bStaysUsable) {
    EXPECT_FALSE(manager.isBlackPackage(b));
    // A alone is black: the usable A-1.2 keeps "A >= 1.0" satisfied, and A-1.2 is not taken along
    // because its version differs.
    EXPECT_EQ(manager.getBlackList().size(), 1u);
  } else {
    EXPECT_TRUE(manager.isBlackPackage(b));
    EXPECT_EQ(reasonOf(manager, b), "dependency 'A >= 1.0' is unresolved");
    EXPECT_THAT(tail.text(), HasSubstr("Add package B-1.i386 to black list because its dependency 'A >= 1.0' "
                                       "resolved only by black-listed package A-1.0.i386.\n"));
  }
  // Being named as the other side of the clash does not make a package black, and neither does
  // having a black requirer: the closure runs from provider to requirer.
  EXPECT_FALSE(manager.isBlackPackage(u["other-1.i386"]));
  // The restart is thrown in every row, whether or not the closure reached B.
  EXPECT_THAT(tail.text(), HasSubstr("appendBlackPackage: throw unhappy exception\n"));
}

// Version 0.9 does not satisfy "A >= 1.0", so that row ends like the one without another provider;
// 1.2 does satisfy it and saves B.
INSTANTIATE_TEST_SUITE_P(Cases, BlackListRequirers,
                         ::testing::Values(ClosureCase{"only_black_provider", "", false},
                                           ClosureCase{"older_other_provider", block("A", "0.9", "i386"), false},
                                           ClosureCase{"newer_usable_provider", block("A", "1.2", "i386"), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The closure goes on through requirers of requirers.
TEST(BlackListClosure, ChainsOfOnlyProvidersBecomeBlackInOneStep) {
  Universe u;
  // Black-listing A takes B, B takes C, and D is reached both through C and directly through A. D
  // must still be entered just once, which gives the four entries expected below.
  u.load('b', block("A", "1", "i386") + block("B", "1", "i386", {"R:A"}) + block("C", "1", "i386", {"R:B"}) +
                  block("D", "1", "i386", {"R:C", "R:A"}));
  cpkgs_t list;
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  // appendBlack() makes a single call and stops at the restart, so the whole closure must be
  // complete before the exception is thrown.
  appendBlack(manager, u["A-1.i386"], boost::make_shared<ReasonReport>(std::vector<std::string>{"gone"}));
  EXPECT_EQ(manager.getBlackList().size(), 4u);
  EXPECT_EQ(reasonOf(manager, u["C-1.i386"]), "dependency 'B' is unresolved");
  // A ReasonReport prints its text followed by a semicolon, hence "gone;" for the single text
  // "gone".
  EXPECT_EQ(reasonOf(manager, u["A-1.i386"]), "gone;");
}

TEST(BlackListClosure, RemovedPackageIsBlackWithoutEntry) {
  Universe u;
  u.load('b', block("gone", "1", "i386"));
  Package* gone = u.repository.pkgList()[0];
  // Type 'z' alone makes isBlackPackage() answer true. Code that goes on to look up the reason
  // must therefore cope with a black package that has no entry, as reasonOf() does.
  gone->setType('z');
  cpkgs_t list;
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  EXPECT_TRUE(manager.isBlackPackage(gone));
  EXPECT_TRUE(manager.getBlackList().empty());
}

TEST(BlackListClosure, AppendingABlackPackageAgainDoesNotRestart) {
  LogTail tail;
  Universe u;
  u.load('b', block("A", "1", "i386"));
  cpkgs_t list;
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  const Package* a = u["A-1.i386"];
  appendBlack(manager, a, boost::make_shared<ReasonReport>(std::vector<std::string>{"first"}));
  // Called directly, not through appendBlack(), which would record the missing restart as a
  // failure. An unhappy thrown here would escape and fail the test.
  manager.appendBlackPackage(a, boost::make_shared<ReasonReport>(std::vector<std::string>{"second"}));
  EXPECT_THAT(tail.text(), HasSubstr(" DEBUG: Hey, is something wron? A-1.i386 is already in black list!\n"));
  // The first reason wins; the second call must not overwrite it.
  EXPECT_EQ(reasonOf(manager, a), "first;");
}

// ---------------------------------------------------------------------------
// A requested package that cannot be installed.

struct RequestedCase {
  const char* name;
  // True marks packages with unresolved requirements before the resolution starts; false leaves
  // the failure to be found on the way. Both have to end with the same error, texts and log.
  bool blackListUnresolvedFirst;
};

// Parameter holder for the two ways to reach the failure. The plain TESTs further down share its
// name but do not use this fixture.
class RequestedFailure : public ::testing::TestWithParam<RequestedCase> {};

TEST_P(RequestedFailure, EndsAtOnceWithItsExplanation) {
  LogTail tail;
  Universe u;
  // libbar exists, but version 1 does not satisfy "libbar >= 2", so the requirement fails on the
  // version and not on a missing name.
  u.load('b', block("foo", "1.0-1", "i386", {"R:libbar >= 2"}) + block("libbar", "1", "i386") +
                  block("filler1", "1", "i386") + block("filler2", "1", "i386"));
  resolver_harness::Request request = u.request({u["foo-1.0-1.i386"]});
  request.blackListUnresolved = GetParam().blackListUnresolvedFirst;
  const resolver_harness::Outcome outcome = resolver_harness::resolve(request);
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(std::vector<int>(outcome.codes, outcome.codes + 4), (std::vector<int>{5, 1, 1, 3}));
  EXPECT_EQ(outcome.errorText, "Unable to install the \"foo-1.0-1.i386\" package.");
  // An upper bound, because the same check has to hold for both rows. What matters is that the
  // failure of a requested package is final and does not lead to another pass.
  EXPECT_LE(outcome.counters.passes, 1u);

  const std::string textA = "foo-1.0-1.i386: No suitable solutions were found\nfor the \"libbar >= 2\" dependency.\n";
  const std::string textB =
      "The dependency for \"libbar >= 2\" required\n by the \"foo-1.0-1.i386\" package could not be resolved.";
  EXPECT_THAT(outcome.problemReports, ElementsAre(textA, textB));
  // Two texts are numbered, each closed by a newline of its own. textA already ends in one, so a
  // blank line follows it, while textB brings none.
  EXPECT_EQ(outcome.dependencyReport, "\n\nThe following could cause the installation failure:\n1) " + textA +
                                          "\n2) " + textB + "\n");

  const std::string log = tail.text();
  // Positions in the log are collected first and compared afterwards, because the order is part of
  // what is checked: the line about the requested package, then the explanation between its start
  // and end marks.
  const std::size_t line =
      log.find("The requested package \"foo\" could not be installed: dependency 'libbar >= 2' is unresolved\n");
  const std::size_t start = log.find("    ---- start dependency problems explanation -----\n");
  // textA spans two lines and only the first of them is indented in the log, so the prefix is
  // added once.
  const std::size_t explained = log.find("    " + textA);
  const std::size_t end = log.find("    ---- end dependency problems explanation -----\n");
  ASSERT_NE(line, std::string::npos) << log;
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(explained, std::string::npos);
  // These checks must come before the comparisons: npos is the largest size_t, so a missing end
  // line would otherwise count as standing after the explanation.
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(line, start);
  EXPECT_LT(start, explained);
  EXPECT_LT(explained, end);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestedFailure,
                         ::testing::Values(RequestedCase{"during_the_pass", false},
                                           RequestedCase{"by_blackListUnresolved", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RequestedFailure, BlackListUnresolvedMarksEveryUnresolvedPackageWithoutRestart) {
  Universe u;
  // The first requirement of "two" is satisfied, so its reason has to name the second one. This
  // shows that the requirements are searched for the unresolved one rather than the first being
  // reported.
  u.load('b', block("one", "1", "i386", {"R:nothing1"}) + block("two", "1", "i386", {"R:fine", "R:nothing2"}) +
                  block("fine", "1", "i386"));
  u.repository.resolveRequires();
  // The requested package is the one that resolves. Requesting "one" or "two" would turn the
  // marking into the error of a requested package.
  cpkgs_t list{u["fine-1.i386"]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  // Two packages become black here without an exception, unlike with appendBlackPackage(); a
  // restart would escape and fail the test.
  manager.blackListUnresolved();  // no unhappy
  EXPECT_EQ(reasonOf(manager, u["one-1.i386"]), "dependency 'nothing1' is unresolved");
  EXPECT_EQ(reasonOf(manager, u["two-1.i386"]), "dependency 'nothing2' is unresolved");
  EXPECT_EQ(manager.getBlackList().size(), 2u);
}

// A chain: A needs d, which only B provides; B needs e, which nobody does.
TEST(RequestedFailure, ChainIsExplainedInWalkOrder) {
  Universe u;
  u.load('b', block("A", "1", "i386", {"R:d"}) + block("B", "1", "i386", {"P:d", "R:e"}));
  resolver_harness::Request request = u.request({u["A-1.i386"]});
  // With the marking beforehand switched off, the resolution itself has to find that B is unusable
  // and that A is lost with it.
  request.blackListUnresolved = false;
  const resolver_harness::Outcome outcome = resolver_harness::resolve(request);
  ASSERT_FALSE(outcome.ok);
  // The walk starts at the requested package and follows each requirement to its black provider: A
  // lacks d, B lacks e. Nobody provides e, so the chain ends there and a closing text about e is
  // added.
  EXPECT_THAT(outcome.problemReports,
              ElementsAre(catalogue("err_dep_from_pkg_unresolved", "A-1.i386", "d"),
                          catalogue("err_dep_from_pkg_unresolved", "B-1.i386", "e"),
                          catalogue("err_deps_install_build", "e", "B-1.i386")));
}

// Two black packages that each resolve the other's requirement.
TEST(RequestedFailure, MutualRequirementsAreExplainedOnceEach) {
  LogTail tail;
  Universe u;
  u.load('b', block("A", "1", "i386", {"R:bcap"}) + block("B", "1", "i386", {"P:bcap", "R:acap"}) +
                  block("X", "1", "i386", {"P:acap"}));
  const Package* a = u["A-1.i386"];
  const Package* b = u["B-1.i386"];
  // Make A the only provider of acap for this explanation.
  const_cast<Package*>(a)->addProvide("acap");
  // Has to follow addProvide(), so that the capability just given to A is there when requirements
  // are matched with providers.
  u.repository.resolveRequires();
  cpkgs_t list{a};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  // B is not in the start list, so this returns normally: addBlackPackage() records the entry
  // without a restart. B has to be black before A is, because A's failure is explained at once and
  // the walk needs B's reason.
  manager.addBlackPackage(b, boost::make_shared<ReasonUnresolved>(b->getRequire(0)));
  const auto failure =
      thrown_error([&] { manager.addBlackPackage(a, boost::make_shared<ReasonUnresolved>(a->getRequire(0))); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), catalogue("err_deps_resolve_build", "A-1.i386") + "\n");
  // The walk goes from A to B and would return to A through acap. Each package is explained once,
  // so the circle ends there, and since no requirement lacks a provider altogether there is no
  // closing text as in the chain above.
  EXPECT_THAT(manager.getProblemReports(), ElementsAre(catalogue("err_dep_from_pkg_unresolved", "A-1.i386", "bcap"),
                                                       catalogue("err_dep_from_pkg_unresolved", "B-1.i386", "acap")));
  EXPECT_THAT(tail.text(), HasSubstr("    The \"A-1.i386\" package resolves \"acap\".\n"));
}

// ---------------------------------------------------------------------------
// Clash explanations.

TEST(ClashExplanation, Forms) {
  Universe u;
  // fa and fb list the same two paths. Only /usr/share/doc/x, whose "5:" values differ, may be
  // reported; the entry for /usr/share/doc is the same in both and must not count as a conflict.
  u.load('b', block("foo", "1.0", "i386") + block("foo", "2.0", "i386") +
                  "N:fa\nV:1\nA:i386\nP:/usr/share/doc/x\nm:33188\n5:0123456789abcdef0123456789abcdef\n"
                  "P:/usr/share/doc\nm:16877\nX:\n" +
                  "N:fb\nV:1\nA:i386\nP:/usr/share/doc/x\nm:33188\n5:fedcba9876543210fedcba9876543210\n"
                  "P:/usr/share/doc\nm:16877\nX:\n" +
                  block("a", "1", "i386", {"C:x", "P:acap"}) + block("b", "1", "i386", {"P:x", "P:bcap"}) +
                  block("ra", "1", "i386", {"R:acap"}) + block("rb", "1", "i386", {"R:bcap", "R:acap"}));
  // The requested packages supply the "why was it selected" part of the third text: acap is needed
  // by ra and rb, bcap only by rb, and the requirers are expected in this order.
  cpkgs_t list{u["ra-1.i386"], u["rb-1.i386"]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  // Each call adds exactly one text, and none of the packages needs to be black for it. The three
  // pairs cover two versions of one name, a shared path with different contents, and a declared
  // conflict.
  manager.explainClash(u["foo-1.0.i386"], u["foo-2.0.i386"]);
  manager.explainClash(u["fa-1.i386"], u["fb-1.i386"]);
  manager.explainClash(u["a-1.i386"], u["b-1.i386"]);
  EXPECT_THAT(manager.getProblemReports(),
              ElementsAre("Unable to downgrade 'foo' package to version 1.0:\n  version 2.0 is currently installed.\n",
                          catalogue("err_pkg_clash", "fa-1.i386", "fb-1.i386") + "\n" +
                              catalogue("err_pkg_fileconfl", "/usr/share/doc/x") + "\n",
                          catalogue("err_pkg_clash", "a-1.i386", "b-1.i386") + "\n" +
                              "because \"a-1.i386\" conflicts with \"x\".\n" +
                              catalogue("pkg_select_reason", "a-1.i386") + "\n" +
                              catalogue("pkg_select_depend", "acap", "ra-1.i386") + "\n" +
                              catalogue("pkg_select_depend", "acap", "rb-1.i386") + "\n" +
                              catalogue("pkg_select_reason", "b-1.i386") + "\n" +
                              catalogue("pkg_select_depend", "bcap", "rb-1.i386") + "\n"));
}

// ---------------------------------------------------------------------------
// The dependency report for one to four texts.

TEST(DependencyReport, LayoutsByNumberOfTexts) {
  LogTail tail;
  Universe u;
  std::string blocks;
  for (const char* name : {"p1", "p2", "p3", "p4", "q"}) blocks += block(name, "1", "i386");
  u.load('b', blocks);
  const Package* q = u["q-1.i386"];
  // All four packages are requested, so each can fail in turn and add a text; q only serves as the
  // other side of the clashes.
  cpkgs_t list{u["p1-1.i386"], u["p2-1.i386"], u["p3-1.i386"], u["p4-1.i386"]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  const std::string head = "\n\nThe following could cause the installation failure:\n";
  // Without any text the report is not empty: it still consists of the heading.
  EXPECT_EQ(manager.getDependencyReport(), head);

  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 4; ++i) {
    const Package* requested = list[i];
    // Each requested package black by a clash adds one text.
    const auto failure =
        thrown_error([&] { manager.addBlackPackage(requested, boost::make_shared<ReasonClash>(requested, q)); });
    // The error does not spoil the manager: the texts of earlier failures are kept, so the count
    // grows by one per round.
    ASSERT_TRUE(failure.has_value());
    ASSERT_EQ(manager.getProblemReports().size(), i + 1);
    const std::vector<std::string>& t = manager.getProblemReports();
    std::string report = head;
    // A single text stands without a number. Numbers start with two texts and stop at three: for i
    // = 3 the loop bound is min(3, 2) = 2, so t[0] to t[2] are printed and the fourth is covered
    // by the pointer to the log file.
    if (i == 0) report += t[0] + "\n";
    if (i >= 1) {
      for (std::size_t n = 0; n <= std::min<std::size_t>(i, 2); ++n) {
        report += std::to_string(n + 1) + ") " + t[n] + "\n";
      }
    }
    if (i == 3) {
      report += "There were also other problems encountered. For details,\nrefer to the log file: " +
                Log::getFileName() + ".\n\n";
    }
    EXPECT_EQ(manager.getDependencyReport(), report) << i + 1 << " texts";
  }
  // The expected report takes the file name from the same function as the manager does, so an
  // empty name would go unnoticed above.
  EXPECT_FALSE(Log::getFileName().empty());
}

// ---------------------------------------------------------------------------
// Allow to replace, and the internal error of a requested second package.

TEST(AllowToReplace, RequestedBuildGivesWayToANewerOne) {
  LogTail tail;
  Universe u;
  // app accepts only foo-2.0-1 while foo-1.0-1 is requested by name. Normally a requested package
  // that turns black ends the resolution; here a newer build of the same name may step in.
  u.load('b', block("foo", "1.0-1", "x86_64") + block("app", "1", "x86_64", {"R:foo >= 2"}) +
                  block("foo", "2.0-1", "x86_64"));
  const resolver_harness::Outcome outcome =
      resolver_harness::resolve(u.request({u["foo-1.0-1.x86_64"], u["app-1.x86_64"]}));
  ASSERT_TRUE(outcome.ok) << outcome.summary();
  EXPECT_TRUE(outcome.verdict.ok()) << outcome.verdict.text();
  // The newer build takes the place of the requested one at the front of the list instead of being
  // appended after app.
  EXPECT_THAT(texts(outcome.list), ElementsAre("foo-2.0-1.x86_64", "app-1.x86_64"));
  EXPECT_THAT(tail.text(),
              HasSubstr("Allow to replace build packagefoo-1.0-1.x86_64\n  with newer package foo-2.0-1.x86_64\n"));
}

TEST(AllowToReplace, RequestedPackageAsSecondOfItsOwnClashIsAnInternalError) {
  Universe u;
  u.load('b', block("foo", "1", "x86_64") + block("bar", "1", "x86_64"));
  cpkgs_t list{u["foo-1.x86_64"], u["bar-1.x86_64"]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  const auto failure = thrown_error([&] {
    // The clash is built the wrong way round on purpose: elsewhere the package being black-listed
    // is the first of the pair, here the requested foo is the second. This is reported as an
    // internal error and not as an ordinary installation failure.
    manager.addBlackPackage(u["foo-1.x86_64"], boost::make_shared<ReasonClash>(u["bar-1.x86_64"], u["foo-1.x86_64"]));
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(codes(*failure), (std::vector<int>{3, 1, 1, 3}));
  // The text is compared literally, so whoever changes the position it names has to change it here
  // too.
  EXPECT_EQ(failure->getText(), "An internal error occured in ravel-kit, rev.303666 PkgManager, line 2818.\n");
}

// ---------------------------------------------------------------------------
// Statistics.

TEST(Statistics, CountsNewAndUpgradedPackagesBySource) {
  Universe u;
  u.load('s', block("bar", "1", "x86_64") + block("sys", "1", "x86_64"));
  // The "s:" values are the sizes that are added up below: 1000 + 3000 for source 'b' and 500 for
  // source 'u', 4500 in total.
  u.load('b', block("b1", "1", "x86_64", {"s:1000"}) + block("b2", "1", "x86_64", {"s:3000"}));
  u.load('u', block("bar", "2", "x86_64", {"s:500"}));
  // Created now but listed only further down, so the first count must not see it even though it is
  // already in the repository.
  Package* remover = u.repository.addRemoverFor("sys");
  Package idle("idle_dummy", "1");
  idle.setType('d');
  // Two entries must count for nothing: sys-1, which comes from source 's', and the package of
  // type 'd'. bar-2 counts as an upgrade and not as new because bar-1 is in 's'.
  cpkgs_t list{u["b1-1.x86_64"], u["b2-1.x86_64"], u["bar-2.x86_64"], u["sys-1.x86_64"], &idle};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  PkgManager::Statistics stats;
  // A leftover value shows that getStatistics() starts from zero: the total must become 4500, not
  // 4599.
  stats.totalSize = 99;
  manager.getStatistics(stats);
  EXPECT_EQ(stats.buildNew, 2u);
  EXPECT_EQ(stats.buildSize, 4000u);
  EXPECT_EQ(stats.updatesUpgrade, 1u);
  EXPECT_EQ(stats.totalNew, 2u);
  EXPECT_EQ(stats.totalUpgrade, 1u);
  EXPECT_EQ(stats.updatesSize, 500u);
  EXPECT_EQ(stats.totalSize, 4500u);
  // One sum covers the counters that must stay untouched.
  EXPECT_EQ(stats.updatesNew + stats.buildUpgrade + stats.removers + stats.totalRemove, 0u);

  // The manager was built before this addition and still counts it, so it works on the caller's
  // list and not on a copy; the list must outlive the manager. The second count also reuses stats,
  // and removers becomes 1 without a reset by the caller.
  list.push_back(remover);
  manager.getStatistics(stats);
  EXPECT_EQ(stats.removers, 1u);
  EXPECT_EQ(stats.totalRemove, 1u);
}

// ---------------------------------------------------------------------------
// A chain of 20,000 black packages: explained without deep recursion.

TEST(LongChain, TwentyThousandBlackPackagesAreExplainedInOrder) {
  LogTail tail;
  FileThreshold quiet(0);
  const int length = 20000;
  std::string blocks;
  for (int i = 0; i < length; ++i) {
    // Package Pi provides ci and requires c(i+1): P0 needs c1 from P1, and so on up to P19999,
    // whose c20000 nobody provides.
    blocks += "N:P" + std::to_string(i) + "\nV:1\nA:i386\nP:c" + std::to_string(i) + "\nR:c" +
              std::to_string(i + 1) + "\nX:\n";
  }
  Universe u;
  u.load('b', blocks);
  const Repository::pkgs_t& all = u.repository.pkgList();
  // Only the head of the chain is requested, at the far end from the package that is black-listed
  // first.
  cpkgs_t list{all[0]};
  PkgManager manager(&u.repository, list, PkgManager::Settings());
  const Package* last = all[length - 1];
  // Black-listing the last package spreads back through 19,999 requirers to P0, which is
  // requested, so the call must end in the error. The inner catch swallows a restart, so that a
  // wrong outcome leaves failure empty and is caught by the assertion below.
  const auto failure = thrown_error([&] {
    try {
      manager.appendBlackPackage(last, boost::make_shared<ReasonUnresolved>(last->getRequire(0)));
    } catch (const PkgManager::unhappy&) {
    }
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), catalogue("err_deps_resolve_build", "P0-1.i386") + "\n");
  // The black list keeps its entries although the call ended in an error.
  EXPECT_EQ(manager.getBlackList().size(), static_cast<std::size_t>(length));
  const std::vector<std::string>& reports = manager.getProblemReports();
  // One text for each package plus the closing one for c20000, which has no provider.
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(length + 1));
  EXPECT_EQ(reports[0], catalogue("err_dep_from_pkg_unresolved", "P0-1.i386", "c1"));
  // A sample from the middle, where i = 10000 requires c10001, shows that the order holds along
  // the chain and not just at its ends.
  EXPECT_EQ(reports[length / 2], catalogue("err_dep_from_pkg_unresolved", "P10000-1.i386", "c10001"));
  EXPECT_EQ(reports[length - 1], catalogue("err_dep_from_pkg_unresolved", "P19999-1.i386", "c20000"));
  EXPECT_EQ(reports[length], catalogue("err_deps_install_build", "c20000", "P19999-1.i386"));
}

}  // namespace
