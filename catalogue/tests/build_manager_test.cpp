// The catalogue object over records built in code: the visitor walk, the
// release and product queries, the selection and the removal of releases.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/smart_ptr/bad_weak_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/tests/test_support.h"

namespace {

using core_test::codes;
using core_test::thrown_error;

using ProductPtr = boost::shared_ptr<Product>;
using ReleasePtr = boost::shared_ptr<Release>;
using AddonPtr = boost::shared_ptr<Addon>;
using Ids = std::vector<std::string>;

// Two calls with the same id give two separate Product objects, so a test that wants several
// releases under one product makes it once and passes the same pointer on. For "tarvo" the name is
// "tarvo name" and the key package is "tarvo-core".
ProductPtr make_product(const std::string& id) {
  ProductPtr product = boost::make_shared<Product>(id, id + " name");
  product->keypackages() = {{id + "-core"}};
  return product;
}

// The release name is built from the id, so "P1" gives "P1 name", the text the "not checked yet"
// error below expects. Tests about ordering pass their own version; the others share "1.0".
ReleasePtr make_release(const ProductPtr& product, const std::string& id,
                        const std::string& version = "1.0") {
  return boost::make_shared<Release>(product, id, id + " name", version, "1.0");
}

// The build refers back to its release without owning it, so the caller's pointer or the catalogue
// has to keep the release alive. Only the config differs between builds made here, which is why
// the walk tests tell them apart by it.
void add_build(const ReleasePtr& release, const std::string& config) {
  release->addBuild(boost::make_shared<Build>(release, "Linux", "Debian", "12", "x86_64", "", "",
                                              config, ""));
}

// An empty buildConfig gives an addon with no builds at all, not one build with an empty config.
// The build gets a null release pointer because an addon's build hangs on the addon and has no
// release to refer to.
AddonPtr make_addon(const std::string& id, const std::string& buildConfig = "") {
  AddonPtr addon = boost::make_shared<Addon>(id, id + " name", "1.0", false);
  if (!buildConfig.empty()) {
    addon->builds.push_back(boost::make_shared<Build>(ReleasePtr(), "Linux", "Debian", "12",
                                                      "x86_64", "", "", buildConfig, ""));
  }
  return addon;
}

// Marks the release as computed by the state computation.
void set_state(const ReleasePtr& release, Release::Actuality actuality,
               const std::string& installedVersion) {
  // The installed-version queries throw for a release of the asked product whose state was never
  // computed, so a test calls this before it queries, unless that error is what it is after.
  release->actuality = actuality;
  release->installed_version = installedVersion;
}

// The ids come back in catalogue order, whatever the order of selection: picking P1 first and T2
// later still gives T2, P1.
Ids selected_ids(const BuildManager& catalogue) { return catalogue.getSelectedReleaseIds(); }

// ---------------------------------------------------------------- Walk

// Writes one entry per call: "R:<id>", "B:<config>", "L:<id>", "A:<id>".
class RecordingVisitor : public BuildManager::Visitor {
 public:
  void visitRelease(boost::shared_ptr<Release> release) override {
    // The call is recorded before the throw below, so the release that stops the walk is itself
    // the last entry in calls.
    calls.push_back("R:" + release->id);
    if (release->id == failOnRelease) throw std::runtime_error("stop");
  }
  void leaveRelease(boost::shared_ptr<Release> release) override {
    calls.push_back("L:" + release->id);
  }
  void visitAddon(Addon& addon) override { calls.push_back("A:" + addon.id); }
  void visitBuild(Build& build) override { calls.push_back("B:" + build.config); }

  std::vector<std::string> calls;
  // Id of the release whose visit throws. Left empty it matches no release made in these tests, so
  // the walk runs to its end.
  std::string failOnRelease;
};

// A visitor that keeps the default leaveRelease.
class ReleaseOnlyVisitor : public BuildManager::Visitor {
 public:
  // This class gives no leaveRelease of its own, so it compiles only while the base class supplies
  // a body for it.
  void visitRelease(boost::shared_ptr<Release> release) override { ids.push_back(release->id); }
  void visitAddon(Addon&) override {}
  void visitBuild(Build&) override {}
  Ids ids;
};

// Builds come in the order they were added, between the R and L entries of their release. A
// release without builds still gets both entries, and addons come after the last release.
TEST(BuildManagerWalk, VisitsEveryReleaseWithItsBuildsThenEveryAddon) {
  const ProductPtr tarvo = make_product("tarvo");
  const ReleasePtr first = make_release(tarvo, "T1");
  add_build(first, "t1/debian.build.inf3");
  add_build(first, "t1/centos.build.inf3");
  const ReleasePtr empty = make_release(tarvo, "T2");  // no builds
  const ReleasePtr other = make_release(make_product("pagecrafter"), "P1");
  add_build(other, "p1/debian.build.inf3");
  other->selected = true;  // the walk ignores the selection

  const BuildManager catalogue({first, empty, other},
                               {make_addon("backup", "backup/debian.build.inf3"), make_addon("mail")});
  RecordingVisitor visitor;
  static_cast<const BuildManager&>(catalogue).accept(visitor);

  // The backup addon has a build, yet no B entry follows "A:backup": accept hands over the addon
  // and leaves its builds to the visitor.
  EXPECT_EQ(visitor.calls,
            Ids({"R:T1", "B:t1/debian.build.inf3", "B:t1/centos.build.inf3", "L:T1", "R:T2", "L:T2",
                 "R:P1", "B:p1/debian.build.inf3", "L:P1", "A:backup", "A:mail"}));

  ReleaseOnlyVisitor defaults;
  catalogue.accept(defaults);
  EXPECT_EQ(defaults.ids, Ids({"T1", "T2", "P1"}));
}

TEST(BuildManagerWalk, CatalogueWithoutReleasesVisitsOnlyAddons) {
  const BuildManager catalogue({}, {make_addon("backup", "backup/debian.build.inf3"),
                                    make_addon("mail")});
  RecordingVisitor visitor;
  catalogue.accept(visitor);
  EXPECT_EQ(visitor.calls, Ids({"A:backup", "A:mail"}));
}

// The exception passes through accept unchanged. T2 gets no leaveRelease call and its build is not
// visited, nor are T3 and the addon, so a visitor can't count on a leave for each visit once it
// has thrown.
TEST(BuildManagerWalk, VisitorExceptionEndsTheWalkAtOnce) {
  const ProductPtr tarvo = make_product("tarvo");
  const ReleasePtr first = make_release(tarvo, "T1");
  add_build(first, "t1.build.inf3");
  const ReleasePtr second = make_release(tarvo, "T2");
  add_build(second, "t2.build.inf3");
  const BuildManager catalogue({first, second, make_release(tarvo, "T3")}, {make_addon("backup")});

  RecordingVisitor visitor;
  visitor.failOnRelease = "T2";
  EXPECT_THROW(catalogue.accept(visitor), std::runtime_error);
  EXPECT_EQ(visitor.calls, Ids({"R:T1", "B:t1.build.inf3", "L:T1", "R:T2"}));
}

// ---------------------------------------------------------------- Queries

TEST(BuildManagerQueries, LatestReleaseIsTheFirstOfTheHighestVersions) {
  struct Case {
    const char* what;
    std::vector<std::string> versions;  // releases R0, R1, ... of product "tarvo"
    std::string expected;
  };
  // A later release replaces the current best only when it is strictly higher, so of 9.0, 9.5, 9.5
  // the answer is R1, not R2. Parts compare as numbers: 10.0 beats 9.5 and release 10 beats
  // release 2, where a text comparison would pick the other one. A candidate must also be above
  // "0" to count, so a product whose versions are all "0" or lower gives an empty id.
  const std::vector<Case> cases = {
      {"first of equal highest", {"9.0", "9.5", "9.5"}, "R1"},
      {"later higher wins", {"9.5", "10.0", "9.9"}, "R1"},
      {"release part counts", {"1.0-2", "1.0-10"}, "R1"},
      {"epoch outranks version", {"1:0.5", "2.0"}, "R0"},
      {"version 0 is never latest", {"0"}, ""},
      {"below 0 is never latest", {"alpha", "0"}, ""},
      {"after an empty version part anything wins", {"1:", "0.1"}, "R1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProductPtr tarvo = make_product("tarvo");
    BuildManager::ReleaseList releases;
    // Releases of other products, before and between, never count.
    releases.push_back(make_release(make_product("tarvo2"), "X0", "99.0"));
    for (std::size_t i = 0; i < c.versions.size(); ++i) {
      releases.push_back(make_release(tarvo, "R" + std::to_string(i), c.versions[i]));
      // The foreign versions 99.0 and 98.0 are above all the plain versions in the table, so a
      // lookup that matched ids by prefix or without regard to case would return X0 or a Y id.
      releases.push_back(make_release(make_product("Tarvo"), "Y" + std::to_string(i), "98.0"));
    }
    const BuildManager catalogue(releases);
    EXPECT_EQ(catalogue.getLatestReleaseId("tarvo"), c.expected);
  }

  // A product without releases gives an empty string, not an error. The empty product id is no
  // wildcard here, unlike in selectRelease.
  const BuildManager catalogue({make_release(make_product("tarvo"), "R0", "9.0")});
  EXPECT_EQ(catalogue.getLatestReleaseId("unknown"), "");
  EXPECT_EQ(catalogue.getLatestReleaseId(""), "");
}

TEST(BuildManagerQueries, ProductAndReleaseLookupsTakeTheFirstMatch) {
  // Two product entries with the same id give two Product objects.
  const ProductPtr tarvoA = make_product("tarvo");
  const ProductPtr tarvoB = make_product("tarvo");
  const ProductPtr pagecrafter = make_product("pagecrafter");
  const ReleasePtr shared1 = make_release(pagecrafter, "SAME");
  const ReleasePtr shared2 = make_release(tarvoA, "SAME");
  // Products are known to the catalogue only through its releases, so this order decides the
  // answers: T1 brings tarvoA in before T2 brings tarvoB, and shared1 stands before shared2.
  const BuildManager catalogue({make_release(pagecrafter, "P1"), make_release(tarvoA, "T1"),
                                shared1, make_release(tarvoB, "T2"), shared2});

  EXPECT_EQ(catalogue.getProduct("tarvo"), tarvoA);
  EXPECT_EQ(catalogue.getProduct("pagecrafter"), pagecrafter);
  // Ids match exactly, case included, and a miss gives a null pointer.
  EXPECT_FALSE(catalogue.getProduct("Tarvo"));
  EXPECT_FALSE(catalogue.getProduct(""));

  EXPECT_EQ(catalogue.getRelease("SAME"), shared1);
  // The release keeps the product object it was made with, even though getProduct("tarvo") answers
  // with the other one.
  EXPECT_EQ(catalogue.getRelease("T2")->prod(), tarvoB);
  EXPECT_FALSE(catalogue.getRelease("same"));
  EXPECT_FALSE(catalogue.getRelease(""));

  EXPECT_FALSE(BuildManager({}).getProduct("tarvo"));
  EXPECT_FALSE(BuildManager({}).getRelease("T1"));
}

TEST(BuildManagerQueries, InstalledVersionComesFromTheFirstActualReleaseThatHasOne) {
  const ProductPtr tarvo = make_product("tarvo");
  const ReleasePtr tooOld = make_release(tarvo, "T8", "8.0");
  const ReleasePtr bare = make_release(tarvo, "T9", "9.0");
  const ReleasePtr current = make_release(tarvo, "T95", "9.5");
  const ReleasePtr later = make_release(tarvo, "T96", "9.6");
  // Traced for "tarvo": T8 has an installed version but is not actual, T9 is actual but has none,
  // T95 gives "9.5", and the "9.1" of T96 is never reached. The four values differ so that the
  // result tells which release answered.
  set_state(tooOld, Release::NOT_ACTUAL, "7.0");
  set_state(bare, Release::ACTUAL, "");
  set_state(current, Release::ACTUAL, "9.5");
  set_state(later, Release::ACTUAL, "9.1");
  // A release of another product that was never computed is not asked.
  const ReleasePtr unchecked = make_release(make_product("pagecrafter"), "P1");
  // The uncomputed release stands first, so a query that looked at the state before the product
  // would throw here instead of returning "9.5".
  BuildManager catalogue({unchecked, tooOld, bare, current, later});
  EXPECT_EQ(catalogue.getInstalledVersion("tarvo"), "9.5");

  // Installed, but every actual release was removed: nothing to report.
  const ProductPtr oskel = make_product("oskel");
  const ReleasePtr dropped = make_release(oskel, "O1", "3.0");
  set_state(dropped, Release::NOT_ACTUAL, "2.0");
  EXPECT_EQ(BuildManager({dropped}).getInstalledVersion("oskel"), "");
  EXPECT_EQ(BuildManager({}).getInstalledVersion("oskel"), "");

  // A release of the product that was never computed fails the query.
  const std::optional<error> e =
      thrown_error([&] { catalogue.getInstalledVersion("pagecrafter"); });
  // Has to be an ASSERT, since the lines below dereference the optional.
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), std::vector<int>({3, 1, 1, 3}));
  EXPECT_EQ(e->getText(), "release P1 name installation state not checked yet\n");
}

// The installed release is the one whose own version equals the installed version recorded on it.
// T9 is "9.0" with "2:9.5.4-3" installed and does not match; T954 does, and its twin with the same
// version comes too late.
TEST(BuildManagerQueries, InstalledReleaseIdAndVersion) {
  const ProductPtr tarvo = make_product("tarvo");
  const ReleasePtr older = make_release(tarvo, "T9", "9.0");
  const ReleasePtr installed = make_release(tarvo, "T954", "2:9.5.4-3");
  const ReleasePtr twin = make_release(tarvo, "T954b", "2:9.5.4-3");
  for (const ReleasePtr& r : {older, installed, twin}) set_state(r, Release::ACTUAL, "2:9.5.4-3");
  // A found-not-actual release may still be the installed one.
  const ProductPtr oskel = make_product("oskel");
  const ReleasePtr oskelInstalled = make_release(oskel, "O3", "3.0");
  set_state(oskelInstalled, Release::NOT_ACTUAL, "3.0");
  // With an empty installed version nothing matches, so both queries return an empty string, the
  // same answer as for an unknown product.
  const ReleasePtr notInstalled = make_release(make_product("pagecrafter"), "P1", "10.0");
  set_state(notInstalled, Release::ACTUAL, "");

  BuildManager catalogue({older, installed, twin, oskelInstalled, notInstalled});
  EXPECT_EQ(catalogue.getInstalledReleaseId("tarvo"), "T954");
  EXPECT_EQ(catalogue.getInstalledReleaseVersion("tarvo"), "9.5.4");  // no epoch, no release
  EXPECT_EQ(catalogue.getInstalledReleaseId("oskel"), "O3");
  EXPECT_EQ(catalogue.getInstalledReleaseVersion("oskel"), "3.0");
  EXPECT_EQ(catalogue.getInstalledReleaseId("pagecrafter"), "");
  EXPECT_EQ(catalogue.getInstalledReleaseVersion("pagecrafter"), "");
  EXPECT_EQ(catalogue.getInstalledReleaseId("unknown"), "");
  EXPECT_EQ(catalogue.getInstalledReleaseVersion("unknown"), "");

  // The version is that of the first release of the whole catalogue with
  // the installed release's id.
  const ReleasePtr sameIdElsewhere = make_release(make_product("other"), "T954", "1.2.3");
  // The id is found within "tarvo" and gives "T954"; the version is then looked up by that id
  // alone and meets the other product's release first. That release has no computed state, which
  // does no harm because the state is asked only of releases of "tarvo".
  BuildManager shadowed({sameIdElsewhere, older, installed});
  EXPECT_EQ(shadowed.getInstalledReleaseVersion("tarvo"), "1.2.3");

  const ReleasePtr unchecked = make_release(tarvo, "T1", "1.0");
  BuildManager notComputed({unchecked});
  // Both queries report a state that was never computed as an error, so an empty answer can be
  // read as "not installed".
  EXPECT_TRUE(thrown_error([&] { notComputed.getInstalledReleaseId("tarvo"); }));
  EXPECT_TRUE(thrown_error([&] { notComputed.getInstalledReleaseVersion("tarvo"); }));
}

// ---------------------------------------------------------------- Selection

// Catalogue: tarvo T1, T2; pagecrafter P1, SHARED; oskel SHARED.
struct SelectionFixture {
  SelectionFixture() {
    const ProductPtr tarvo = make_product("tarvo");
    const ProductPtr pagecrafter = make_product("pagecrafter");
    const ProductPtr oskel = make_product("oskel");
    // The tests rely on this order: index 3 is the SHARED of pagecrafter and index 4 that of
    // oskel. Releases of one product share one Product object.
    catalogue.releases = {make_release(tarvo, "T1"), make_release(tarvo, "T2"),
                          make_release(pagecrafter, "P1"), make_release(pagecrafter, "SHARED"),
                          make_release(oskel, "SHARED")};
  }
  // Starts empty and is filled by the constructor. Each test or table row builds its own fixture,
  // so no selection carries over.
  BuildManager catalogue{BuildManager::ReleaseList()};
};

TEST(BuildManagerSelection, SelectsWithinTheProductOnly) {
  SelectionFixture f;
  f.catalogue.selectRelease("pagecrafter", "P1");
  f.catalogue.selectRelease("tarvo", "T1");
  f.catalogue.selectRelease("tarvo", "T2");  // replaces T1, keeps P1
  EXPECT_EQ(selected_ids(f.catalogue), Ids({"T2", "P1"}));
  EXPECT_TRUE(f.catalogue.isProductSelected("tarvo"));
  EXPECT_TRUE(f.catalogue.isProductSelected("pagecrafter"));
  EXPECT_FALSE(f.catalogue.isProductSelected("oskel"));
  EXPECT_FALSE(f.catalogue.isProductSelected("unknown"));

  // A release id of the same product under another product does not count.
  f.catalogue.selectRelease("oskel", "SHARED");
  EXPECT_EQ(selected_ids(f.catalogue), Ids({"T2", "P1", "SHARED"}));
  // Only the SHARED of oskel was selected; pagecrafter still has P1 and its own SHARED stays
  // untouched.
  EXPECT_FALSE(f.catalogue.releases[3]->selected);
  EXPECT_TRUE(f.catalogue.releases[4]->selected);

  f.catalogue.unselectProduct("pagecrafter");
  EXPECT_EQ(selected_ids(f.catalogue), Ids({"T2", "SHARED"}));
  EXPECT_FALSE(f.catalogue.isProductSelected("pagecrafter"));
  // Unselecting an unknown product changes nothing and throws nothing, whereas selectRelease
  // reports such a product as an error.
  f.catalogue.unselectProduct("unknown");
  EXPECT_EQ(selected_ids(f.catalogue), Ids({"T2", "SHARED"}));
  f.catalogue.unselectAll();
  EXPECT_EQ(selected_ids(f.catalogue), Ids());
}

// With an empty product id the selection of the whole catalogue is replaced, so T1 is lost
// although tarvo has no SHARED. Both releases with the id become selected, and the id is therefore
// listed twice.
TEST(BuildManagerSelection, EmptyProductIdSelectsByReleaseIdAcrossProducts) {
  SelectionFixture f;
  f.catalogue.selectRelease("tarvo", "T1");
  f.catalogue.selectRelease("", "SHARED");
  EXPECT_EQ(selected_ids(f.catalogue), Ids({"SHARED", "SHARED"}));
  EXPECT_FALSE(f.catalogue.isProductSelected("tarvo"));
  EXPECT_TRUE(f.catalogue.isProductSelected("oskel"));
}

TEST(BuildManagerSelection, UnknownProductOrReleaseIsAUserError) {
  struct Case {
    const char* what;
    std::string product;
    std::string release;
    std::string message;
    Ids selectedAfter;  // T1 and P1 are selected before
  };
  // An unknown product is noticed before anything changes, so T1 and P1 stay selected. An unknown
  // release is noticed only after the old selection was cleared: for "tarvo" that drops T1 and
  // keeps P1, and for the empty product id it drops both. A caller that catches the error must not
  // expect the earlier selection back.
  const std::vector<Case> cases = {
      {"unknown product", "unknown", "T1", "There is no product with ID unknown", {"T1", "P1"}},
      {"product id in another case", "Tarvo", "T1", "There is no product with ID Tarvo",
       {"T1", "P1"}},
      {"unknown release", "tarvo", "T9", "There is no release with ID T9 in tarvo", {"P1"}},
      {"release of another product", "tarvo", "P1", "There is no release with ID P1 in tarvo",
       {"P1"}},
      {"unknown release, any product", "", "T9", "There is no release with ID T9 in ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectionFixture f;
    f.catalogue.selectRelease("tarvo", "T1");
    f.catalogue.selectRelease("pagecrafter", "P1");
    const std::optional<error> e =
        thrown_error([&] { f.catalogue.selectRelease(c.product, c.release); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), std::vector<int>({2, 1, 1, 2}));
    EXPECT_EQ(e->getText(), c.message + "\n");
    EXPECT_EQ(selected_ids(f.catalogue), c.selectedAfter);
  }

  BuildManager empty({});
  // Without releases even the empty product id fails as an unknown product, and the message then
  // ends right after "ID ". In a filled catalogue the same id passes this check and fails on the
  // release instead.
  for (const std::string& product : {std::string("tarvo"), std::string()}) {
    const std::optional<error> e = thrown_error([&] { empty.selectRelease(product, "T1"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getText(), "There is no product with ID " + product + "\n");
  }
}

// ---------------------------------------------------------------- Removal

TEST(BuildManagerRemoval, RemovesByIdentityKeepingTheOrder) {
  const ProductPtr tarvo = make_product("tarvo");
  const ReleasePtr a = make_release(tarvo, "A");
  const ReleasePtr b = make_release(tarvo, "B");
  const ReleasePtr c = make_release(tarvo, "C");
  const ReleasePtr lookalike = make_release(tarvo, "B");  // same id, other object
  BuildManager catalogue({a, b, c});

  // Releases are compared by pointer, not by id, so this call finds nothing and returns quietly.
  catalogue.removeRelease(lookalike);
  EXPECT_EQ(catalogue.releases, BuildManager::ReleaseList({a, b, c}));

  catalogue.removeRelease(b);
  EXPECT_EQ(catalogue.releases, BuildManager::ReleaseList({a, c}));
  // Removing a release that is already gone is no error; the pointer held by the test keeps the
  // object alive meanwhile.
  catalogue.removeRelease(b);
  EXPECT_EQ(catalogue.releases, BuildManager::ReleaseList({a, c}));
  catalogue.removeRelease(a);
  EXPECT_EQ(catalogue.releases, BuildManager::ReleaseList({c}));
}

TEST(BuildManagerRemoval, ExpiredPointerThrowsUnlessTheCatalogueIsEmpty) {
  boost::weak_ptr<Release> expired;
  {
    const ReleasePtr gone = make_release(make_product("tarvo"), "GONE");
    // The weak pointer does not keep the release alive: gone is its only owner, so the release
    // ends with this block.
    expired = gone;
  }
  ASSERT_TRUE(expired.expired());

  const ReleasePtr kept = make_release(make_product("tarvo"), "KEPT");
  BuildManager catalogue({kept});
  // Turning an expired weak pointer into a shared one throws bad_weak_ptr. The list is unchanged
  // afterwards.
  EXPECT_THROW(catalogue.removeRelease(expired), boost::bad_weak_ptr);
  EXPECT_EQ(catalogue.releases, BuildManager::ReleaseList({kept}));

  BuildManager empty({});
  // With no entry to compare against, the expired pointer does no harm and the call returns
  // normally.
  EXPECT_NO_THROW(empty.removeRelease(expired));
}

}  // namespace
