#include <functional>
#include <memory>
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
#include "installers/install_rpm.h"
#include "installers/install_std.h"
#include "packages/repository.h"
#include "packages/tests/resolver_fixture.h"

namespace {

using resolver_fixture::block;

// A repository with a product package that needs a system update and one
// installed package, and one component ("main") listing the product
// package. The OS architecture is fixed for the resolver.
class ResolveAllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Opsys::resetProcessState();
    Opsys::setOverrideArch("x86_64");
    universe.load('s', block("zf-old", "1.0-1", "x86_64"));
    universe.load('b', block("zf-app", "1.0-2", "x86_64", {"s:5000", "R:libzf"}) +
                           block("zf-solo", "1.0-1", "x86_64", {"s:1023"}) +
                           block("kernel", "2.6.18-1", "x86_64", {"s:4096"}));
    universe.load('u', block("libzf", "2.0-1", "x86_64", {"s:3000"}));
    main = manager.createComponent(component_test::buildFor("tarvo"), "main", "Main", "", {}).get();
    main->status = 1;
    manager.nodes.push_back(manager.sharedComponent(main));
  }
  void TearDown() override { Opsys::resetProcessState(); }

  Package* package(const std::string& text) {
    return const_cast<Package*>(universe[text]);
  }

  resolver_fixture::Universe universe;
  ComponentManager manager;
  RkComponent* main = nullptr;
};

// What both installers share: the selection's packages closed over their
// dependencies, the space they need and the kernel question. They are made
// one at a time: only one installer (with its ProductsProgress) may be
// alive.
typedef std::function<InstallerPtr()> installer_maker_t;
std::vector<installer_maker_t> installersOver(Repository* repository, ComponentManager* manager) {
  return {[=] { return makeInstaller<InstallStd>(repository, manager, nullptr, RunSettings()); },
          [=] { return makeInstaller<InstallRPM>(repository, manager, nullptr, RunSettings()); }};
}

TEST_F(ResolveAllTest, ResolvesTheSelectionAndSumsTheSpacePerKind) {
  struct Case {
    const char* what;
    std::vector<const char*> packages;
    std::vector<std::string> resolved;
    int requiredSpace;
    bool kernel;
  };
  const Case cases[] = {
      // 5000 B of build packages and 3000 B of updates: 4 + 2 KiB, each
      // total rounded down on its own.
      {"a requirement pulled from the updates", {"zf-app-1.0-2.x86_64"},
       {"zf-app-1.0-2.x86_64", "libzf-2.0-1.x86_64"}, 6, false},
      {"under one kilobyte", {"zf-solo-1.0-1.x86_64"}, {"zf-solo-1.0-1.x86_64"}, 0, false},
      {"a kernel", {"kernel-2.6.18-1.x86_64"}, {"kernel-2.6.18-1.x86_64"}, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->packages.clear();
    for (const char* text : c.packages) main->packages.push_back(package(text));
    main->selected = true;
    for (const installer_maker_t& make : installersOver(&universe.repository, &manager)) {
      const InstallerPtr installer = make();
      core_test::LogTail log;
      const cpkgs_t& list = installer->resolveAll();
      std::vector<std::string> names;
      for (const Package* p : list) names.push_back(printed(*p));
      EXPECT_EQ(c.resolved, names);
      EXPECT_EQ(&list, &installer->getResolvedList());
      EXPECT_EQ(c.requiredSpace, installer->getRequiredSpace());
      EXPECT_EQ(c.kernel, installer->resolvedListHasKernel());
      EXPECT_NE(std::string::npos,
                log.text().find("Determining the packages that need to be installed.\n"));
    }
  }
}

TEST_F(ResolveAllTest, NothingToInstallRunsNoResolver) {
  struct Case {
    const char* what;
    bool selected;
    std::vector<const char*> packages;
  };
  const Case cases[] = {
      {"nothing selected", false, {"zf-app-1.0-2.x86_64"}},
      {"the selection is installed", true, {"zf-old-1.0-1.x86_64"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->packages.clear();
    for (const char* text : c.packages) main->packages.push_back(package(text));
    main->selected = c.selected;
    for (const installer_maker_t& make : installersOver(&universe.repository, &manager)) {
      const InstallerPtr installer = make();
      core_test::LogTail log;
      EXPECT_TRUE(installer->resolveAll().empty());
      EXPECT_EQ(0, installer->getRequiredSpace());
      EXPECT_FALSE(installer->resolvedListHasKernel());
      // The RPM installer reports the step before it knows the list is
      // empty (it lists the bootstrapper packages first).
      const bool rpm = dynamic_cast<const InstallRPM*>(installer.get()) != nullptr;
      EXPECT_EQ(rpm, log.text().find("Determining the packages") != std::string::npos);
      EXPECT_EQ(std::string::npos, log.text().find("DEBUG: function entry"))
          << "the resolver ran";
    }
  }
}

TEST_F(ResolveAllTest, AnUnresolvableRequirementIsTheResolversError) {
  universe.load('b', block("zf-broken", "1.0-1", "x86_64", {"R:libnowhere"}));
  main->packages = {package("zf-broken-1.0-1.x86_64")};
  main->selected = true;
  for (const installer_maker_t& make : installersOver(&universe.repository, &manager)) {
    const InstallerPtr installer = make();
    const std::size_t reportBefore = errorReportText().size();
    core_test::LogTail log;
    const std::optional<error> failure =
        core_test::thrown_error([&] { installer->resolveAll(); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(5, failure->getClass()) << failure->getText();
    // Only the RPM installer black-lists the packages with unresolved
    // requirements before the resolver runs.
    const bool scripts = dynamic_cast<const InstallStd*>(installer.get()) != nullptr;
    EXPECT_EQ(!scripts, log.text().find("Add packages with unresolved deps to blacklist") !=
                        std::string::npos)
        << log.text();
    // The script-package installer passes the resolver's error on as it is:
    // no dependency report, no tag, nothing in the error report.
    if (scripts) {
      EXPECT_EQ(1u, failure->getMessages().size()) << failure->getText();
      EXPECT_EQ(std::string::npos, failure->getText().find("could cause the installation failure"))
          << failure->getText();
      EXPECT_FALSE(failure->hasTag(0));
      EXPECT_EQ(reportBefore, errorReportText().size()) << errorReportText().substr(reportBefore);
    }
  }
}

TEST_F(ResolveAllTest, AnEmptyComponentManagerIsAnInternalError) {
  InstallStd installer(&universe.repository, nullptr, nullptr, RunSettings());
  const std::optional<error> failure = core_test::thrown_error([&] { installer.resolveAll(); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(3, failure->getClass());
}

}  // namespace
