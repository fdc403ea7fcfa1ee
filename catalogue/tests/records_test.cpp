// The catalogue records: printed forms and links, the build choice for an
// OS, addon compatibility, key-package detection and the release state
// operations.

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/build_list.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

using core_test::LogTail;

using ProductPtr = boost::shared_ptr<Product>;
using ReleasePtr = boost::shared_ptr<Release>;
using BuildPtr = boost::shared_ptr<Build>;

// The default is a single group with the single package "core", for tests that do not look at
// detection. The product name differs from the id, so "tarvo" becomes "tarvo name" and a text
// built from the wrong one of the two shows up in a comparison.
ProductPtr make_product(const std::string& id,
                        const std::vector<Product::KeyPackageGroup>& keypackages = {{"core"}}) {
  ProductPtr product = boost::make_shared<Product>(id, id + " name");
  // keypackages() hands out a reference to the product's own list, so the assignment replaces the
  // groups inside the product.
  product->keypackages() = keypackages;
  return product;
}

// Both version texts are parsed during construction and an empty one throws, which is why
// allowedFrom defaults to the parseable "1.0". An empty name is accepted, and displayName() then
// gives the id.
ReleasePtr make_release(const ProductPtr& product, const std::string& id, const std::string& name,
                        const std::string& version, const std::string& allowedFrom = "1.0") {
  return boost::make_shared<Release>(product, id, name, version, allowedFrom);
}

// A build description in one line: vendor, OS name, version, architecture,
// environment, config, deprecated text.
struct BuildFields {
  std::string vendor;
  std::string os_name;
  std::string version;
  std::string arch;
  std::string environment;
  // May carry a directory. Lookup by name uses just the part after the last slash, while the
  // printed form shows the text whole.
  std::string config;
  // Kept as text because the build turns it into a flag itself: "true" sets the flag, while
  // "TRUE", "yes" and "true " with a trailing blank do not.
  std::string deprecated;
};

// The fields list the vendor before the OS name, but the Build constructor takes the OS name
// first, so the two change places here. Both are strings, and a mix-up would compile without
// complaint. Without a release argument the build stays detached, which is enough for printing,
// suitability and list lookups.
BuildPtr make_build(const BuildFields& fields, const ReleasePtr& release = ReleasePtr()) {
  return boost::make_shared<Build>(release, fields.os_name, fields.vendor, fields.version,
                                   fields.arch, "", fields.environment, fields.config,
                                   fields.deprecated);
}

// Goes through the stream operator on purpose, so that a test can hold its output against
// toString() and against what reaches the log.
std::string printed(const Build& build) {
  std::ostringstream out;
  out << build;
  return out.str();
}

using core_test::FileThreshold;

// ---------------------------------------------------------------- Build

TEST(BuildRecord, PrintedFormAndDeprecatedText) {
  const LogTail open_the_scratch_log;
  struct Case {
    std::string environment;
    std::string config;
    std::string deprecated;
    std::string expected_print;
    bool expected_deprecated;
  };
  // The printed form grows by optional parts: an environment adds " under zb" and a config adds
  // its text in parentheses. An empty part leaves no words or blanks behind. The deprecated column
  // runs through near misses of "true" to pin the comparison as exact in case and length.
  const std::vector<Case> cases = {
      {"", "", "true", "build for Linux Debian 12 x86_64", true},
      {"zb", "", "yes", "build for Linux Debian 12 x86_64 under zb", false},
      {"", "t/9.5.4/d.build.inf3", "TRUE",
       "build for Linux Debian 12 x86_64 (t/9.5.4/d.build.inf3)", false},
      {"zb", "d.build.inf3", "true ", "build for Linux Debian 12 x86_64 under zb (d.build.inf3)",
       false},
      {"", "", "", "build for Linux Debian 12 x86_64", false},
  };
  for (const Case& c : cases) {
    const BuildPtr build =
        make_build({"Debian", "Linux", "12", "x86_64", c.environment, c.config, c.deprecated});
    EXPECT_EQ(c.expected_print, printed(*build));
    EXPECT_EQ(c.expected_print, build->toString());
    // The text is quoted in the failure message so that the trailing blank of "true " can be seen.
    EXPECT_EQ(c.expected_deprecated, build->deprecated) << '"' << c.deprecated << '"';

    // A tail gives the text logged since it was made. A new one per row keeps the lines of earlier
    // rows out of the exact comparison.
    const LogTail tail;
    LogStream(1) << *build << std::endl;
    EXPECT_EQ(c.expected_print + "\n", tail.text());
  }
}

TEST(BuildRecord, SetReleaseLogsOnlyWhenMovingAnAttachedBuild) {
  const LogTail open_the_scratch_log;
  // The expected line is a debug line, which needs a file threshold of 3. At 2 such lines are
  // dropped, as the release selection test below shows.
  const FileThreshold debug(3);
  const ProductPtr product = make_product("tarvo");
  // The empty name is deliberate: the log line expected further down then has to fall back to the
  // id TARVO_9_3_0, while the second release appears by its name.
  ReleasePtr unnamed = make_release(product, "TARVO_9_3_0", "", "9.3.0");
  const ReleasePtr named = make_release(product, "TARVO_9_5_4", "Tarvo 9.5.4", "9.5.4");
  const BuildPtr build = make_build({"Debian", "Linux", "12", "x86_64", "", "a/d.build.inf3", ""});

  {
    // The build has no parent yet, so this first attachment must leave the log empty although
    // debug lines are switched on.
    const LogTail tail;
    build->setRelease(unnamed);
    EXPECT_EQ("", tail.text());
    EXPECT_EQ(unnamed, build->release.lock());
  }
  {
    const LogTail tail;
    // The build refers to its release through a weak pointer, so attaching it must leave the
    // number of owners as it was. A shared pointer in the build would raise the count by one and
    // fail the comparison below.
    const long before = named.use_count();
    build->setRelease(named);
    EXPECT_EQ(named, build->release.lock());
    EXPECT_EQ(before, named.use_count());
    // The old parent is read before it is replaced, so the line can name both ends of the move.
    // The comparison covers the whole tail, so an additional line would fail it too.
    EXPECT_EQ(
        "DEBUG: Build (addon?) build for Linux Debian 12 x86_64 (a/d.build.inf3) change parent "
        "from TARVO_9_3_0 to Tarvo 9.5.4\n",
        tail.text());
  }
}

// A release owns its builds; a build's link back does not own the release,
// so neither keeps the other alive: the last owner of the release frees it
// and the builds only it held, and a build kept elsewhere then reads an
// empty release.
TEST(BuildRecord, ReleaseAndBuildDoNotKeepEachOtherAlive) {
  const ProductPtr product = make_product("tarvo");
  ReleasePtr release = make_release(product, "R", "", "1.0");
  const BuildFields fields{"Debian", "Linux", "12", "x86_64", "", "", ""};
  // This build is handed over as a temporary, which leaves the release as its sole owner. The one
  // named kept has a second owner in the test, and that difference decides which of them survives
  // the reset.
  release->addBuild(make_build(fields, release));
  const BuildPtr kept = make_build(fields, release);
  release->addBuild(kept);
  // The observers are weak so that watching adds no owner. With shared pointers here, the reset
  // below could free nothing.
  const boost::weak_ptr<Release> watchRelease = release;
  const boost::weak_ptr<Build> watchBuild = release->builds[0];
  // Two builds already point back to the release, yet the local pointer is the only one counted.
  EXPECT_EQ(1, release.use_count());

  // Dropping the last owner destroys the release, and its build list goes with it. The first build
  // loses its only owner and expires, while kept lives on and its lock() yields an empty pointer.
  release.reset();
  EXPECT_TRUE(watchRelease.expired());
  EXPECT_TRUE(watchBuild.expired());
  EXPECT_FALSE(kept->release.lock());
}

TEST(BuildListLookup, GetBuildMatchesTheConfigFileNameFirstWins) {
  // The four configs reduce to the file names debian.build.inf3 twice, centos.build.inf3 once and,
  // for "dir/", an empty name. The duplicate is there to show which of two equal names is
  // returned.
  BuildList list;
  for (const char* config :
       {"tarvo/9.5.4/debian.build.inf3", "other/debian.build.inf3", "centos.build.inf3", "dir/"}) {
    list.push_back(make_build({"Debian", "Linux", "12", "x86_64", "", config, ""}));
  }
  // The number is the expected position in the list, with -1 for no match. "debian.build.inf3"
  // fits positions 0 and 1 and gives 0. "9.5.4/debian.build.inf3" finds nothing because the stored
  // directory is cut off before comparing, and the upper-case spelling fails because case counts.
  // The empty name matches "dir/" at position 3, as nothing follows its slash.
  const std::vector<std::pair<std::string, int> > cases = {
      {"debian.build.inf3", 0},        {"centos.build.inf3", 2},
      {"9.5.4/debian.build.inf3", -1}, {"tarvo", -1},
      {"DEBIAN.build.inf3", -1},       {"", 3},
  };
  for (const auto& [name, index] : cases) {
    const BuildPtr expected = index < 0 ? BuildPtr() : list[index];
    EXPECT_EQ(expected, list.getBuild(name)) << name;
  }
  EXPECT_FALSE(BuildList().getBuild("debian.build.inf3"));

  // The release must give the same answer as the list. Pointer equality shows that it stores the
  // very objects it was handed and not copies of them.
  const ReleasePtr release = make_release(make_product("tarvo"), "R", "", "1.0");
  for (const BuildPtr& build : list) release->addBuild(build);
  EXPECT_EQ(list[2], release->getBuild("centos.build.inf3"));
}

// ------------------------------------------------------- Build choice

TEST(BuildChoice, SuitabilityByVendorVersionAndArchitecture) {
  struct Case {
    BuildFields build;
    Opsys os;
    bool expected;
  };
  // Takes the vendor first, in the order of the build fields beside it, and reorders for Opsys,
  // which wants the OS name first. The name defaults to Linux, so a FreeBSD row that leaves it out
  // describes a mismatched system and is expected to fail.
  const auto os = [](const std::string& vendor, const std::string& version, const std::string& arch,
                     const std::string& name = "Linux", const std::string& env = "") {
    return Opsys(name, vendor, version, arch, env);
  };
  // For dotted vendors 5 and 5.4 share the major version 5, but "5-4" has no dot and stays whole.
  // 6.0 against 60 guards against taking 6 as a mere text prefix. For Debian an empty version is a
  // prefix of all versions and fits, while Ubuntu has no prefix rule and refuses it. "5-a" and
  // "5-b" are not prefixes of each other but agree on the "5" before the dash. Among 32-bit
  // systems an i586 host takes an i486 build but not an i686 one, and an i486 host refuses i386.
  const std::vector<Case> cases = {
      // Vendor and OS name are exact.
      {{"CentOS", "Linux", "5", "i386", "", "", ""}, os("CentOS", "5", "i386"), true},
      {{"centos", "Linux", "5", "i386", "", "", ""}, os("CentOS", "5", "i386"), false},
      {{"CentOS", "linux", "5", "i386", "", "", ""}, os("CentOS", "5", "i386"), false},
      {{"FreeBSD", "FreeBSD", "8.2", "i386", "", "", ""}, os("FreeBSD", "8.2", "i386"), false},
      {{"FreeBSD", "FreeBSD", "8.2", "i386", "", "", ""},
       os("FreeBSD", "8.4", "i386", "FreeBSD"),
       true},
      // The dotted vendors compare the major version.
      {{"CentOS", "Linux", "5", "i386", "", "", ""}, os("CentOS", "5.4", "i386"), true},
      {{"CentOS", "Linux", "5.4", "i386", "", "", ""}, os("CentOS", "5", "i386"), true},
      {{"CentOS", "Linux", "5", "i386", "", "", ""}, os("CentOS", "6.1", "i386"), false},
      {{"CentOS", "Linux", "5", "i386", "", "", ""}, os("CentOS", "5-4", "i386"), false},
      {{"RedHat", "Linux", "5.1", "i386", "", "", ""}, os("RedHat", "5.9", "i386"), true},
      {{"CloudLinux", "Linux", "6.0", "x86_64", "", "", ""},
       os("CloudLinux", "6.5", "x86_64"),
       true},
      {{"CloudLinux", "Linux", "6.0", "x86_64", "", "", ""},
       os("CloudLinux", "60", "x86_64"),
       false},
      // Debian: a prefix either way, then the part before '-'.
      {{"Debian", "Linux", "4.0", "i386", "", "", ""}, os("Debian", "4.0r9", "i386"), true},
      {{"Debian", "Linux", "4.0r9", "i386", "", "", ""}, os("Debian", "4.0", "i386"), true},
      {{"Debian", "Linux", "", "i386", "", "", ""}, os("Debian", "12", "i386"), true},
      {{"Debian", "Linux", "12", "i386", "", "", ""}, os("Debian", "", "i386"), true},
      {{"Debian", "Linux", "4.0", "i386", "", "", ""}, os("Debian", "4.1", "i386"), false},
      {{"Debian", "Linux", "5-a", "i386", "", "", ""}, os("Debian", "5-b", "i386"), true},
      {{"Debian", "Linux", "5.0", "i386", "", "", ""}, os("Debian", "5.1", "i386"), false},
      // Other vendors: the part before the first '-'.
      {{"SuSE", "Linux", "10", "i386", "", "", ""}, os("SuSE", "10-1", "i386"), true},
      {{"SuSE", "Linux", "10", "i386", "", "", ""}, os("SuSE", "10.1", "i386"), false},
      {{"Ubuntu", "Linux", "", "i386", "", "", ""}, os("Ubuntu", "10", "i386"), false},
      // Microsoft: the same text only.
      {{"Microsoft", "Windows", "2008", "i386", "", "", ""},
       os("Microsoft", "2008", "i386", "Windows"),
       true},
      {{"Microsoft", "Windows", "2008", "i386", "", "", ""},
       os("Microsoft", "2008-R2", "i386", "Windows"),
       false},
      // Architectures.
      {{"CentOS", "Linux", "5", "i386", "", "", ""}, os("CentOS", "5", "i686"), true},
      {{"CentOS", "Linux", "5", "i586", "", "", ""}, os("CentOS", "5", "i686"), true},
      {{"CentOS", "Linux", "5", "i686", "", "", ""}, os("CentOS", "5", "i686"), true},
      {{"CentOS", "Linux", "5", "i486", "", "", ""}, os("CentOS", "5", "i586"), true},
      {{"CentOS", "Linux", "5", "i686", "", "", ""}, os("CentOS", "5", "i586"), false},
      {{"CentOS", "Linux", "5", "i386", "", "", ""}, os("CentOS", "5", "i486"), false},
      {{"CentOS", "Linux", "5", "i386", "", "", ""}, os("CentOS", "5", "x86_64"), false},
      {{"CentOS", "Linux", "5", "x86_64", "", "", ""}, os("CentOS", "5", "i686"), false},
      // The environment is no part of suitability.
      {{"Debian", "Linux", "12", "x86_64", "zb", "", ""}, os("Debian", "12", "x86_64"), true},
      {{"Debian", "Linux", "12", "x86_64", "", "", ""},
       os("Debian", "12", "x86_64", "Linux", "zb"),
       true},
  };
  for (const Case& c : cases) {
    // The build is made anew for the failure message, since the vendor, version and architecture
    // in the printed form are what identify a row.
    EXPECT_EQ(c.expected, make_build(c.build)->isSuitable(c.os))
        << printed(*make_build(c.build)) << " on " << c.os;
  }
}

TEST(BuildChoice, BestBuildPrefersALaterExactVersionAndEnvironment) {
  // The configs below are short labels that play no part in the choice. They let the expected
  // result name a build.
  const LogTail open_the_scratch_log;
  const BuildFields centos5{"CentOS", "Linux", "5", "i386", "", "c5", ""};
  const BuildFields centos54{"CentOS", "Linux", "5.4", "i386", "", "c54", ""};
  const BuildFields centos54b{"CentOS", "Linux", "5.4", "i386", "", "c54b", ""};
  // Has the exact version but the wrong architecture for the centos system. It shows that
  // suitability is decided first, and that an exact version cannot rescue an unsuitable build.
  const BuildFields centos54_64{"CentOS", "Linux", "5.4", "x86_64", "", "c54_64", ""};
  const BuildFields plain{"Debian", "Linux", "12", "x86_64", "", "plain", ""};
  const BuildFields zb{"Debian", "Linux", "12", "x86_64", "zb", "zb", ""};
  const Opsys centos("Linux", "CentOS", "5.4", "i386", "");
  const Opsys host("Linux", "Debian", "12", "x86_64", "");
  const Opsys container("Linux", "Debian", "12", "x86_64", "zb");

  struct Case {
    Opsys os;
    std::vector<BuildFields> builds;
    std::string expected;  // config of the chosen build, "" for none
  };
  // For CentOS 5.4 the exact 5.4 build beats the 5 build in either order, and of two exact ones
  // the later wins, so c54b replaces c54. With an equal version the environment decides, again in
  // either order: the container gets zb and the plain host gets plain. The host still accepts zb
  // when nothing else is offered, because the environment is a preference and not a condition. No
  // suitable build gives a null pointer, written here as "".
  const std::vector<Case> cases = {
      {centos, {centos5, centos54}, "c54"},
      {centos, {centos54, centos5}, "c54"},
      {centos, {centos5}, "c5"},
      {centos, {centos5, centos54, centos54b}, "c54b"},
      {centos, {centos54, centos54b}, "c54b"},
      {centos, {centos5, centos54_64}, "c5"},
      {centos, {centos54_64}, ""},
      {container, {plain, zb}, "zb"},
      {container, {zb, plain}, "zb"},
      {host, {plain, zb}, "plain"},
      {host, {zb, plain}, "plain"},
      {host, {zb}, "zb"},
      {host, {}, ""},
  };
  for (const Case& c : cases) {
    BuildList list;
    std::string order;
    for (const BuildFields& fields : c.builds) {
      list.push_back(make_build(fields));
      // Collects the configs in list order for the failure message, since the result depends on
      // that order.
      order += fields.config + " ";
    }
    const BuildPtr best = list.getBestBuild(c.os);
    EXPECT_EQ(c.expected, best ? best->config : "") << c.os << " over " << order;
  }
}

TEST(BuildChoice, BestBuildLogsTheSystemAndEachUnsuitableBuild) {
  const LogTail open_the_scratch_log;
  const FileThreshold debug(3);
  const Opsys container("Linux", "Debian", "12", "x86_64", "zb");
  BuildList list;
  // The three builds stand for the two ways out of the check: CentOS fails on the vendor, Debian
  // 11 on the version, and the one between them is suitable. The suitable build leaves no line of
  // its own, so the expected log has a header and two refusals.
  list.push_back(make_build({"CentOS", "Linux", "5", "i386", "", "c5.build.inf3", ""}));
  // Its printed form would end in "under zb". Leaving the config empty does not matter here,
  // because the pointer comparison below identifies the chosen build.
  list.push_back(make_build({"Debian", "Linux", "12", "x86_64", "zb", "", ""}));
  list.push_back(make_build({"Debian", "Linux", "11", "x86_64", "", "d11.build.inf3", ""}));

  const LogTail tail;
  EXPECT_EQ(list[1], list.getBestBuild(container));
  EXPECT_EQ(
      "DEBUG: BuildList::getBestBuild for 'Debian' 'Linux' '12' 'x86_64' under zb\n"
      "DEBUG: build for Linux CentOS 5 i386 (c5.build.inf3) is not compatible\n"
      "DEBUG: build for Linux Debian 11 x86_64 (d11.build.inf3) is not compatible\n",
      tail.text());

  // Made after the first call, so its text starts with the second one. An empty list still writes
  // the header, and without an environment the header ends after the architecture.
  const LogTail empty;
  EXPECT_FALSE(BuildList().getBestBuild(Opsys("Linux", "Debian", "12", "x86_64", "")));
  EXPECT_EQ("DEBUG: BuildList::getBestBuild for 'Debian' 'Linux' '12' 'x86_64'\n", empty.text());
}

TEST(BuildChoice, ReleaseSelectsItsBestBuildAndIsActiveOnlyWhenItIsNotDeprecated) {
  const LogTail open_the_scratch_log;
  const FileThreshold debug(3);
  const Opsys centos("Linux", "CentOS", "5.4", "i386", "");
  // Id and name differ so that the log shows which one is used: the selection line speaks of
  // TARVO_9_5_4, not of "Tarvo".
  const ReleasePtr release = make_release(make_product("tarvo"), "TARVO_9_5_4", "Tarvo", "9.5.4");

  {
    const LogTail tail;
    EXPECT_FALSE(release->selectBestBuild(centos));
    EXPECT_FALSE(release->hasActiveBuild(centos));
    // The search is for the joined spelling "SelectBestBuild", which occurs in the line that
    // announces a choice. The introductory "Select best build of" line is spelled apart and does
    // not match.
    EXPECT_EQ(std::string::npos, tail.text().find("SelectBestBuild")) << tail.text();
  }

  // The deprecated first build stays best: a later build of a version that
  // is not exact does not replace it.
  release->addBuild(make_build({"CentOS", "Linux", "5", "i386", "", "c5-old", "true"}));
  // Both builds say 5 and the system says 5.4: the same major version, so both are suitable, but
  // neither is exact. The first one therefore stays, even though it is deprecated and its
  // successor is not.
  release->addBuild(make_build({"CentOS", "Linux", "5", "i386", "", "c5-new", ""}));
  {
    const LogTail tail;
    // Deprecation does not influence the selection itself. It only matters to hasActiveBuild,
    // which is asked next.
    EXPECT_EQ(release->builds[0], release->selectBestBuild(centos));
    EXPECT_EQ(
        "Select best build of TARVO_9_5_4 for current OS\n"
        "DEBUG: BuildList::getBestBuild for 'CentOS' 'Linux' '5.4' 'i386'\n"
        "The SelectBestBuild function has selected the build c5-old for installation.\n",
        tail.text());
  }
  // The answer depends on the one best build. That a suitable build without the deprecated mark is
  // also in the release does not help.
  EXPECT_FALSE(release->hasActiveBuild(centos));

  // An exact later build that is not deprecated makes the release active.
  release->addBuild(make_build({"CentOS", "Linux", "5.4", "i386", "", "c54", "yes"}));
  // The new build matches 5.4 exactly and takes over as best. Its deprecated text "yes" is not
  // "true", so the flag stays off and the release counts as active.
  EXPECT_TRUE(release->hasActiveBuild(centos));

  // The choice line is a notice, the others are debug lines.
  {
    // The inner threshold of 2 lets the notice through and holds back the debug lines, so one line
    // remains of the three seen above.
    const FileThreshold notices(2);
    const LogTail tail;
    release->selectBestBuild(centos);
    EXPECT_EQ("The SelectBestBuild function has selected the build c54 for installation.\n",
              tail.text());
  }
}

// -------------------------------------------------------------- Addons

TEST(AddonCompatibility, RangeIsInclusiveAndEntriesAreTriedInOrder) {
  const LogTail open_the_scratch_log;
  const FileThreshold debug(3);
  const ProductPtr tarvo = make_product("tarvo");
  const ProductPtr other = make_product("pagecrafter");

  // The four addons share one id, so the log lines differ just by version and range. They cover
  // one range, two ranges with a gap between 8.6 and 9.0, a range for another product, and a range
  // whose ends are swapped.
  Addon single("backup", "Backup", "1.0", false);
  single.addCompatible("tarvo", "9.0", "9.5");
  Addon pair("backup", "Backup", "1.0", false);
  pair.addCompatible("tarvo", "8.0", "8.6");
  pair.addCompatible("tarvo", "9.0", "9.5");
  Addon foreign("backup", "Backup", "1.0", false);
  foreign.addCompatible("pagecrafter", "1.0", "99.0");
  // No version can lie between 9.5 and 9.0. The lower end is tested first: 9.0 is reported as too
  // low, while 9.5 passes that test and then fails the upper end as too high.
  Addon reversed("backup", "Backup", "1.0", false);
  reversed.addCompatible("tarvo", "9.5", "9.0");

  struct Case {
    const Addon* addon;
    ProductPtr product;
    std::string version;
    bool expected;
    std::string log;
  };
  const std::string low = "DEBUG: Addon::applicableTo: version too low for backup\n";
  const std::string high = "DEBUG: Addon::applicableTo: version too high for backup\n";
  // This line has no "DEBUG: " in front, unlike the verdict lines that follow it in the log, so
  // the prefix must not be added here for the sake of symmetry.
  const auto range = [](const std::string& version, const std::string& from,
                        const std::string& to) {
    return "Addon::applicableTo: release " + version + ", addon applicable from " + from + " to " +
           to + "\n";
  };
  const auto merge = [](const std::string& release) {
    return "DEBUG: Addon::applicableTo: merge addon backup because it fit for release " + release +
           "\n";
  };
  // Versions are compared by number and not as text, so 10.0 is above 9.5. Anything added to the
  // upper end also exceeds it, as 9.5.1 and 9.5-2 show. For the pair, 9.2 is too high for 8.0 to
  // 8.6 and then fits 9.0 to 9.5, while 8.8 falls in the gap and collects one "too high" and one
  // "too low". 8.1 fits the first range, so the second is not looked at. Entries for another
  // product are passed over without a log line.
  const std::vector<Case> cases = {
      {&single, tarvo, "9.0", true, range("9.0", "9.0", "9.5") + merge("Tarvo")},
      {&single, tarvo, "9.3", true, range("9.3", "9.0", "9.5") + merge("Tarvo")},
      {&single, tarvo, "9.5", true, range("9.5", "9.0", "9.5") + merge("Tarvo")},
      {&single, tarvo, "8.6", false, range("8.6", "9.0", "9.5") + low},
      {&single, tarvo, "10.0", false, range("10.0", "9.0", "9.5") + high},
      {&single, tarvo, "9.5.1", false, range("9.5.1", "9.0", "9.5") + high},
      {&single, tarvo, "9.5-2", false, range("9.5-2", "9.0", "9.5") + high},
      {&single, other, "9.3", false, ""},
      {&pair, tarvo, "9.2", true,
       range("9.2", "8.0", "8.6") + high + range("9.2", "9.0", "9.5") + merge("Tarvo")},
      {&pair, tarvo, "8.1", true, range("8.1", "8.0", "8.6") + merge("Tarvo")},
      {&pair, tarvo, "8.8", false,
       range("8.8", "8.0", "8.6") + high + range("8.8", "9.0", "9.5") + low},
      {&foreign, tarvo, "9.3", false, ""},
      {&reversed, tarvo, "9.0", false, range("9.0", "9.5", "9.0") + low},
      {&reversed, tarvo, "9.5", false, range("9.5", "9.5", "9.0") + high},
  };
  for (const Case& c : cases) {
    // The id carries the version but the name is the same in all rows, which is why the merge line
    // is expected to say "Tarvo" throughout.
    const ReleasePtr release = make_release(c.product, "R_" + c.version, "Tarvo", c.version);
    const LogTail tail;
    EXPECT_EQ(c.expected, c.addon->applicableTo(*release)) << c.version;
    EXPECT_EQ(c.log, tail.text()) << c.version;
  }

  // A release without a name is named by its id.
  const ReleasePtr unnamed = make_release(tarvo, "TARVO_9_3_0", "", "9.3");
  const LogTail tail;
  EXPECT_TRUE(single.applicableTo(*unnamed));
  EXPECT_NE(std::string::npos, tail.text().find(merge("TARVO_9_3_0"))) << tail.text();
}

TEST(AddonCompatibility, AddonWithoutEntriesIsABrokenCatalogue) {
  // addCompatible is not called, so there is no range to test. Asking such an addon about a
  // release is treated as an error rather than answered with false.
  const Addon addon("backup", "Backup", "1.0", true);
  EXPECT_FALSE(addon.hasCompatibilityInfo());
  const ReleasePtr release = make_release(make_product("tarvo"), "R", "", "9.0");
  // thrown_error hands back the caught error, or something that tests false when nothing was
  // thrown. The ASSERT has to come before the dereferences that follow.
  const auto e = core_test::thrown_error([&] { addon.applicableTo(*release); });
  ASSERT_TRUE(e);
  EXPECT_EQ(std::vector<int>({3, 1, 1, 3}), core_test::codes(*e));
  // The message is compared whole, including the number at its end, so the expected text must
  // change together with the message in the addon code.
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 Addon, line 56.\n", e->getText());
}

TEST(AddonCompatibility, AddCompatibleKeepsEntriesInOrderAndWrapsVersionErrors) {
  const LogTail open_the_scratch_log;
  // Captures what the version parser says about an empty text. The rows below compare against this
  // sample, which keeps the parser's wording out of this test.
  const auto version_error = core_test::thrown_error([] { Version(""); });
  ASSERT_TRUE(version_error);

  Addon addon("backup", "Backup", "1.0", false);
  // One upper end has a "-1" suffix and the next lower end a "1:" prefix, to show that stored
  // versions keep both parts and can give back the full text.
  addon.addCompatible("tarvo", "9.0", "9.9-1");
  addon.addCompatible("pagecrafter", "1:10.0", "10.1");
  ASSERT_EQ(2u, addon.compatible.size());
  EXPECT_EQ("tarvo", addon.compatible[0].product_id);
  EXPECT_EQ("9.9-1", addon.compatible[0].to.getFullVersion());
  EXPECT_EQ("pagecrafter", addon.compatible[1].product_id);
  EXPECT_EQ("1:10.0", addon.compatible[1].from.getFullVersion());
  EXPECT_TRUE(addon.hasCompatibilityInfo());

  struct Case {
    std::string from;
    std::string to;
  };
  // A bad lower end, a bad upper end and both bad at once lead to the same report. "-1" is not
  // empty, but nothing stands before its dash, and it is refused with the same message and codes
  // as the empty text.
  for (const Case& c : std::vector<Case>{{"9.0", ""}, {"", "9.5"}, {"", ""}, {"9.0", "-1"}}) {
    const auto e = core_test::thrown_error([&] { addon.addCompatible("tarvo", c.from, c.to); });
    ASSERT_TRUE(e) << c.from << ".." << c.to;
    // The parser's message stays in front and the addon's own is appended behind it, so the last
    // one tells which entry was wrong and the first one why. The codes remain those of the parser.
    ASSERT_EQ(2u, e->getMessages().size());
    EXPECT_EQ("Wrong addon's compat info: tarvo  from " + c.from + " to " + c.to,
              e->getMessages().back());
    EXPECT_EQ(version_error->getMessages().back(), e->getMessages().front());
    EXPECT_EQ(core_test::codes(*version_error), core_test::codes(*e));
    // The two good entries from above are all that is left: a failed call adds nothing, even when
    // its lower end was valid, as in "9.0" with an empty upper end.
    EXPECT_EQ(2u, addon.compatible.size());
  }
}

TEST(AddonRecord, PrintsItsId) {
  const LogTail open_the_scratch_log;
  // The name "Backup tool" differs from the id in more than case, so printing the wrong one cannot
  // go unnoticed.
  const Addon addon("backup", "Backup tool", "1.0", false);
  std::ostringstream out;
  out << addon;
  EXPECT_EQ("backup", out.str());
  const LogTail tail;
  LogStream(1) << addon << std::endl;
  EXPECT_EQ("backup\n", tail.text());
}

// ------------------------------------------------------------ Products

// Installed versions by package name; records the names asked.
class FakeSystemPackages : public Product::GetSystemPackage {
 public:
  explicit FakeSystemPackages(std::map<std::string, std::string> installed)
      : installed_(std::move(installed)) {}

  // Const in the interface it overrides, so the record of questions has to be mutable. An unknown
  // package gives an empty string, which the detection reads as not installed.
  std::string operator()(const std::string& packageName) const override {
    asked.push_back(packageName);
    const auto it = installed_.find(packageName);
    return it == installed_.end() ? std::string() : it->second;
  }

  // Names in the order they were asked. The order and the length both matter to the test, since
  // they reveal where the search stopped.
  mutable std::vector<std::string> asked;

 private:
  std::map<std::string, std::string> installed_;
};

// The groups are searched one after another and the packages within a group in turn, ending at the
// first that has a version. Position decides and not the height of the version: with core 9.5 and
// base 9.7 installed the answer is 9.5 and base is not even asked. When nothing is installed, all
// four names are asked and the result is empty.
TEST(ProductRecord, InstalledVersionIsTheFirstInstalledKeyPackage) {
  const Product::KeyPackageGroup first = {"core", "base"};
  const Product::KeyPackageGroup second = {"legacy", "extra"};
  struct Case {
    std::map<std::string, std::string> installed;
    std::string expected;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {{}, "", {"core", "base", "legacy", "extra"}},
      {{{"core", "9.5"}, {"base", "9.7"}}, "9.5", {"core"}},
      {{{"base", "9.3"}, {"legacy", "12.0"}}, "9.3", {"core", "base"}},
      {{{"extra", "1:8.0"}}, "1:8.0", {"core", "base", "legacy", "extra"}},
      {{{"legacy", "8.6"}, {"extra", "9.9"}}, "8.6", {"core", "base", "legacy"}},
  };
  const ProductPtr product = make_product("tarvo", {first, second});
  for (const Case& c : cases) {
    // A new lookup for each row, because the asked names pile up in the object.
    const FakeSystemPackages lookup(c.installed);
    EXPECT_EQ(c.expected, product->detectInstalledVersion(lookup));
    EXPECT_EQ(c.asked, lookup.asked);
  }
}

// ------------------------------------------------------- Release state

// A release of "tarvo" whose state the state computation would have set.
ReleasePtr computed_release(const std::string& version, Release::Actuality actuality,
                            Release::UpdateMode mode, const std::string& installed) {
  // The three state fields are written directly after construction. A new release is unchecked and
  // its operations would throw, so this stands in for the state computation and lets a test
  // combine values freely.
  const ReleasePtr release = make_release(make_product("tarvo"), "TARVO", "Tarvo", version);
  release->actuality = actuality;
  release->update_mode = mode;
  release->installed_version = installed;
  return release;
}

TEST(ReleaseState, OperationsBeforeTheStateComputationAreInternalErrors) {
  // Run once with a name and once without, because the error text uses the name as it is and does
  // not fall back to the id.
  for (const std::string name : {"Tarvo 9.5.4", ""}) {
    const ReleasePtr release = make_release(make_product("tarvo"), "TARVO_9_5_4", name, "9.5.4");
    // Equal to the release's own version, so it would count as installed. The errors must
    // therefore come from the unchecked state and not from a missing installation.
    release->installed_version = "9.5.4";
    // The lambdas refer to the release of this pass of the loop and are run before it ends. The
    // names beside them serve the failure messages.
    const std::vector<std::pair<std::string, std::function<void()> > > operations = {
        {"isActual", [&] { release->isActual(); }},
        {"isInstalled", [&] { release->isInstalled(); }},
        {"markMicroUpdatesAvailable", [&] { release->markMicroUpdatesAvailable(); }},
        {"markComponentUpdatesAvailable", [&] { release->markComponentUpdatesAvailable(); }},
        {"addNotInstalledComponent", [&] { release->addNotInstalledComponent("web"); }},
    };
    for (const auto& [what, operation] : operations) {
      const auto e = core_test::thrown_error(operation);
      ASSERT_TRUE(e) << what;
      EXPECT_EQ(std::vector<int>({3, 1, 1, 3}), core_test::codes(*e)) << what;
      // With an empty name two blanks stand side by side after "release". The id does not appear.
      EXPECT_EQ("release " + name + " installation state not checked yet\n", e->getText()) << what;
    }
    // The check comes before any change, so the refused calls have left both flags and the
    // component list untouched.
    EXPECT_FALSE(release->micro_updates_available || release->component_upgrades_available);
    EXPECT_TRUE(release->not_installed_components.empty());
  }
}

TEST(ReleaseState, InstalledActualAndPendingMarks) {
  struct Case {
    std::string version;
    Release::Actuality actuality;
    Release::UpdateMode mode;
    std::string installed;
    bool is_installed;
    bool is_actual;
    bool marks_set;  // the pending flags are set by the marks
  };
  // Installed means that the installed text equals the full version: "1:9.5.4" does not match
  // "9.5.4", and "9.5.4-2" does not match "9.5.4". Actual follows the actuality alone and is
  // independent of what is installed. A mark sets its flag when the release is installed and the
  // mode is MODE_UP2DATE, even if the release is not actual, as the fourth row shows.
  const std::vector<Case> cases = {
      {"9.5.4", Release::ACTUAL, Release::MODE_UP2DATE, "9.5.4", true, true, true},
      {"9.5.4", Release::ACTUAL, Release::MODE_UPDATE, "9.5.4", true, true, false},
      {"9.5.4", Release::NOT_ACTUAL, Release::MODE_NOT_CALCULATED, "9.5.4", true, false, false},
      {"9.5.4", Release::NOT_ACTUAL, Release::MODE_UP2DATE, "9.5.4", true, false, true},
      {"9.5.4", Release::ACTUAL, Release::MODE_INSTALL, "", false, true, false},
      {"9.5.4", Release::ACTUAL, Release::MODE_UP2DATE, "9.5.3", false, true, false},
      {"9.5.4", Release::ACTUAL, Release::MODE_UP2DATE, "1:9.5.4", false, true, false},
      {"1:9.5.4", Release::ACTUAL, Release::MODE_UP2DATE, "1:9.5.4", true, true, true},
      {"9.5.4-2", Release::ACTUAL, Release::MODE_UP2DATE, "9.5.4", false, true, false},
      {"9.5.4", Release::NOT_ACTUAL, Release::MODE_UP2DATE, "9.3", false, false, false},
  };
  for (const Case& c : cases) {
    const std::string row = c.version + " installed '" + c.installed + "'";
    // The micro and the component mark each get a release of their own, so that one flag can be
    // seen to stay clear while the other is set.
    const ReleasePtr micro = computed_release(c.version, c.actuality, c.mode, c.installed);
    EXPECT_EQ(c.is_installed, micro->isInstalled()) << row;
    EXPECT_EQ(c.is_actual, micro->isActual()) << row;

    // The return value reports whether the release is installed, not whether the flag was set. In
    // the second row, with MODE_UPDATE, the call returns true and the flag stays clear.
    EXPECT_EQ(c.is_installed, micro->markMicroUpdatesAvailable()) << row;
    EXPECT_EQ(c.marks_set, micro->micro_updates_available) << row;
    EXPECT_FALSE(micro->component_upgrades_available) << row;
    EXPECT_EQ(c.marks_set ? 1 : 0, micro->pendingUpdates()) << row;

    const ReleasePtr component = computed_release(c.version, c.actuality, c.mode, c.installed);
    EXPECT_EQ(c.is_installed, component->markComponentUpdatesAvailable()) << row;
    EXPECT_EQ(c.marks_set, component->component_upgrades_available) << row;
    EXPECT_FALSE(component->micro_updates_available) << row;
    EXPECT_EQ(c.marks_set ? 2 : 0, component->pendingUpdates()) << row;

    // The component list depends on the installation only. In the MODE_UPDATE row the names are
    // recorded although the marks had no effect, and they keep the order of the calls.
    micro->addNotInstalledComponent("web");
    micro->addNotInstalledComponent("mail");
    EXPECT_EQ(
        c.is_installed ? std::vector<std::string>({"web", "mail"}) : std::vector<std::string>(),
        micro->not_installed_components)
        << row;
  }

  // Both flags: component upgrades win; a mark never clears a flag.
  const ReleasePtr both =
      computed_release("9.5.4", Release::ACTUAL, Release::MODE_UP2DATE, "9.5.4");
  // The component mark comes first, so a later micro mark that overwrote it would bring
  // pendingUpdates() down from 2 to 1.
  both->markComponentUpdatesAvailable();
  both->markMicroUpdatesAvailable();
  EXPECT_EQ(2, both->pendingUpdates());
  // With this mode a mark has no effect on a release with clear flags. Calling it again now shows
  // that it leaves flags set earlier alone.
  both->update_mode = Release::MODE_UPDATE;
  both->markMicroUpdatesAvailable();
  EXPECT_TRUE(both->micro_updates_available && both->component_upgrades_available);
}

TEST(ReleaseState, IncompatibilityIsOneWay) {
  const ProductPtr tarvo = make_product("tarvo");
  const ProductPtr pagecrafter = make_product("pagecrafter");
  const ProductPtr other = make_product("other");
  // The list holds product ids, and two of them, so that a match in the second place is tested as
  // well. The other two products list nothing, which makes the reverse questions false.
  tarvo->incompatible_with = {"other", "pagecrafter"};
  const ReleasePtr t = make_release(tarvo, "T", "", "1.0");
  const ReleasePtr p = make_release(pagecrafter, "P", "", "1.0");
  const ReleasePtr o = make_release(other, "O", "", "1.0");
  EXPECT_TRUE(t->isIncompatibleWith(*p));
  EXPECT_TRUE(t->isIncompatibleWith(*o));
  EXPECT_FALSE(p->isIncompatibleWith(*t));
  EXPECT_FALSE(o->isIncompatibleWith(*t));
  EXPECT_FALSE(t->isIncompatibleWith(*t));
}

TEST(ReleaseRecord, ConstructionParsesBothVersionsAndStartsUnchecked) {
  const ProductPtr product = make_product("tarvo");
  // The version has a prefix and a suffix, 2: and -7, and both must survive in the full text. The
  // missing name makes displayName() return the id.
  const ReleasePtr release = make_release(product, "TARVO_9_5_4", "", "2:9.5.4-7", "8.6.0");
  EXPECT_EQ(product, release->prod());
  EXPECT_EQ("TARVO_9_5_4", release->displayName());
  EXPECT_EQ("2:9.5.4-7", release->version.getFullVersion());
  EXPECT_EQ("8.6.0", release->upgrade_allowed_from.getFullVersion());
  // NOT_CHECKED is the state in which the operations tested above refuse to run, so a release
  // cannot be used for them straight after construction.
  EXPECT_EQ(Release::NOT_CHECKED, release->actuality);
  EXPECT_EQ(Release::MODE_NOT_CALCULATED, release->update_mode);
  EXPECT_FALSE(release->selected);
  EXPECT_EQ(0, release->pendingUpdates());

  const auto version_error = core_test::thrown_error([] { Version(""); });
  ASSERT_TRUE(version_error);
  for (const auto& [version, allowed] :
       std::vector<std::pair<std::string, std::string> >{{"", "8.6"}, {"9.5", ""}}) {
    // The init captures give the pair's parts ordinary names, since C++17 does not let a lambda
    // capture structured bindings directly.
    const auto e = core_test::thrown_error(
        [&, &v = version, &a = allowed] { make_release(product, "R", "", v, a); });
    ASSERT_TRUE(e) << version << "/" << allowed;
    // The parser's error arrives unchanged for either version text. Addon::addCompatible differs
    // here, as it appends a message of its own.
    EXPECT_EQ(version_error->getText(), e->getText());
  }
}

}  // namespace

namespace {

// The [LOCALE] mark in the stored address is replaced by the current locale with its underscore
// turned into a hyphen, so de_DE gives de-DE.
TEST(ReleaseDetails, TheDetailsAddressSpeaksTheCurrentLanguage) {
  struct Case {
    const char* locale;
    const char* url;
  };
  const Case cases[] = {
      {"en_US", "http://www.holvantis.example/en-US/tarvo/"},
      {"de_DE", "http://www.holvantis.example/de-DE/tarvo/"},
  };
  ReleasePtr release = make_release(make_product("tarvo"), "TARVO_9_3_0", "Tarvo 9.3", "9.3.0");
  release->details_url = "http://www.holvantis.example/[LOCALE]/tarvo/";
  for (const Case& c : cases) {
    // The locale is shared by the whole process, so it is set again for each row and put to en_US
    // after the loop, which keeps de_DE from leaking into later tests.
    Messages::setLocale(c.locale);
    EXPECT_EQ(c.url, release->getLocalizedDetailsUrl()) << c.locale;
  }
  Messages::setLocale("en_US");
  // The replacement works on a copy. Had the stored address been changed by the first row, the
  // second would have found no mark left to replace.
  EXPECT_EQ("http://www.holvantis.example/[LOCALE]/tarvo/", release->details_url);
}

}  // namespace
