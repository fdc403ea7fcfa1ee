/*
 * Runs InstallRPM::resolveAll over a small package universe and checks the packages it lists, the
 * space it asks for, the types it leaves on packages and the errors it throws. The fixture loads
 * packages by type letter and builds a component tree; a test then puts packages on those
 * components, constructs an installer over the same repository and manager, and resolves. An
 * installer resolves only once, so the loops construct a new one for each case, while the universe
 * and the manager carry over from case to case.
 */
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "error_reports/error_report_stream.h"
#include "error_reports/tests/report_tail.h"
#include "installers/install_rpm.h"
#include "packages/repository.h"
#include "packages/tests/resolver_fixture.h"

namespace {

using resolver_fixture::block;
using resolver_fixture::texts;

// Opens the lists the resolution fills.
class InspectedInstallRPM : public InstallRPM {
 public:
  using InstallRPM::InstallRPM;
  // Hands out the installer's own list by reference, so it shows the state at the time of reading
  // and must not be used after the installer is gone.
  const cpkgs_t& bootstraps() const { return bootstrapperPackages; }
};

using ErrorReportTail = report_test::ReportTail;

// A tree of two components: "main" (selected) and "extra" (not selected),
// over installed, build and update packages. The bootstrapper package
// zf-boot belongs to main.
class InstallRPMTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opsys is driven through static calls, so a setting could outlast the fixture that made it;
    // the reset is therefore done here as well as in TearDown.
    Opsys::resetProcessState();
    Opsys::setOverrideArch("x86_64");
    universe.load('s', block("zf-old", "1.0-1", "x86_64") + block("sysbase", "1.0-1", "x86_64"));
    // R:libzf can be met only from the update packages loaded next, and R:libnowhere by no package
    // at all. The sizes 1023 and 1024 lie on either side of one KiB, to test the rounding.
    universe.load('b', block("zf-boot", "1.0-1", "x86_64", {"s:2048"}) +
                           block("zf-app", "1.0-2", "x86_64", {"s:5000", "R:libzf"}) +
                           block("zf-extra", "1.0-1", "x86_64", {"s:100"}) +
                           block("zf-broken", "1.0-1", "x86_64", {"R:libnowhere"}) +
                           block("zf-space-a", "1.0-1", "x86_64", {"s:1023", "R:zf-upd-a"}) +
                           block("zf-space-b", "1.0-1", "x86_64", {"s:1024", "R:zf-upd-b"}) +
                           block("zf-huge", "1.0-1", "x86_64", {"s:2199023255552", "R:zf-upd-b"}));
    universe.load('u', block("libzf", "2.0-1", "x86_64", {"s:3000"}) +
                           block("zf-upd-a", "1.0-1", "x86_64", {"s:1023"}) +
                           block("zf-upd-b", "1.0-1", "x86_64", {"s:1024"}));
    main = addComponent("main");
    main->selected = true;
    extra = addComponent("extra");
  }
  void TearDown() override { Opsys::resetProcessState(); }

  RkComponent* addComponent(const char* name) {
    const boost::shared_ptr<Build> build = component_test::buildFor("tarvo", "CentOS", "5", "x86_64");
    // The raw pointer is good only as long as the manager keeps the component, which main and
    // extra rely on for the whole test.
    RkComponent* component = manager.createComponent(build, name, name, "", {}).get();
    component->status = 1;
    manager.nodes.push_back(manager.sharedComponent(component));
    return component;
  }

  // The universe gives out const pointers while the component lists hold mutable ones. No copy is
  // made, so a type changed by the installer shows up when the same package is looked up again.
  Package* package(const std::string& text) { return const_cast<Package*>(universe[text]); }

  std::vector<Package*> packages(const std::vector<const char*>& names) {
    std::vector<Package*> result;
    for (const char* name : names) result.push_back(package(name));
    return result;
  }

  // Declared before the manager, hence destroyed after it: the components hold raw pointers to
  // packages taken from this universe.
  resolver_fixture::Universe universe;
  ComponentManager manager;
  RkComponent* main = nullptr;
  RkComponent* extra = nullptr;
};

// Log text that marks the start of a full resolution. The tests search for it to tell that path
// from the disable-major-updates shortcut and from a refused call.
const char kStep[] = "Determining the packages that need to be installed.\n";

TEST_F(InstallRPMTest, ListsBootstrapperPackagesFirstAndSumsTheSpace) {
  struct Case {
    const char* what;
    bool disableMajorUpdates;
    std::vector<const char*> boot;
    std::vector<const char*> selection;
    std::vector<std::string> resolved;
    std::vector<std::string> bootstraps;
    int requiredSpace;
    bool step;
  };
  const Case cases[] = {
      // 2048 B (zf-boot) + 5000 B of build packages, 3000 B of updates:
      // 6 + 2 KiB, each total rounded down on its own.
      {"bootstrapper package first, the requirement pulled from the updates",
       false, {"zf-boot-1.0-1.x86_64"}, {"zf-app-1.0-2.x86_64"},
       {"zf-boot-1.0-1.x86_64", "zf-app-1.0-2.x86_64", "libzf-2.0-1.x86_64"},
       {"zf-boot-1.0-1.x86_64"}, 8, true},
      {"1023 bytes of each kind round to nothing", false, {}, {"zf-space-a-1.0-1.x86_64"},
       {"zf-space-a-1.0-1.x86_64", "zf-upd-a-1.0-1.x86_64"}, {}, 0, true},
      {"1024 bytes of each kind are a kilobyte each", false, {}, {"zf-space-b-1.0-1.x86_64"},
       {"zf-space-b-1.0-1.x86_64", "zf-upd-b-1.0-1.x86_64"}, {}, 2, true},
      // 2 TiB of build packages alone are 2^31 KiB: more than requiredSpace
      // holds, so the figure stays at its largest value.
      {"beyond the largest figure", false, {}, {"zf-huge-1.0-1.x86_64"},
       {"zf-huge-1.0-1.x86_64", "zf-upd-b-1.0-1.x86_64"}, {}, std::numeric_limits<int>::max(), true},
      {"an installed bootstrapper package is left out", false, {"zf-old-1.0-1.x86_64"},
       {"zf-extra-1.0-1.x86_64"}, {"zf-extra-1.0-1.x86_64"}, {}, 0, true},
      {"nothing to install: the step, but no resolver", false, {"zf-old-1.0-1.x86_64"},
       {"zf-old-1.0-1.x86_64"}, {}, {}, 0, true},
      // The shortcut lists the selection as it is: no bootstrapper
      // packages, no requirements (the broken one is not noticed), no space.
      {"disable-major-updates", true, {"zf-boot-1.0-1.x86_64"},
       {"zf-app-1.0-2.x86_64", "zf-broken-1.0-1.x86_64"},
       {"zf-app-1.0-2.x86_64", "zf-broken-1.0-1.x86_64"}, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSettings settings;
    settings.disableMajorUpdates = c.disableMajorUpdates;
    // Both lists are replaced in every case, because main is shared and would otherwise still hold
    // the packages of the case before.
    main->bootstrapperPackages = packages(c.boot);
    main->packages = packages(c.selection);
    InspectedInstallRPM installer(&universe.repository, &manager, nullptr, settings);
    core_test::LogTail log;
    const cpkgs_t& list = installer.resolveAll();
    // Compares addresses, not contents: resolveAll must return the very list that getResolvedList
    // exposes.
    EXPECT_EQ(&list, &installer.getResolvedList());
    // Compared as ordered vectors, so a bootstrapper package that is present but not first fails
    // the case.
    EXPECT_EQ(c.resolved, texts(list));
    EXPECT_EQ(c.bootstraps, texts(installer.bootstraps()));
    // Summing both kinds before dividing would break the table: the first case has 7048 + 3000 =
    // 10048 bytes, which is 9 KiB in one division but 6 + 2 = 8 in two.
    EXPECT_EQ(c.requiredSpace, installer.getRequiredSpace());
    EXPECT_EQ(c.step, log.text().find(kStep) != std::string::npos);
    const bool resolverRan =
        log.text().find("PkgManager: start resolving packages") != std::string::npos;
    // The expectation is derived from the other columns: the resolver runs only when something is
    // left to install and the shortcut is off.
    EXPECT_EQ(!c.resolved.empty() && !c.disableMajorUpdates, resolverRan);
  }
}

TEST_F(InstallRPMTest, BuildPackagesOfUnselectedComponentsOnlyBecomeThirdparty) {
  // zf-app is listed by both components (one object), zf-extra and the
  // installed zf-old only by the unselected one.
  main->packages = packages({"zf-app-1.0-2.x86_64"});
  // Being listed by an unselected component is not enough to change a type. zf-app stays 'b'
  // because the selected component lists it too, and zf-old stays 's' because it is not a build
  // package.
  extra->packages = packages({"zf-app-1.0-2.x86_64", "zf-extra-1.0-1.x86_64", "zf-old-1.0-1.x86_64"});
  InstallRPM installer(&universe.repository, &manager, nullptr, RunSettings());
  installer.resolveAll();
  struct Row {
    const char* package;
    char type;
  };
  const Row rows[] = {
      {"zf-app-1.0-2.x86_64", 'b'},
      {"zf-extra-1.0-1.x86_64", 't'},
      {"zf-old-1.0-1.x86_64", 's'},
      {"zf-boot-1.0-1.x86_64", 'b'},  // listed by no component
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.type, universe[row.package]->getType()) << row.package;
  }
}

// A second resolution on one installer is refused before it reads,
// reports or lists anything, on either path.
TEST_F(InstallRPMTest, ASecondResolutionIsAnInternalError) {
  struct Case {
    const char* what;
    bool disableMajorUpdates;
    std::vector<std::string> resolved;
    std::vector<std::string> bootstraps;
  };
  const Case cases[] = {
      {"resolution with a bootstrapper package", false,
       {"zf-boot-1.0-1.x86_64", "zf-extra-1.0-1.x86_64"}, {"zf-boot-1.0-1.x86_64"}},
      {"disable-major-updates", true, {"zf-extra-1.0-1.x86_64"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSettings settings;
    settings.disableMajorUpdates = c.disableMajorUpdates;
    main->bootstrapperPackages = packages({"zf-boot-1.0-1.x86_64"});
    main->packages = packages({"zf-extra-1.0-1.x86_64"});
    InspectedInstallRPM installer(&universe.repository, &manager, nullptr, settings);
    installer.resolveAll();
    ASSERT_EQ(c.resolved, texts(installer.getResolvedList()));
    // Taken before the refused call as the figure to compare with. In the first case it comes from
    // 2048 + 100 = 2148 bytes, so 2 KiB; adding the same packages a second time would show as 4.
    const int space = installer.getRequiredSpace();

    // Opened after the first resolution, whose own step line must not be caught, or the check for
    // its absence below would fail.
    core_test::LogTail log;
    const std::optional<error> failure = core_test::thrown_error([&] { installer.resolveAll(); });
    ASSERT_TRUE(failure.has_value());
    // The whole text is matched, including the revision and position it names, so any change to
    // that wording fails here.
    EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 InstallRPM, line 104.\n",
              failure->getText());
    EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), core_test::codes(*failure));
    EXPECT_EQ(c.resolved, texts(installer.getResolvedList()));
    EXPECT_EQ(c.bootstraps, texts(installer.bootstraps()));
    EXPECT_EQ(space, installer.getRequiredSpace());
    EXPECT_EQ(std::string::npos, log.text().find(kStep)) << log.text();
  }
}

TEST_F(InstallRPMTest, AResolverFailureCarriesTheDependencyReportWhenThereIsOne) {
  universe.load('b', block("zf-c1", "1.0-1", "x86_64", {"C:zf-c2"}) +
                         block("zf-c2", "1.0-1", "x86_64"));
  // An installed package with a conflict of its own: it blocks zf-extra, though nothing in the
  // selection is at fault. The extra packages live in this test's universe alone.
  universe.load('s', block("zf-sysc", "1.0-1", "x86_64", {"C:zf-extra"}));
  struct Case {
    const char* what;
    std::vector<const char*> selection;
    // Empty: the resolver recorded no problem.
    std::vector<const char*> reportHas;
  };
  const Case cases[] = {
      {"an unresolved requirement", {"zf-broken-1.0-1.x86_64"}, {"libnowhere", "zf-broken-1.0-1.x86_64"}},
      {"two selected packages in conflict", {"zf-c1-1.0-1.x86_64", "zf-c2-1.0-1.x86_64"},
       {"cannot be installed at the same time"}},
      {"an installed package in the way", {"zf-extra-1.0-1.x86_64"}, {}},
  };
  // Separates the resolver's message from the dependency report, and is used below to find where
  // the report begins.
  const std::string head = "\n\nThe following could cause the installation failure:\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->packages = packages(c.selection);
    InstallRPM installer(&universe.repository, &manager, nullptr, RunSettings());
    // Has to exist before resolveAll throws, since the report is written during that call.
    ErrorReportTail report;
    const std::optional<error> failure = core_test::thrown_error([&] { installer.resolveAll(); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(5, failure->getClass());
    EXPECT_TRUE(failure->hasTag(0)) << "the resolver's explanations are the log record";
    const std::deque<std::string>& messages = failure->getMessages();
    const std::size_t at = messages.back().find(head);
    // With no recorded problem the error keeps its single message without a report, and the error
    // report shows (N/A) in its place.
    if (c.reportHas.empty()) {
      EXPECT_EQ(1u, messages.size()) << failure->getText();
      EXPECT_EQ(std::string::npos, at) << failure->getText();
      EXPECT_EQ("Rpm failed to resolve packages:\nDependency report:\n(N/A)\n", report.text());
      continue;
    }
    // An empty innermost message with the dependency codes, and the report
    // appended to the resolver's own message.
    ASSERT_EQ(2u, messages.size()) << failure->getText();
    EXPECT_EQ("", messages.front());
    EXPECT_EQ((std::vector<int>{5, 1, 1, 3}), core_test::codes(*failure));
    ASSERT_NE(std::string::npos, at) << failure->getText();
    EXPECT_LT(0u, at) << "the resolver's message comes first";
    // The cut starts at the heading, so its leading line breaks stay in the string and count in
    // the exact comparison with the error report below.
    const std::string dependencyReport = messages.back().substr(at);
    for (const char* text : c.reportHas) {
      EXPECT_NE(std::string::npos, dependencyReport.find(text)) << dependencyReport;
    }
    // The error and the error report must carry the same dependency text, character for character.
    EXPECT_EQ("Rpm failed to resolve packages:\nDependency report:\n" + dependencyReport + "\n",
              report.text());
  }
}

TEST_F(InstallRPMTest, AMissingComponentManagerIsAnInternalError) {
  // Constructed outside the checked call: a null manager is accepted here and is refused only once
  // resolveAll runs.
  InstallRPM installer(&universe.repository, nullptr, nullptr, RunSettings());
  const std::optional<error> failure = core_test::thrown_error([&] { installer.resolveAll(); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(3, failure->getClass());
}

}  // namespace
