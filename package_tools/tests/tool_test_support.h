// What the tests of the package-tool installers and configurators share: an
// error's newest message, shell commands in the sandbox, printed packages,
// the selection the installers work on (its recording actions are
// component_test::recordingActions), the rpm base of the tools that use
// rpm's database (zypper, yum) over the tool source that
// make_tool_source.sh generated, and product sources over build
// descriptions of a text of their own (`Sources`).
// (The error report a call added is report_test::ReportTail.)

#ifndef ZIRADIZI_PACKAGE_TOOLS_TESTS_TOOL_TEST_SUPPORT_H
#define ZIRADIZI_PACKAGE_TOOLS_TESTS_TOOL_TEST_SUPPORT_H

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "loader/source_manager.h"
#include "loader/tests/product_test_support.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "sources/file_fetcher.h"
#include "sources/source_sys.h"
#include "sources/source_url.h"

namespace tool_test {

// The error's newest message (the one its last catcher added).
inline std::string newest(const error& e) { return e.getMessages().back(); }

// Runs a shell command; its output, and a failure of the test when it
// exits with another status than `expected`.
inline std::string sh(const std::string& command, int expected = 0) {
  int status = 0;
  const std::string output = core_test::command_output(command + " 2>&1", &status);
  EXPECT_EQ(expected, status) << command << "\n" << output;
  return output;
}

// "<name>-<version>/<type>" per package.
inline std::vector<std::string> printed(const cpkgs_t& packages) {
  std::vector<std::string> out;
  for (const Package* package : packages) out.push_back(printed(*package) + "/" + package->getType());
  return out;
}

// Selected components of `build` over a repository: their packages are
// build packages ('b') of version "1.0-1" that the repository lists and
// this object owns. Declare it after the repository.
class ToolSelection {
 public:
  ToolSelection(Repository& repository, const boost::shared_ptr<Build>& build)
      : repository_(repository), build_(build) {}

  Package* add(const std::string& name) {
    owned_.emplace_back(new RPMPackage(name, "1.0-1"));
    owned_.back()->setType('b');
    repository_.addPackage(owned_.back().get(), nullptr);
    return owned_.back().get();
  }
  RkComponent* component(const std::string& name) {
    RkComponent* c = components.createComponent(build_, name, name, "", {}).get();
    c->status = 1;
    c->selected = true;
    components.nodes.push_back(components.sharedComponent(c));
    return c;
  }

 private:
  Repository& repository_;
  boost::shared_ptr<Build> build_;
  std::vector<std::unique_ptr<Package>> owned_;

 public:
  ComponentManager components;
};

// The selection that the zypper and yum installers' cases install: "base"
// (bootstrapper zt-boot, zt-base, the recording actions into `log`) and
// "extra" (zt-extra, remove list zt-old).
struct BaseAndExtra {
  BaseAndExtra(ToolSelection& selection, const std::string& log)
      : base(selection.component("base")), extra(selection.component("extra")) {
    base->bootstrapperPackages = {selection.add("zt-boot")};
    base->packages = {selection.add("zt-base")};
    component_test::recordingActions(*base, log);
    extra->packages = {selection.add("zt-extra")};
    extra->packagesToRemove = {"zt-old"};
  }
  RkComponent* base;
  RkComponent* extra;
};

// The sandbox's rpm database at /var/lib/rpm (HOME=/root with its
// "%_dbpath" macro) holding the tool source's sysbase and zt-old, the
// system `vendor` `version` (x86_64), the installed packages read into the
// repository, no pending cancel.
class ToolSandbox : public ::testing::Test {
 protected:
  ToolSandbox(const std::string& source, const std::string& vendor, const std::string& version)
      : source_(source) {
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

  // The sources walk the repository's list when they go: a case that
  // lists packages of its own lets them go first.
  void dropSources() {
    system_.reset();
    manager.sources.clear();
  }

  std::string source_;
  core_test::TempDir scratch;
  core_test::TempDir target;
  Repository repository;
  std::unique_ptr<SourceSysRPM> system_;
  SourceManager manager{&repository, true};
  std::vector<boost::shared_ptr<Build>> builds;
  std::vector<std::unique_ptr<FileFetcher>> fetchers;
};

// A build description of release ZT_1_0 whose directories are those given
// ("" leaves one out).
inline std::string description(const std::string& buildDir, const std::string& thirdparty,
                        const std::string& updates) {
  std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<build os_name=\"Linux\" os_vendor=\"CentOS\" os_version=\"6\" os_arch=\"x86_64\" "
      "environment=\"default\" build_dir=\"" + buildDir + "\" headers_file=\"zt.hdr.gz\">\n"
      "  <product id=\"zt\"><release id=\"ZT_1_0\" name=\"ZT 1.0\" version=\"1.0\"/></product>\n"
      "  <component name=\"base\" description=\"Base\">"
      "<keypackages><keypackage name=\"zt-base\"/></keypackages></component>\n";
  if (!thirdparty.empty()) {
    text += "  <thirdparty thirdparty_dir=\"" + thirdparty + "\" headers_file=\"t.hdr.gz\"/>\n";
  }
  if (!updates.empty()) {
    text += "  <updates updates_dir=\"" + updates + "\" headers_file=\"u.hdr.gz\"/>\n";
  }
  return text + "</build>\n";
}

// A source manager over loaded builds (written from their text) of update
// sources at the locations given.
class Sources {
 public:
  // The build's sources in the manager's order: build, updates, thirdparty.
  void add(const std::string& location, const std::string& config, const std::string& text) {
    builds_.push_back(source_.writeBuild(config, text, "zt"));
    fetchers_.emplace_back(new FileFetcher(SourceUrl(location + "/products.inf3"), target_.path()));
    manager.addBuildSources(*fetchers_.back(), builds_.back());
  }

  Repository repository;
  SourceManager manager{&repository, true};

 private:
  product_test::UpdateSource source_;
  core_test::TempDir target_;
  std::vector<boost::shared_ptr<Build>> builds_;
  std::vector<std::unique_ptr<FileFetcher>> fetchers_;
};

}  // namespace tool_test

#endif
