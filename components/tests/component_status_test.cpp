// The installation check of a component against a tiny repository: the
// outcome per key-package set and per build package, the versions and build
// times it records, and what it tells the component's release.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/tests/component_fixture.h"
#include "core/tests/test_support.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/system_specific_configurator.h"

namespace {

using component_test::Tree;
using component_test::buildOf;

// One table row for a package. The strings are literals, so rows can be copied freely and own
// nothing.
struct Pkg {
  const char* name;
  const char* version;
  std::uint64_t buildTime;
};

// Packages outlive the repository, which does not own them.
struct System {
  // Declared before the repository because members are destroyed in reverse order: the repository
  // goes first, while the packages it points to still exist.
  std::vector<std::unique_ptr<Package>> owned;
  Repository repository;

  // Builds a package of the given type and keeps ownership. The returned pointer stays valid as
  // the vector grows, because only the unique_ptr moves and not the package. The package is not
  // added to the repository, so a test can also use it for a component alone.
  Package* make(const Pkg& p, char type) {
    owned.emplace_back(new Package(p.name, p.version));
    owned.back()->setType(type);
    owned.back()->setBuildTime(p.buildTime);
    return owned.back().get();
  }
  // Adds the packages with type 's', which the checks count as present on the system. Returning
  // *this allows calls to be chained.
  System& installed(std::initializer_list<Pkg> list) {
    for (const Pkg& p : list) repository.addPackage(make(p, 's'), nullptr);
    return *this;
  }
  // Adds the packages with type 'b', which makes them obtainable without being installed.
  System& offered(std::initializer_list<Pkg> list) {
    for (const Pkg& p : list) repository.addPackage(make(p, 'b'), nullptr);
    return *this;
  }
};

TEST(ComponentStatus, OutcomeTable) {
  struct Case {
    const char* what;
    // Each set holds two lists: packages that must be present and packages that must be absent.
    // The sets are alternatives, so a later one can succeed after an earlier one has failed.
    std::vector<KeyPackageSet> sets;
    std::vector<Pkg> build;        // the component's build packages
    std::vector<Pkg> installed;    // system packages
    std::vector<Pkg> repository;   // other packages of the repository
    // 1 means not installed but obtainable, 2 installed but outdated or incomplete, 3 up to date,
    // and 4 neither installed nor obtainable.
    unsigned status;
    int installedTime;
    int availableTime;
    const char* installedVersion;
    const char* availableVersion;
  };
  // The times are the latest found on each side: system builds 50 and 60 give 60, build packages
  // 100 and 200 give 200. In the row with the older package, b is 1.0-1 on the system against
  // 1.0-2 in the build, so the status is 2 and 1.0-2 is the available version. In the row with two
  // sets, the installed "old" rules out the first set, and the second, which asks only for k,
  // gives status 3.
  const Case cases[] = {
      {"nothing to judge by", {}, {}, {}, {}, 3, 0, 0, "", ""},
      {"build packages installed at their versions", {},
       {{"a", "1.0-1", 100}, {"b", "1.0-1", 200}}, {{"a", "1.0-1", 50}, {"b", "1.0-1", 60}}, {},
       3, 60, 200, "1.0-1", "1.0-1"},
      {"one build package older on the system", {},
       {{"a", "1.0-1", 100}, {"b", "1.0-2", 200}}, {{"a", "1.0-1", 50}, {"b", "1.0-1", 60}}, {},
       2, 60, 200, "1.0-1", "1.0-2"},
      {"no build package installed", {}, {{"a", "1.0-1", 100}, {"b", "1.0-1", 200}}, {}, {}, 1, 0,
       200, "", "1.0-1"},
      {"an installed absent package fails the first set only",
       {{{"k"}, {"old"}}, {{"k"}, {}}}, {}, {{"old", "1", 7}, {"k", "2.0", 30}}, {}, 3, 30, 30,
       "2.0", "2.0"},
      {"the first set installed at its latest ends the key package check",
       {{{"k"}, {}}, {{"zf-later"}, {}}}, {}, {{"k", "2.0", 30}}, {}, 3, 30, 30, "2.0", "2.0"},
      {"key set current, a build package missing", {{{"k"}, {}}}, {{"zf-x", "1.0-1", 90}},
       {{"k", "1.0", 10}}, {}, 2, 10, 90, "1.0", "1.0-1"},
      {"key package older than the build's", {{{"k"}, {}}}, {{"k", "2.0", 80}},
       {{"k", "1.0", 10}}, {}, 2, 10, 80, "1.0", "2.0"},
      {"key package only in the repository", {{{"k"}, {}}}, {}, {}, {{"k", "3.0", 40}}, 1, 0, 40,
       "", "3.0"},
      {"absent package installed, present one obtainable", {{{"k"}, {"old"}}},
       {{"k", "1.0", 20}}, {{"old", "1", 5}}, {}, 1, 0, 20, "", "1.0"},
      {"a key package named with a category", {{{"www/apache"}, {}}}, {{"apache", "2.2", 60}},
       {{"apache", "2.2", 60}}, {}, 3, 60, 60, "2.2", "2.2"},
      {"nothing installed or available", {{{"zf-nowhere"}, {}}}, {}, {}, {}, 4, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    System system;
    // installed() and offered() take initializer lists, so vector rows are passed in one at a
    // time.
    for (const Pkg& p : c.installed) system.installed({p});
    for (const Pkg& p : c.repository) system.offered({p});
    RkComponent* component = t.make("x", 0);
    component->keyPackageSets = c.sets;
    for (const Pkg& p : c.build) {
      // A build package is listed by the component and offered by the repository as the same
      // object, which System goes on owning.
      component->packages.push_back(system.make(p, 'b'));
      system.repository.addPackage(component->packages.back(), nullptr);
    }
    core_test::LogTail log;
    // The null second argument means that no system package tool is available, so only the
    // component's packages and the repository can answer.
    component->checkInstalled(&system.repository, nullptr);
    EXPECT_EQ(c.status, component->status);
    EXPECT_EQ(c.installedTime, component->installedTime);
    EXPECT_EQ(c.availableTime, component->availableTime);
    EXPECT_EQ(c.installedVersion, component->installedVersion);
    EXPECT_EQ(c.availableVersion, component->availableVersion);
    // The summary line must carry the same times as the fields, followed directly by a newline.
    EXPECT_NE(std::string::npos,
              log.text().find("Component A/x: mode " + component->getStatusWord() +
                              ",  installed=" + std::to_string(c.installedTime) +
                              ",  available=" + std::to_string(c.availableTime) + "\n"))
        << log.text();
  }
}

TEST(ComponentStatus, AnUnavailableComponentIsNotCheckedAgain) {
  Tree t;
  System system;
  RkComponent* component = t.make("broken", 0);
  component->keyPackageSets = {{{"zf-nowhere"}, {}}};
  component->checkInstalled(&system.repository, nullptr);
  ASSERT_EQ(4u, component->status);
  // The key package is now on the system, so a real second check would find it. Status 4 must hold
  // all the same.
  system.installed({{"zf-nowhere", "1.0", 1}});
  core_test::LogTail log;
  component->checkInstalled(&system.repository, nullptr);
  EXPECT_EQ(4u, component->status);
  // The whole log text is compared, not searched: after the opening line the second check must
  // return without logging a result.
  EXPECT_EQ("Check installation state for component A/broken:\n", log.text());
}

TEST(ComponentStatus, VersionsAreThoseOfTheLatestCheck) {
  Tree t;
  RkComponent* component = t.make("x", 0);
  component->keyPackageSets = {{{"k"}, {}}};
  System before;
  before.installed({{"k", "1.0", 10}});
  component->checkInstalled(&before.repository, nullptr);
  EXPECT_EQ("1.0", component->getInstalledVersion());
  // The second repository offers k 2.0 and has nothing installed. The installed version "1.0" from
  // the first check has to be cleared, not just left in place when no installed package is found.
  System after;
  after.offered({{"k", "2.0", 20}});
  component->checkInstalled(&after.repository, nullptr);
  EXPECT_EQ(1, component->getStatus());
  EXPECT_EQ("", component->getInstalledVersion());
  EXPECT_EQ("2.0", component->getAvailableVersion());
}

TEST(ComponentStatus, TheInstalledReleaseLearnsOfMissingAndUpgradableComponents) {
  Tree t;
  // lock() returns a temporary shared pointer, so this reference relies on the release having
  // another owner for the whole test.
  Release& release = *t.a->release.lock();
  // These three fields describe a release that is installed and up to date, the state in which the
  // component checks are expected to report back to it.
  release.actuality = Release::ACTUAL;
  release.installed_version = "1.0";
  release.update_mode = Release::MODE_UP2DATE;
  System system;
  system.installed({{"old", "1.0", 1}});
  RkComponent* missing = t.make("missing", 0);
  // "new" is not on the system, so this component gets status 1 and its name goes on the release's
  // list. "old" is there as 1.0 against a build of 2.0, which gives status 2 and sets the upgrade
  // flag without adding a name.
  missing->packages.push_back(system.make({"new", "1.0", 2}, 'b'));
  RkComponent* upgradable = t.make("upgradable", 0);
  upgradable->packages.push_back(system.make({"old", "2.0", 3}, 'b'));
  missing->checkInstalled(&system.repository, nullptr);
  upgradable->checkInstalled(&system.repository, nullptr);
  EXPECT_EQ(1, missing->getStatus());
  EXPECT_EQ(2, upgradable->getStatus());
  EXPECT_EQ((std::vector<std::string>{"missing"}), release.not_installed_components);
  EXPECT_TRUE(release.component_upgrades_available);
}

TEST(ComponentStatus, AvailablePackageSearchOrder) {
  Tree t;
  System system;
  system.offered({{"k", "3.0", 1}});
  // Made but not added to the repository, so at first only version 3.0 can be found.
  Package* own = system.make({"k", "1.0", 1}, 'b');
  RkComponent* component = t.make("x", 1);
  EXPECT_EQ(nullptr, component->findAvailablePackage("nothing", &system.repository, nullptr));
  // The category before the slash does not hinder the match with the package named "k".
  EXPECT_EQ("3.0", component->findAvailablePackage("cat/k", &system.repository, nullptr)
                       ->getVersion()
                       .getFullVersion())
      << "the repository's newest";
  // Once the component has its own k, that one is returned although 1.0 is older than the
  // repository's 3.0: the place searched first counts for more than the version.
  component->packages.push_back(own);
  EXPECT_EQ(own, component->findAvailablePackage("cat/k", &system.repository, nullptr))
      << "the component's own package first";
}

// A system package tool that knows a fixed set of packages and records the
// names it is asked for. Unless configured first it answers with the
// "err_sysconf_init" error, as every configurator does.
class ToolDouble : public SystemSpecificConfigurator {
 public:
  // configure() runs inside this constructor, so any virtual hook it calls resolves to the empty
  // overrides of this class. Without it the double stays unconfigured and lookups fail with the
  // error.
  explicit ToolDouble(bool configured) {
    if (configured) configure();
  }
  void doReconfigure() override {}
  InstallerPtr createInstaller(ComponentManager*) override { return {nullptr, nullptr}; }

  std::vector<std::unique_ptr<Package>> known;
  // Names in the order they were asked for, including those the tool does not know.
  std::vector<std::string> asked;

 protected:
  // Records the request before searching, so a miss shows up in asked too. The comparison uses the
  // full name: a package known as "www/apache" does not answer to "apache". An unknown name gives
  // null.
  Package* findPackage(const std::string& name) override {
    asked.push_back(name);
    for (const std::unique_ptr<Package>& p : known) {
      if (name != p->getName()) continue;
      // The configurator keeps what the tool answers: hand it a copy.
      auto* answer = new Package(p->getName(), p->getVersion().getFullVersion());
      // The build time has to be copied separately, since the constructor takes only name and
      // version. The component check reports it as the available time.
      answer->setBuildTime(p->getBuildTime());
      return answer;
    }
    return nullptr;
  }
  void doConfigureSystem() override {}
  void doRestoreSystem() override {}
};

// The key package lookup through the system's package tool: asked only for
// what neither the component's packages nor the repository supply, with the
// full name, and never for a FreeBSD package named without a category.
TEST(ComponentStatus, SystemPackageToolTable) {
  // kNone passes a null tool. kKnowsNothing is configured but has an empty package list.
  // kUnconfigured does hold the package, so its failure can come only from the missing
  // configuration.
  enum Tool { kNone, kKnows, kKnowsNothing, kUnconfigured };
  struct Case {
    const char* what;
    const char* vendor;
    std::vector<KeyPackageSet> sets;
    std::vector<Pkg> build;
    std::vector<Pkg> installed;
    std::vector<Pkg> repository;
    Tool tool;
    const char* toolPackage;  // the one package the tool knows (name, version 4.0, time 70)
    unsigned status;          // 0: the check fails with "err_sysconf_init"
    // The exact list of names the tool must receive. An empty list is a check in itself: the
    // answer had to be reached without the tool.
    std::vector<std::string> asked;
  };
  // The FreeBSD rows turn on the category. "www/apache" goes to the tool in full when nothing else
  // supplies it, but a build package named plain "apache" satisfies it first. "apache" without a
  // category is not passed to the tool: it gives status 3 if installed and 1 if not, although no
  // available package was found. With no tool that shortcut does not apply, and the repository's
  // apache 2.2 gives status 1.
  const Case cases[] = {
      {"known only to the tool", "Debian", {{{"k"}, {}}}, {}, {}, {}, kKnows, "k", 1, {"k"}},
      {"the same without a tool", "Debian", {{{"k"}, {}}}, {}, {}, {}, kNone, "k", 4, {}},
      {"the tool knows nothing", "Debian", {{{"k"}, {}}}, {}, {}, {}, kKnowsNothing, "", 4, {"k"}},
      {"installed: the repository answers with the installed package", "Debian", {{{"k"}, {}}},
       {}, {{"k", "1.0", 10}}, {}, kKnows, "k", 3, {}},
      {"the tool is not asked for what the repository has", "Debian", {{{"k"}, {}}}, {}, {},
       {{"k", "1.0", 5}}, kKnows, "k", 1, {}},
      {"the tool is not asked for the component's own package", "Debian", {{{"k"}, {}}},
       {{"k", "1.0", 5}}, {}, {}, kKnows, "k", 1, {}},
      {"a port is asked for by category and name", "FreeBSD", {{{"www/apache"}, {}}}, {}, {}, {},
       kKnows, "www/apache", 1, {"www/apache"}},
      {"a port found by its name in the build", "FreeBSD", {{{"www/apache"}, {}}},
       {{"apache", "2.2", 60}}, {{"apache", "2.2", 60}}, {}, kKnows, "www/apache", 3, {}},
      {"FreeBSD without a category: installed counts as current", "FreeBSD", {{{"apache"}, {}}},
       {}, {{"apache", "2.2", 60}}, {}, kKnows, "apache", 3, {}},
      {"FreeBSD without a category and not installed", "FreeBSD", {{{"apache"}, {}}}, {}, {}, {},
       kKnows, "apache", 1, {}},
      {"FreeBSD without a category, no tool: looked up as usual", "FreeBSD", {{{"apache"}, {}}},
       {}, {}, {{"apache", "2.2", 60}}, kNone, "", 1, {}},
      {"an unconfigured tool fails the check", "Debian", {{{"k"}, {}}}, {}, {}, {}, kUnconfigured,
       "k", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    // The vendor is set on the product before the check, because the choice between the port rules
    // and the usual lookup depends on it.
    t.a->os_vendor = c.vendor;
    System system;
    for (const Pkg& p : c.installed) system.installed({p});
    for (const Pkg& p : c.repository) system.offered({p});
    RkComponent* component = t.make("x", 0);
    component->keyPackageSets = c.sets;
    for (const Pkg& p : c.build) {
      component->packages.push_back(system.make(p, 'b'));
      system.repository.addPackage(component->packages.back(), nullptr);
    }
    std::unique_ptr<ToolDouble> tool;
    if (c.tool != kNone) {
      tool.reset(new ToolDouble(c.tool != kUnconfigured));
      if (c.tool != kKnowsNothing) {
        tool->known.emplace_back(new Package(c.toolPackage, "4.0"));
        tool->known.back()->setBuildTime(70);
      }
    }
    // Catching the error here lets one loop serve both kinds of row: those with status 0 must have
    // failed, and the others must not have.
    const std::optional<error> failure = core_test::thrown_error(
        [&] { component->checkInstalled(&system.repository, tool.get()); });
    if (c.status == 0) {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(core_test::catalogue("err_sysconf_init") + "\n", failure->getText());
      // The component was made with status 0, so this shows that the error left the check before
      // any result was stored.
      EXPECT_EQ(0u, component->status) << "a failed check sets no status";
      continue;
    }
    ASSERT_FALSE(failure.has_value()) << failure->getText();
    EXPECT_EQ(c.status, component->status);
    // Without a tool there is no record to read, so such a row has to expect an empty list.
    EXPECT_EQ(c.asked, tool ? tool->asked : std::vector<std::string>{});
  }
}

// The package exists only in the tool, so the available side must be filled from its answer,
// version 4.0 and time 70. The installed side stays empty with time 0, which makes the status 1.
TEST(ComponentStatus, APackageOfTheToolGivesTheAvailableVersionAndTime) {
  Tree t;
  System system;
  RkComponent* component = t.make("x", 0);
  component->keyPackageSets = {{{"k"}, {}}};
  ToolDouble tool(true);
  tool.known.emplace_back(new Package("k", "4.0"));
  tool.known.back()->setBuildTime(70);
  component->checkInstalled(&system.repository, &tool);
  EXPECT_EQ(1, component->getStatus());
  EXPECT_EQ("", component->getInstalledVersion());
  EXPECT_EQ("4.0", component->getAvailableVersion());
  EXPECT_EQ(0, component->installedTime);
  EXPECT_EQ(70, component->availableTime);
}

}  // namespace
