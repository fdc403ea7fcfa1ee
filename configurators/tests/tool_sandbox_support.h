// What the sandbox cases of the RPM systems' package tools (zypper, yum)
// share, over the tool source that make_tool_source.sh generated for the
// test run: the sandbox's rpm base, the system the run pretends to be, the
// product sources of a generated build description, the selection that the
// installers install, and small helpers. Each test file takes them with
// `using namespace tool_test;`.

#ifndef ZIRADIZI_CONFIGURATORS_TESTS_TOOL_SANDBOX_SUPPORT_H
#define ZIRADIZI_CONFIGURATORS_TESTS_TOOL_SANDBOX_SUPPORT_H

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "common/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "sources/file_fetcher.h"
#include "sources/product/source_manager.h"
#include "sources/product/tests/product_test_support.h"
#include "sources/source_sys.h"
#include "sources/source_url.h"
#include "updates/error_report_lines/tests/report_tail.h"

namespace tool_test {

// The file that the selection's actions append their words to.
inline const std::string kActions = "/opt/zt-actions.log";

using report_test::ReportTail;

// The error's newest message.
inline std::string newest(const error& e) { return e.getMessages().front(); }

// Runs a shell command; its output, and a failure of the test when it
// exits with another status than `expected`.
inline std::string sh(const std::string& command, int expected = 0) {
  int status = 0;
  const std::string output = core_test::command_output(command + " 2>&1", &status);
  EXPECT_EQ(expected, status) << command << "\n" << output;
  return output;
}

inline std::string printed(const Package& package) {
  std::ostringstream out;
  package.print(out);
  return out.str();
}

// "<name>-<version>/<type>" per package.
inline std::vector<std::string> printed(const cpkgs_t& packages) {
  std::vector<std::string> out;
  for (const Package* package : packages) out.push_back(printed(*package) + "/" + package->getType());
  return out;
}

// The sandbox's rpm database at /var/lib/rpm (HOME=/root with its
// "%_dbpath" macro) holding sysbase and zt-old, the system `vendor`
// `version` (x86_64), the installed packages read into the repository, no
// pending cancel.
class ToolSandbox : public ::testing::Test {
 protected:
  ToolSandbox(const std::string& source, const std::string& vendor, const std::string& version)
      : source_(source), vendor_(vendor), version_(version) {
    if (!core_test::in_sandbox()) throw std::runtime_error("runs only in the test sandbox");
    ::setenv("HOME", "/root", 1);
    core_test::write_file("/root/.rpmmacros", "%_dbpath /var/lib/rpm\n");
    sh("rpm --initdb && rpm -i --justdb " + source + "/system/sysbase-1.0-1.noarch.rpm && rpm -i " +
       source + "/system/zt-old-1.0-1.noarch.rpm");
    os(vendor, version);
    Progress::resetCancel();
    system_.reset(new SourceSysRPM(&repository, scratch / "cache"));
    repository.getBriefInfo();
  }
  ~ToolSandbox() override {
    Opsys::resetProcessState();
    Progress::resetCancel();
  }

  static void os(const std::string& vendor, const std::string& version) {
    Opsys::resetProcessState();
    Opsys::setOverrideVendor(vendor);
    Opsys::setOverrideVersion(version);
    Opsys::setOverrideArch("x86_64");
  }

  // The product sources of the generated build description of `system`
  // under the update source `location` (a URL or a local path).
  void addBuild(const std::string& location, const std::string& system) {
    const std::string config = "zt/1.0/" + system + ".build.inf3";
    builds.push_back(product_test::loadBuild(source_ + "/" + config, config, "zt"));
    fetchers.emplace_back(new FileFetcher(SourceUrl(location + "/products.inf3"), target.path()));
    manager.addBuildSources(*fetchers.back(), builds.back());
  }

  std::string source_;
  std::string vendor_;
  std::string version_;
  core_test::TempDir scratch;
  core_test::TempDir target;
  Repository repository;
  std::unique_ptr<SourceSysRPM> system_;
  SourceManager manager{&repository, true};
  std::vector<boost::shared_ptr<Build>> builds;
  std::vector<std::unique_ptr<FileFetcher>> fetchers;
};

// Over a ToolSandbox: the selection "base" (bootstrapper zt-boot, zt-base;
// its "prep" "execute", "post" "execute" and "pkgs" "rollback" actions
// append "prep", "post" and "pkgs-rollback" to kActions) and "extra"
// (zt-extra, remove list zt-old), all build packages 1.0-1.
template <typename Sandbox>
class ToolSelection : public Sandbox {
 protected:
  ToolSelection() : build(component_test::buildFor("zt", this->vendor_, this->version_)) {
    base = component("base");
    base->bootstrapperPackages = {add("zt-boot")};
    base->packages = {add("zt-base")};
    component_test::recordingActions(*base, kActions);
    extra = component("extra");
    extra->packages = {add("zt-extra")};
    extra->packagesToRemove = {"zt-old"};
  }

  // The sources walk the repository's list when they go: before the tree's
  // packages, which the list holds.
  ~ToolSelection() override {
    this->system_.reset();
    this->manager.sources.clear();
  }

  Package* add(const std::string& name) {
    owned.emplace_back(new RPMPackage(name, "1.0-1"));
    owned.back()->setType('b');
    this->repository.addPackage(owned.back().get(), nullptr);
    return owned.back().get();
  }
  RkComponent* component(const std::string& name) {
    RkComponent* c = components.createComponent(build, name, name, "", {}).get();
    c->status = 1;
    c->selected = true;
    components.nodes.push_back(components.sharedComponent(c));
    return c;
  }

  std::vector<std::unique_ptr<Package>> owned;
  ComponentManager components;
  boost::shared_ptr<Build> build;
  RkComponent* base = nullptr;
  RkComponent* extra = nullptr;
};

}  // namespace tool_test

#endif
