// The installation state of releases computed from the installed packages:
// the installed version, the actuality, the update modes and their names,
// and the removal of releases that are not actual or that conflict with an
// installed product. The installed packages come from a fake lookup and the
// system is given explicitly.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/fake_package_lookup.h"
#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "packages/intern.h"

namespace {

using catalogue_test::FakePackageLookup;
using core_test::codes;
using core_test::LogTail;
using core_test::TempDir;
using core_test::thrown_error;

using ProductPtr = boost::shared_ptr<Product>;
using ReleasePtr = boost::shared_ptr<Release>;
using Ids = std::vector<std::string>;

// One instance serves the whole process, so the returned reference stays valid. Its system,
// version and architecture must keep matching the build that make_release adds for a suitable
// release.
const Opsys& debian12() {
  static const Opsys os("Linux", "Debian", "12", "x86_64", "");
  return os;
}

// Each inner list of `keypackages` is one group. The groups are assigned through the reference
// that keypackages() returns and replace the former content.
ProductPtr make_product(const std::string& id,
                        const std::vector<Product::KeyPackageGroup>& keypackages) {
  ProductPtr product = boost::make_shared<Product>(id, id + " name");
  product->keypackages() = keypackages;
  return product;
}

// The single key package of "tarvo" becomes "tarvo-core". The installed lists of the tests below
// rely on that spelling to make a product count as installed.
ProductPtr make_product(const std::string& id) { return make_product(id, {{id + "-core"}}); }

// A release with one Debian 12 x86_64 build, or with one CentOS 5 i386
// build when `suitable` is false.
ReleasePtr make_release(const ProductPtr& product, const std::string& id,
                        const std::string& version, const std::string& allowedFrom,
                        bool suitable = true) {
  // The name is the id plus " name", so an error about T2 reads "release T2 name ...", while the
  // log lines carry the bare id.
  const ReleasePtr release = boost::make_shared<Release>(product, id, id + " name", version,
                                                         allowedFrom);
  if (suitable) {
    release->addBuild(boost::make_shared<Build>(release, "Linux", "Debian", "12", "x86_64", "",
                                                "", "debian-12.build.inf3", ""));
  } else {
    release->addBuild(boost::make_shared<Build>(release, "Linux", "CentOS", "5", "i386", "", "",
                                                "centos-5.build.inf3", ""));
  }
  return release;
}

// Keeps the catalogue's order, so a comparison with an expected list checks the order as well as
// which releases are left.
Ids ids_of(const BuildManager::ReleaseList& releases) {
  Ids ids;
  for (const ReleasePtr& release : releases) ids.push_back(release->id);
  return ids;
}

// The text is anchored only at its end, by the line feed: anything may precede it on the log line,
// but a longer line that merely begins with it does not match.
bool has_line(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos;
}

using core_test::FileThreshold;

// ------------------------------------------------------ Installed version

TEST(InstalledVersion, FirstInstalledKeyPackageElseTheVersionFileOnSomeSystems) {
  TempDir root;
  const std::string panelDir = root.path() + "/usr/local/trv";
  std::filesystem::create_directories(panelDir);
  // Only the first word is expected back: "8.2.0 x y 17" yields "8.2.0" on the systems that read
  // the file.
  core_test::write_file(panelDir + "/version", "8.2.0 x y 17\n");

  struct Case {
    FakePackageLookup::Installed installed;
    std::string osName;
    std::string expected;
    // Names the lookup must have been asked for, in order, including those not found. This shows
    // where the walk stopped: with tarvo-base installed, tarvo-legacy is not asked.
    Ids asked;
  };
  const std::vector<Case> cases = {
      // Linux: only packages count, the version file is never read.
      {{}, "Linux", "", {"tarvo-core", "tarvo-base", "tarvo-legacy"}},
      {{{"tarvo-base", "9.3.0"}}, "Linux", "9.3.0", {"tarvo-core", "tarvo-base"}},
      // A package found early ends the walk, even when a later one is newer.
      {{{"tarvo-base", "9.3.0"}, {"tarvo-legacy", "12.0"}}, "Linux", "9.3.0",
       {"tarvo-core", "tarvo-base"}},
      {{{"tarvo-legacy", "8.6"}}, "Linux", "8.6", {"tarvo-core", "tarvo-base", "tarvo-legacy"}},
      // Epoch and version part, no release part.
      {{{"tarvo-core", "2:9.5.4-3"}}, "Linux", "2:9.5.4", {"tarvo-core"}},
      {{{"unrelated", "1.0"}}, "Linux", "", {"tarvo-core", "tarvo-base", "tarvo-legacy"}},
      // Without key packages, these systems read the product's version file.
      {{}, "FreeBSD", "8.2.0", {"tarvo-core", "tarvo-base", "tarvo-legacy"}},
      {{}, "MacOS", "8.2.0", {"tarvo-core", "tarvo-base", "tarvo-legacy"}},
      {{}, "Windows-server", "8.2.0", {"tarvo-core", "tarvo-base", "tarvo-legacy"}},
      {{{"tarvo-core", "9.5.4-1"}}, "FreeBSD", "9.5.4", {"tarvo-core"}},
  };
  // The two groups are walked as one sequence: tarvo-core and tarvo-base from the first, then
  // tarvo-legacy from the second.
  const ProductPtr tarvo =
      make_product("tarvo", {{"tarvo-core", "tarvo-base"}, {"tarvo-legacy"}});
  const ReleasePtr release = make_release(tarvo, "TARVO_9_5_4", "9.5.4", "8.6");
  for (const Case& c : cases) {
    const std::string row = c.osName + " expecting '" + c.expected + "'";
    const FakePackageLookup lookup(c.installed);
    // No build of the release fits the vendor "Vendor", so these rows also show that the installed
    // version is found without a suitable build.
    const Opsys os(c.osName, "Vendor", "1", "x86_64", "");
    EXPECT_EQ(c.expected, release->calculate_current_release(&lookup, os, root.path())) << row;
    // Names are handed over from the intern pool.
    std::vector<const char*> asked;
    // Comparing vectors of const char* compares addresses, not characters. The check holds only
    // when the lookup received the very pointers that intern returns for these names.
    for (const std::string& name : c.asked) asked.push_back(intern(name));
    EXPECT_EQ(asked, lookup.asked) << row;
  }

  // A product the version files do not know stays not installed.
  const ReleasePtr other = make_release(make_product("oskel"), "O1", "1.0", "1.0");
  const FakePackageLookup none;
  // The version file with 8.2.0 is still under this root, so the empty result comes from the
  // product and not from an absent file.
  EXPECT_EQ("", other->calculate_current_release(&none, Opsys("FreeBSD", "FreeBSD", "8.2", "i386",
                                                              ""),
                                                 root.path()));
}

TEST(InstalledVersion, DirectLookupAsksTheSystemToolForEachKeyPackage) {
  const ProductPtr tarvo =
      make_product("tarvo", {{"tarvo-core", "tarvo-base"}, {"tarvo-legacy"}});
  struct Case {
    std::map<std::string, std::string> direct;
    std::string expected;
  };
  // The tool's answer is returned unchanged: "9.3.0-1" keeps its release part, whereas
  // calculate_current_release cuts "2:9.5.4-3" to "2:9.5.4". Key package order still decides, so
  // tarvo-base wins over the newer tarvo-legacy 12.0.
  const std::vector<Case> cases = {
      {{}, ""},
      {{{"tarvo-base", "9.3.0-1"}, {"tarvo-legacy", "12.0"}}, "9.3.0-1"},
      {{{"tarvo-legacy", "8.6"}}, "8.6"},
  };
  for (const Case& c : cases) {
    // Packages read from the system do not matter for the direct question.
    const FakePackageLookup lookup({{"tarvo-core", "1.0"}}, c.direct);
    // The lookup's ordinary list holds tarvo-core 1.0, the first key package. If the functor
    // consulted that list, the rows would yield "1.0".
    const Product::GetPkgVerDirectlyFromSystem direct(&lookup);
    EXPECT_EQ(c.expected, tarvo->detectInstalledVersion(direct)) << c.expected;
  }
}

// ------------------------------------------------------------- Actuality

TEST(Actuality, InstalledVersionDecidesActualityAndUpdateMode) {
  struct Case {
    FakePackageLookup::Installed installed;
    std::string version;
    // The lowest installed version the release may upgrade from, inclusive: an installed 8.2 is
    // refused against 8.6 but accepted against 8.2.
    std::string allowedFrom;
    bool suitable;
    // Expected both of isActual and of the later removal. When false, the two names stay empty
    // because the getters throw instead.
    bool kept;
    Release::UpdateMode mode;
    std::string reportName;
    std::string webName;
    std::string line;  // the line that explains the result
    int level;         // its log level
  };
  const std::vector<Case> cases = {
      {{}, "9.5.4", "8.6", true, true, Release::MODE_INSTALL, "install", "install",
       "Release R no previously installed", 2},
      {{{"tarvo-core", "9.5.4"}}, "9.5.4", "9.5.4", true, true, Release::MODE_UP2DATE, "up2date",
       "up2date", "Release R is currently installed", 2},
      {{{"tarvo-core", "9.5.4"}}, "9.3.0", "8.2", true, false, Release::MODE_NOT_CALCULATED, "",
       "", "Release R too old: 9.5.4 is installed.", 3},
      {{{"tarvo-core", "8.2"}}, "9.5", "8.6", true, false, Release::MODE_NOT_CALCULATED, "", "",
       "Release R not fit because too new: upgrade are allowed only begins from 8.6 version", 2},
      {{{"tarvo-core", "8.2"}}, "9.5", "8.2", true, true, Release::MODE_UPDATE, "update",
       "upgrade", "Release R is actual", 2},
      {{}, "9.5.4", "8.6", false, false, Release::MODE_NOT_CALCULATED, "", "",
       "Release R contains no any build for this OS", 2},
      // The installed version is compared with its release part.
      {{{"tarvo-core", "1:9.5.4-2"}}, "1:9.5.4-7", "9.0", true, true, Release::MODE_UPDATE,
       "update", "upgrade", "Release R is actual", 2},
  };
  for (const Case& c : cases) {
    // The level 3 "too old" line must be missing at threshold 2 and present at 3; the level 2
    // lines must appear at both. The computed state must be the same in both passes.
    for (const int threshold : {2, 3}) {
      const std::string row = c.line + " at threshold " + std::to_string(threshold);
      const LogTail tail;  // opens the scratch log first
      const FileThreshold saved(threshold);
      // The state is stored in the release itself, so each pass needs a new one; a reused release
      // could carry the mode of the pass before.
      const ReleasePtr release =
          make_release(make_product("tarvo"), "R", c.version, c.allowedFrom, c.suitable);
      BuildManager catalogue({release});
      const FakePackageLookup lookup(c.installed);
      catalogue.checkReleasesActuality(&lookup, debian12(), "");
      EXPECT_EQ(c.kept, release->isActual()) << row;
      // The epoch stays and the release part goes: "1:9.5.4-2" is stored as "1:9.5.4". The field
      // is filled even when the release turns out not actual, as in the "too old" row.
      EXPECT_EQ(c.installed.empty() ? "" : Version(c.installed[0].second).getVersion(),
                release->installed_version)
          << row;
      EXPECT_EQ(c.mode, release->update_mode) << row;
      EXPECT_EQ(c.level <= threshold, has_line(tail.text(), c.line)) << row << "\n" << tail.text();

      // The mode getters give an answer only for an actual release here. For the others all three
      // throw, getUpdateMode with a different text than the two name getters.
      if (c.kept) {
        EXPECT_EQ(c.mode, release->getUpdateMode()) << row;
        EXPECT_EQ(c.reportName, release->getUpdateModeName()) << row;
        EXPECT_EQ(c.webName, release->getUpdateModeWebName()) << row;
      } else {
        const auto mode = thrown_error([&] { release->getUpdateMode(); });
        ASSERT_TRUE(mode) << row;
        EXPECT_EQ(std::vector<int>({3, 1, 1, 3}), codes(*mode)) << row;
        // The text is matched literally, number included, so a change of the message in Release
        // has to be repeated here.
        EXPECT_NE(std::string::npos, mode->getText().find("Release, line 360.")) << row;
        for (const auto& name : std::vector<std::function<std::string()> >{
                 [&] { return release->getUpdateModeName(); },
                 [&] { return release->getUpdateModeWebName(); }}) {
          const auto e = thrown_error(name);
          ASSERT_TRUE(e) << row;
          EXPECT_EQ("release R name: update mode is not calculated.\n", e->getText()) << row;
        }
      }

      // With a single product in the catalogue there is no conflict, so actuality alone decides
      // what is left.
      catalogue.removeNotActualReleases();
      EXPECT_EQ(c.kept ? Ids({"R"}) : Ids(), ids_of(catalogue.releases)) << row;
    }
  }
}

// One release object goes through three checks. A not actual result leaves update_mode as it was,
// so the mode means something only when read together with the actuality.
TEST(Actuality, ARecomputationKeepsTheModeOfAReleaseFoundNotActual) {
  const ReleasePtr release = make_release(make_product("tarvo"), "R", "9.5.4", "8.6");
  const FakePackageLookup installed(FakePackageLookup::Installed{{"tarvo-core", "9.5.4"}});
  release->checkActuality(&installed, debian12(), "");
  ASSERT_EQ(Release::MODE_UP2DATE, release->update_mode);

  // 10.0 is newer than the release's 9.5.4, which makes the release too old: actuality and
  // installed version change, the mode does not.
  const FakePackageLookup newer(FakePackageLookup::Installed{{"tarvo-core", "10.0"}});
  release->checkActuality(&newer, debian12(), "");
  EXPECT_EQ(Release::NOT_ACTUAL, release->actuality);
  EXPECT_EQ("10.0", release->installed_version);
  EXPECT_EQ(Release::MODE_UP2DATE, release->update_mode);

  // With nothing installed the release is actual again, and this time both fields are rewritten:
  // "10.0" becomes empty and the mode goes from up2date to install.
  const FakePackageLookup none;
  release->checkActuality(&none, debian12(), "");
  EXPECT_EQ(Release::ACTUAL, release->actuality);
  EXPECT_EQ("", release->installed_version);
  EXPECT_EQ(Release::MODE_INSTALL, release->update_mode);
}

TEST(Actuality, ModeNamesFollowTheModeAndThePendingFlags) {
  struct Case {
    std::string name;
    // An int, so that rows can hold values that are no mode: 3 and 7 are reported as invalid, 0 as
    // not calculated.
    int mode;
    // Either pending flag turns both names of mode 4 from "up2date" into "update". Mode 1 keeps
    // "install" with both flags set, and mode 2 keeps "update" and "upgrade" with component
    // upgrades pending.
    bool componentUpgrades;
    bool microUpdates;
    std::string reportName;  // or the error text
    std::string webName;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"Tarvo", 1, false, false, "install", "install", false},
      {"Tarvo", 1, true, true, "install", "install", false},
      {"Tarvo", 2, false, false, "update", "upgrade", false},
      {"Tarvo", 2, true, false, "update", "upgrade", false},
      {"Tarvo", 4, false, false, "up2date", "up2date", false},
      {"Tarvo", 4, true, false, "update", "update", false},
      {"Tarvo", 4, false, true, "update", "update", false},
      {"Tarvo", 0, false, false, "release Tarvo: update mode is not calculated.\n", "", true},
      {"", 0, false, false, "release : update mode is not calculated.\n", "", true},
      {"Tarvo", 3, false, false, "release Tarvo: update mode have invalid value: 3\n", "", true},
      {"Tarvo", 7, true, false, "release Tarvo: update mode have invalid value: 7\n", "", true},
  };
  for (const Case& c : cases) {
    const std::string row = c.name + " mode " + std::to_string(c.mode);
    const ReleasePtr release =
        boost::make_shared<Release>(make_product("tarvo"), "R", c.name, "1.0", "1.0");
    // Mode and flags are written directly, without checkActuality. The name getters accept such a
    // release because they judge the mode alone, unlike getUpdateMode at the end of this test.
    release->update_mode = static_cast<Release::UpdateMode>(c.mode);
    release->component_upgrades_available = c.componentUpgrades;
    release->micro_updates_available = c.microUpdates;
    if (!c.fails) {
      EXPECT_EQ(c.reportName, release->getUpdateModeName()) << row;
      EXPECT_EQ(c.webName, release->getUpdateModeWebName()) << row;
      continue;
    }
    for (const auto& name : std::vector<std::function<std::string()> >{
             [&] { return release->getUpdateModeName(); },
             [&] { return release->getUpdateModeWebName(); }}) {
      const auto e = thrown_error(name);
      ASSERT_TRUE(e) << row;
      EXPECT_EQ(std::vector<int>({3, 1, 1, 3}), codes(*e)) << row;
      // In failing rows reportName holds the error text, and both getters must throw the same one.
      EXPECT_EQ(c.reportName, e->getText()) << row;
    }
  }

  // getUpdateMode asks for the state first.
  const ReleasePtr unchecked =
      boost::make_shared<Release>(make_product("tarvo"), "R", "Tarvo", "1.0", "1.0");
  const auto e = thrown_error([&] { unchecked->getUpdateMode(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("release Tarvo installation state not checked yet\n", e->getText());
}

// ------------------------------------------------------------- Removal

TEST(Removal, InstalledProductsDropTheReleasesOfConflictingProducts) {
  // Catalogue, in this order: tarvo T1 (9.5), pagecrafter P1 (10.0), tarvo T2
  // (9.6), pagecrafter P2 (10.1), oskel O1; one addon.
  struct Case {
    std::string what;
    Ids tarvoIncompatible;
    Ids pagecrafterIncompatible;
    FakePackageLookup::Installed installed;
    // Ids left after the removal, in catalogue order. With tarvo 9.5 installed, T1 is up to date
    // and T2 is an allowed update from 8.0 on, so both stay.
    Ids kept;
    // Expected in logging order. A release removed for not being actual leaves no such line, as
    // the row with tarvo 12.0 shows.
    std::vector<std::string> dropLines;
  };
  // A conflict counts whichever side declares it. In the row declared both ways, tarvo is met at
  // T1 and collects P1 and P2; pagecrafter is then met at P1, already collected, and still
  // collects T1 and T2, because the walk does not shrink the catalogue. With tarvo 12.0, T1 and T2
  // are too old and go first; tarvo then has no actual release left, counts as not installed, and
  // P1 and P2 stay.
  const std::vector<Case> cases = {
      {"tarvo installed, declares pagecrafter",
       {"pagecrafter"},
       {},
       {{"tarvo-core", "9.5"}},
       {"T1", "T2", "O1"},
       {"DEBUG: drop P1 because version 9.5 of conflicting product 'tarvo' is allready installed.",
        "DEBUG: drop P2 because version 9.5 of conflicting product 'tarvo' is allready "
        "installed."}},
      {"tarvo installed, declared by pagecrafter",
       {},
       {"tarvo"},
       {{"tarvo-core", "9.5"}},
       {"T1", "T2", "O1"},
       {"DEBUG: drop P1 because version 9.5 of conflicting product 'tarvo' is allready installed.",
        "DEBUG: drop P2 because version 9.5 of conflicting product 'tarvo' is allready "
        "installed."}},
      {"pagecrafter installed, declared by tarvo",
       {"pagecrafter"},
       {},
       {{"pagecrafter-core", "10.0"}},
       {"P1", "P2", "O1"},
       {"DEBUG: drop T1 because version 10.0 of conflicting product 'pagecrafter' is allready "
        "installed.",
        "DEBUG: drop T2 because version 10.0 of conflicting product 'pagecrafter' is allready "
        "installed."}},
      {"declared both ways, both installed: each removes the other",
       {"pagecrafter"},
       {"tarvo"},
       {{"tarvo-core", "9.5"}, {"pagecrafter-core", "10.0"}},
       {"O1"},
       {"DEBUG: drop P1 because version 9.5 of conflicting product 'tarvo' is allready installed.",
        "DEBUG: drop P2 because version 9.5 of conflicting product 'tarvo' is allready installed.",
        "DEBUG: drop T1 because version 10.0 of conflicting product 'pagecrafter' is allready "
        "installed.",
        "DEBUG: drop T2 because version 10.0 of conflicting product 'pagecrafter' is allready "
        "installed."}},
      {"nothing installed", {"pagecrafter"}, {"tarvo"}, {}, {"T1", "P1", "T2", "P2", "O1"}, {}},
      {"installed, but no release of it is actual",
       {"pagecrafter"},
       {},
       {{"tarvo-core", "12.0"}},
       {"P1", "P2", "O1"},
       {}},
      {"a product never removes its own releases",
       {"tarvo"},
       {},
       {{"tarvo-core", "9.5"}},
       {"T1", "P1", "T2", "P2", "O1"},
       {}},
  };
  for (const Case& c : cases) {
    const ProductPtr tarvo = make_product("tarvo");
    const ProductPtr pagecrafter = make_product("pagecrafter");
    tarvo->incompatible_with = c.tarvoIncompatible;
    pagecrafter->incompatible_with = c.pagecrafterIncompatible;
    // The products are interleaved, so the drop lines show their grouping: the visit of T1 drops
    // P1 and P2 together, before the walk reaches either.
    BuildManager catalogue(
        {make_release(tarvo, "T1", "9.5", "8.0"), make_release(pagecrafter, "P1", "10.0", "9.0"),
         make_release(tarvo, "T2", "9.6", "8.0"), make_release(pagecrafter, "P2", "10.1", "9.0"),
         make_release(make_product("oskel"), "O1", "1.0", "1.0")},
        {boost::make_shared<Addon>("backup", "Backup", "1.0", false)});
    const FakePackageLookup lookup(c.installed);
    // Has to precede the removal, which throws for a release whose state was not computed.
    catalogue.checkReleasesActuality(&lookup, debian12(), "");

    // Opened anew for each row: the drop lines are compared as a complete list, and lines of an
    // earlier row would spoil it.
    const LogTail tail;
    catalogue.removeNotActualReleases();
    EXPECT_EQ(c.kept, ids_of(catalogue.releases)) << c.what;
    EXPECT_EQ(1u, catalogue.addons.size()) << c.what;

    // Every drop line, in the order of the walk.
    std::vector<std::string> drops;
    const std::string text = tail.text();
    // Searching on from at + 1 steps past the match just found. Each entry is cut before its line
    // feed to equal the expected text.
    for (std::size_t at = text.find("DEBUG: drop "); at != std::string::npos;
         at = text.find("DEBUG: drop ", at + 1)) {
      drops.push_back(text.substr(at, text.find('\n', at) - at));
    }
    EXPECT_EQ(c.dropLines, drops) << c.what;
    EXPECT_TRUE(has_line(tail.text(), "DEBUG: Removing not actual releases...")) << c.what;
    EXPECT_TRUE(has_line(tail.text(), "DEBUG: Removing not actual releases: done")) << c.what;
  }
}

TEST(Removal, RemovingBeforeTheStateIsComputedFailsAndChangesNothing) {
  const ProductPtr tarvo = make_product("tarvo");
  const ReleasePtr computed = make_release(tarvo, "T1", "9.5", "8.0");
  const ReleasePtr unchecked = make_release(tarvo, "T2", "9.6", "8.0");
  const ReleasePtr later = make_release(tarvo, "T3", "9.7", "8.0");
  // T1 is already known to be not actual, so the removal has something it could erase. T2 and T3
  // keep the state of a new release, which counts as unchecked.
  computed->actuality = Release::NOT_ACTUAL;
  BuildManager catalogue({computed, unchecked, later});
  const auto e = thrown_error([&] { catalogue.removeNotActualReleases(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(std::vector<int>({3, 1, 1, 3}), codes(*e));
  // T2 is the first unchecked release in catalogue order; T3 is unchecked too but is not
  // mentioned.
  EXPECT_EQ("release T2 name installation state not checked yet\n", e->getText());
  // T1 is still present, so the error must come before the first release is erased.
  EXPECT_EQ(Ids({"T1", "T2", "T3"}), ids_of(catalogue.releases));
}

TEST(Removal, StateComputationRunsInCatalogueOrder) {
  const ProductPtr tarvo = make_product("tarvo");
  // With tarvo 9.5 installed, T2 is an update, O1 has no fitting build and T1 is the installed
  // version. Three different outcomes give three distinct log lines, and neither id nor version
  // order would produce this sequence.
  BuildManager catalogue({make_release(tarvo, "T2", "9.6", "8.0"),
                          make_release(make_product("oskel"), "O1", "1.0", "1.0", false),
                          make_release(tarvo, "T1", "9.5", "8.0")});
  const FakePackageLookup lookup(FakePackageLookup::Installed{{"tarvo-core", "9.5"}});
  const LogTail tail;
  catalogue.checkReleasesActuality(&lookup, debian12(), "");
  const std::string text = tail.text();
  const std::size_t t2 = text.find("Release T2 is actual\n");
  const std::size_t o1 = text.find("Release O1 contains no any build for this OS\n");
  const std::size_t t1 = text.find("Release T1 is currently installed\n");
  // A missing line gives npos, the largest size_t. Without these checks EXPECT_LT(t2, o1) would
  // pass although the line of O1 is absent.
  ASSERT_NE(std::string::npos, t2);
  ASSERT_NE(std::string::npos, o1);
  ASSERT_NE(std::string::npos, t1);
  EXPECT_LT(t2, o1);
  EXPECT_LT(o1, t1);
  catalogue.removeNotActualReleases();
  EXPECT_EQ(Ids({"T2", "T1"}), ids_of(catalogue.releases));
  EXPECT_EQ("9.5", catalogue.getInstalledVersion("tarvo"));
  // The installed version 9.5 is that of T1, so T1 is the answer although T2 comes first in the
  // catalogue.
  EXPECT_EQ("T1", catalogue.getInstalledReleaseId("tarvo"));
  EXPECT_EQ(Release::MODE_UPDATE, catalogue.releases[0]->getUpdateMode());
}

TEST(Removal, DetectedSystemIsUsedWhenNoneIsGiven) {
  // The detected description is process-wide: detect a Debian 12.8 host
  // from a scratch root, and leave a fresh state behind.
  TempDir root;
  std::filesystem::create_directories(root / "etc");
  core_test::write_file(root / "etc/debian_version", "12.8\n");
  // The reset comes first, so that a description detected earlier in the process is not reused for
  // the scratch root.
  Opsys::resetProcessState();
  Opsys::setDetectionSource(root.path(),
                            [] { return Opsys::KernelNames{"Linux", "x86_64"}; });
  ASSERT_EQ("'Debian' 'Linux' '12.8' 'x86_64'", Opsys().toString());

  const ProductPtr tarvo = make_product("tarvo");
  // Its build names Debian "12" while the host reports "12.8"; the release is still expected to be
  // actual, so such a build fits the minor version.
  const ReleasePtr debian = make_release(tarvo, "T1", "9.5", "8.0");
  const ReleasePtr centos = make_release(tarvo, "T2", "9.6", "8.0", false);
  BuildManager catalogue({debian, centos});
  const FakePackageLookup none;
  EXPECT_EQ("", debian->calculate_current_release(&none));
  // Without a system argument the detected one is compared with the builds: T1 fits, while T2 has
  // only the CentOS build.
  catalogue.checkReleasesActuality(&none);
  EXPECT_EQ(Release::ACTUAL, debian->actuality);
  EXPECT_EQ(Release::NOT_ACTUAL, centos->actuality);
  catalogue.removeNotActualReleases();
  EXPECT_EQ(Ids({"T1"}), ids_of(catalogue.releases));

  const ReleasePtr single = make_release(tarvo, "T3", "9.7", "8.0", false);
  single->checkActuality(&none);
  EXPECT_EQ(Release::NOT_ACTUAL, single->actuality);
  // Keeps the Debian 12.8 description from reaching tests that run later in the same process.
  Opsys::resetProcessState();
}

}  // namespace
