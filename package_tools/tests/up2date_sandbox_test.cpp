// The Red Hat network check, the up2date configurator and the up2date
// installer at their fixed paths, one sandbox per case: the sandbox is an
// up2date system made by tests/standins/install-up2date-standins (the
// up2date-nox stand-in, "python" running /usr/bin/python3, the fake client
// module under /usr/share/rhn, the registration file, a one-line sources
// file and a client configuration with noReplaceConfig 1).

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "package_tools/up2date/install_up2date.h"
#include "package_tools/up2date/rhn_checker.h"
#include "package_tools/tests/tool_test_support.h"
#include "package_tools/up2date/up2date_configurator.h"
#include "core/opsys.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "error_reports/tests/report_tail.h"
#include "installers/installer.h"
#include "loader/source_manager.h"
#include "loader/tests/product_test_support.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

using core_test::codes;
using core_test::LogTail;
using core_test::read_file;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using report_test::ReportTail;
using tool_test::newest;
using tool_test::sh;

const std::string kStandins = UP2DATE_STANDINS;
const std::string kSources = Up2dateConfigurator::kSourcesPath;
const std::string kBackup = Up2dateConfigurator::kBackupPath;
const std::string kMarker = Up2dateConfigurator::kCreatedMarkerPath;
// Where the script was written before it got a private directory.
const std::string kOldScript = "/tmp/ziradizi_up2date_configure.py";
const std::string kClientConfig = "/etc/sysconfig/rhn/up2date";
const std::string kStandin = "/opt/up2date-nox";
const std::string kActions = "/opt/zt-actions.log";
const std::string kOriginal = "up2date default\n";
const std::string kBlockHead =
    "\n## This is temporary appended by Ziradizi in order to \n"
    "## specify source of product's packages for up2date.\n";

// The lines of a file of the stand-in's scenario directory.
std::vector<std::string> standinLines(const std::string& name) {
  std::vector<std::string> lines;
  if (!core_test::lexists(kStandin + "/" + name)) return lines;
  std::istringstream in(read_file(kStandin + "/" + name));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An up2date system: RedHat el4, the stand-ins in place, no pending cancel,
// the debug option off.
class Up2dateSandbox : public ::testing::Test {
 protected:
  Up2dateSandbox() {
    if (!core_test::in_sandbox()) throw std::runtime_error("runs only in the test sandbox");
    sh(kStandins + "/install-up2date-standins");
    Opsys::resetProcessState();
    Opsys::setOverrideVendor("RedHat");
    Opsys::setOverrideVersion("el4");
    Opsys::setOverrideArch("x86_64");
    Progress::resetCancel();
  }
  ~Up2dateSandbox() override {
    Opsys::resetProcessState();
    Progress::resetCancel();
  }

  // The build, thirdparty and updates directories of release ZT_1_0 of the
  // update source `location`.
  void addBuild(const std::string& location) {
    const std::string config = "zt/1.0/el4.build.inf3";
    builds.push_back(source.writeBuild(
        config,
        "<?xml version=\"1.0\"?>\n<build os_name=\"Linux\" os_vendor=\"RedHat\" os_version=\"el4\" "
        "os_arch=\"x86_64\" environment=\"default\" build_dir=\"dist\" headers_file=\"zt.hdr.gz\">\n"
        "  <product id=\"zt\"><keypackages><keypackage>zt-base</keypackage></keypackages>"
        "<release id=\"ZT_1_0\" name=\"ZT 1.0\" version=\"1.0\"/></product>\n"
        "  <component name=\"base\" description=\"Base\"><keypackages><keypackage "
        "name=\"zt-base\"/></keypackages></component>\n"
        "  <thirdparty thirdparty_dir=\"thirdparty\" headers_file=\"thirdparty.hdr.gz\"/>\n"
        "  <updates updates_dir=\"updates\" headers_file=\"updates.hdr.gz\"/>\n</build>\n",
        "zt"));
    fetchers.emplace_back(new FileFetcher(SourceUrl(location + "/products.inf3"), target.path()));
    manager.addBuildSources(*fetchers.back(), builds.back());
  }

  core_test::TempDir target;
  product_test::UpdateSource source;
  Repository repository;
  SourceManager manager{&repository, true};
  std::vector<boost::shared_ptr<Build>> builds;
  std::vector<std::unique_ptr<FileFetcher>> fetchers;
};

// ---- The Red Hat network check

TEST_F(Up2dateSandbox, TheCheckWantsARegisteredRedHat) {
  struct Case {
    const char* vendor;
    const char* version;
    bool registered;
    bool ready;
    bool before5;
    const char* line;
  };
  const Case cases[] = {
      {"CentOS", "el4", true, false, false, "DEBUG: RHNChecker: os vendor not RedHat: CentOS\n"},
      {"RedHat", "el4", true, true, true, "Notice: seems up2date is configured and ready to use.\n"},
      {"RedHat", "el5", true, true, false, "Notice: seems up2date is configured and ready to use.\n"},
      {"RedHat", "el4", false, false, true,
       "Notice: seems up2date is not configured: absent /etc/sysconfig/rhn/systemid\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + " " + c.version);
    Opsys::resetProcessState();
    Opsys::setOverrideVendor(c.vendor);
    Opsys::setOverrideVersion(c.version);
    if (c.registered) {
      write_file(RHNChecker::kSystemIdPath, "registered\n");
    } else {
      ::unlink(RHNChecker::kSystemIdPath);
    }
    const LogTail log;
    const RHNChecker checker;
    EXPECT_EQ(c.ready, checker.isReady());
    EXPECT_EQ(c.before5, checker.isRedHatBefore5());
    EXPECT_THAT(log.text(), HasSubstr(c.line));
  }
}

// ---- The configurator

// Modules that a local user plants where Python might look (beside where
// the script used to be written, the current directory, the environment's
// module path, the user's site directory): each writes its name into
// /opt/planted when imported.
void plantModules(const std::string& currentDirectory) {
  for (const std::string& dir : {std::string("/tmp"), currentDirectory, std::string("/tmp/pythonpath"),
                                std::string("/tmp/userbase/lib/python3.11/site-packages")}) {
    core_test::command_output("mkdir -p '" + dir + "/up2date_client'");
    for (const char* module : {"json", "os", "up2date_client/__init__", "up2date_client/config"}) {
      write_file(dir + "/" + module + ".py",
                 "open('/opt/planted', 'a').write('" + dir + "/" + module + "\\n')\n");
    }
  }
}

TEST_F(Up2dateSandbox, ConfigureAppendsTheProductLinesAndRestorePutsTheFileBack) {
  addBuild("http://u.example");
  ::chmod(kSources.c_str(), 0640);
  // A link planted at the script's old path is left alone.
  write_file("/opt/victim", "keep\n");
  ASSERT_EQ(0, ::symlink("/opt/victim", kOldScript.c_str()));
  const core_test::TempDir cwd;
  plantModules(cwd.path());
  ASSERT_EQ(0, ::chdir(cwd.path().c_str()));
  const core_test::ScopedEnv pythonPath("PYTHONPATH", "/tmp/pythonpath");
  const core_test::ScopedEnv userBase("PYTHONUSERBASE", "/tmp/userbase");
  Up2dateConfigurator up2date("http://u.example/products.inf3", &manager, &repository,
                              RunSettings());
  {
    const LogTail log;
    up2date.configure();
    EXPECT_THAT(log.text(), ::testing::ContainsRegex("Execute command python -E -s /tmp/ziradizi_up2date_[A-Za-z0-9]{6}/"
                                                     "ziradizi_up2date_configure\\.py\n"));
    EXPECT_THAT(log.text(), HasSubstr("Notice: turn 'noReplaceConfig' option off\n"));
    EXPECT_THAT(log.text(), HasSubstr("add line 'yum ZT_1_0-dist-rpms "
                                      "http://u.example/zt/1.0/dist/' to up2date's sources\n"));
  }
  EXPECT_EQ("keep\n", read_file("/opt/victim"));
  ASSERT_EQ(0, ::chdir("/"));
  EXPECT_FALSE(core_test::lexists("/opt/planted")) << read_file("/opt/planted");
  // The script's directory went with the run.
  EXPECT_EQ("", core_test::command_output("ls -d /tmp/ziradizi_up2date_?????? 2>/dev/null"));
  EXPECT_EQ(kOriginal, read_file(kBackup));
  EXPECT_EQ(0640u, core_test::mode_of(kBackup));
  EXPECT_EQ(kOriginal + kBlockHead +
                "yum ZT_1_0-dist-rpms http://u.example/zt/1.0/dist/\n"
                "yum ZT_1_0-thirdparty-rpms http://u.example/zt/1.0/thirdparty/\n",
            read_file(kSources));
  EXPECT_THAT(read_file(kClientConfig), HasSubstr("noReplaceConfig=0\n"));

  // up2date cannot be asked for packages; its installer is InstallUp2date.
  EXPECT_EQ(nullptr, up2date.getPackage("zt-base"));
  ComponentManager components;
  const InstallerPtr installer = up2date.createInstaller(&components);
  EXPECT_NE(nullptr, dynamic_cast<InstallUp2date*>(installer.get()));

  up2date.restore();
  EXPECT_EQ(kOriginal, read_file(kSources));
  EXPECT_EQ(0640u, core_test::mode_of(kSources));
  EXPECT_FALSE(core_test::lexists(kBackup));
  // The client configuration stays.
  EXPECT_THAT(read_file(kClientConfig), HasSubstr("noReplaceConfig=0\n"));
  up2date.restore();
  EXPECT_EQ(kOriginal, read_file(kSources));
}

TEST_F(Up2dateSandbox, ALocalSourceGivesDirLinesAndPresentLinesAreNotRepeated) {
  addBuild("/mnt/src");
  write_file(kSources, kOriginal + "  dir ZT_1_0-dist-rpms /mnt/src/zt/1.0/dist/ \t\n");
  Up2dateConfigurator up2date("/mnt/src/products.inf3", &manager, &repository, RunSettings());
  up2date.configure();
  EXPECT_EQ(kOriginal + "  dir ZT_1_0-dist-rpms /mnt/src/zt/1.0/dist/ \t\n" + kBlockHead +
                "dir ZT_1_0-thirdparty-rpms /mnt/src/zt/1.0/thirdparty/\n",
            read_file(kSources));

  // A reconfigure starts from the file as it was: the lines come once.
  const std::string configured = read_file(kSources);
  up2date.reconfigure();
  EXPECT_EQ(configured, read_file(kSources));

  // Every line there already: nothing is appended, the backup is taken.
  up2date.restore();
  const std::string complete = configured;
  write_file(kSources, complete);
  Up2dateConfigurator again("/mnt/src/products.inf3", &manager, &repository, RunSettings());
  again.configure();
  EXPECT_EQ(complete, read_file(kSources));
  EXPECT_EQ(complete, read_file(kBackup));
}

// A URL with a login stays whole in the sources file, which is root's alone
// while it holds it: made anew, so that a reader who opened the file before
// reads the old text; the log masks the password.
TEST_F(Up2dateSandbox, APasswordStaysInASourcesFileOfRootsAlone) {
  ::chmod(kSources.c_str(), 0644);
  std::ifstream reader(kSources);
  addBuild("http://mirror:s3cret@u.example");
  Up2dateConfigurator up2date("http://mirror:s3cret@u.example/products.inf3", &manager, &repository,
                              RunSettings());
  const LogTail log;
  up2date.configure();
  EXPECT_THAT(log.text(), HasSubstr("add line 'yum ZT_1_0-dist-rpms "
                                    "http://mirror:***@u.example/zt/1.0/dist/' to up2date's sources"));
  EXPECT_THAT(log.text(), Not(HasSubstr("s3cret")));
  EXPECT_EQ(kOriginal + kBlockHead +
                "yum ZT_1_0-dist-rpms http://mirror:s3cret@u.example/zt/1.0/dist/\n"
                "yum ZT_1_0-thirdparty-rpms http://mirror:s3cret@u.example/zt/1.0/thirdparty/\n",
            read_file(kSources));
  EXPECT_EQ(0600u, core_test::mode_of(kSources));
  std::ostringstream seen;
  seen << reader.rdbuf();
  EXPECT_EQ(kOriginal, seen.str());
  up2date.restore();
  EXPECT_EQ(kOriginal, read_file(kSources));
  EXPECT_EQ(0644u, core_test::mode_of(kSources));
}

TEST_F(Up2dateSandbox, AFileTheRunCreatedIsRemovedAgain) {
  ::unlink(kSources.c_str());
  addBuild("http://u.example");
  Up2dateConfigurator up2date("http://u.example/products.inf3", &manager, &repository,
                              RunSettings());
  up2date.configure();
  EXPECT_EQ(kBlockHead +
                "yum ZT_1_0-dist-rpms http://u.example/zt/1.0/dist/\n"
                "yum ZT_1_0-thirdparty-rpms http://u.example/zt/1.0/thirdparty/\n",
            read_file(kSources));
  EXPECT_FALSE(core_test::lexists(kBackup));
  EXPECT_TRUE(core_test::lexists(kMarker));
  up2date.restore();
  EXPECT_FALSE(core_test::lexists(kSources));
  EXPECT_FALSE(core_test::lexists(kMarker));

  // Without product directories nothing is written and nothing is marked.
  SourceManager empty(&repository, true);
  Up2dateConfigurator none("http://u.example/products.inf3", &empty, &repository, RunSettings());
  none.configure();
  EXPECT_FALSE(core_test::lexists(kSources));
  EXPECT_FALSE(core_test::lexists(kMarker));
}

TEST_F(Up2dateSandbox, AnInterruptedRunIsPutBackByTheNextConfigurator) {
  write_file(kBackup, kOriginal);
  write_file(kSources, kOriginal + kBlockHead + "yum OLD-dist-rpms http://old/\n");
  { Up2dateConfigurator up2date("", &manager, &repository, RunSettings()); }
  EXPECT_EQ(kOriginal, read_file(kSources));
  EXPECT_FALSE(core_test::lexists(kBackup));

  // A run that had created the file.
  write_file(kMarker, "");
  { Up2dateConfigurator up2date("", &manager, &repository, RunSettings()); }
  EXPECT_FALSE(core_test::lexists(kSources));
  EXPECT_FALSE(core_test::lexists(kMarker));
}

TEST_F(Up2dateSandbox, AFailingScriptEndsTheConfigureBeforeTheSourcesAreTouched) {
  addBuild("http://u.example");
  write_file(kClientConfig, "noReplaceConfig=[unreadable\n");
  Up2dateConfigurator up2date("http://u.example/products.inf3", &manager, &repository,
                              RunSettings());
  const auto failure = thrown_error([&] { up2date.configure(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Failed to configure the up2date utility.", newest(*failure));
  EXPECT_THAT(failure->getText(), HasSubstr("exited with non-zero status (1)"));
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*failure));
  EXPECT_FALSE(up2date.isConfigured());
  EXPECT_EQ(kOriginal, read_file(kSources));
  EXPECT_FALSE(core_test::lexists(kBackup));
}

TEST_F(Up2dateSandbox, AFailedAppendPutsTheFileBackBeforeTheErrorLeaves) {
  // A small file system for the rhn directory: room for the backup (one
  // page), none for the sources file's second page.
  sh("mkdir -p /opt/rhn && cp -a /etc/sysconfig/rhn/. /opt/rhn/ && "
     "mount -t tmpfs -o size=64k tmpfs /etc/sysconfig/rhn && cp -a /opt/rhn/. /etc/sysconfig/rhn/");
  const std::string full(4096, 'x');
  write_file(kSources, full);
  write_file("/etc/sysconfig/rhn/spare", std::string(4096, 's'));
  sh("dd if=/dev/zero of=/etc/sysconfig/rhn/filler bs=4096 status=none || true");
  ::unlink("/etc/sysconfig/rhn/spare");
  addBuild("http://u.example");
  Up2dateConfigurator up2date("http://u.example/products.inf3", &manager, &repository,
                              RunSettings());
  const auto failure = thrown_error([&] { up2date.configure(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Failed to configure the up2date utility.", newest(*failure));
  EXPECT_THAT(failure->getText(), HasSubstr("No space left on device"));
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*failure));
  EXPECT_EQ(full, read_file(kSources));
  EXPECT_FALSE(core_test::lexists(kBackup));
}

TEST_F(Up2dateSandbox, InAContainerWithDebugTheScriptGetsBothArguments) {
  Opsys::resetProcessState();
  Opsys::setOverrideVendor("RedHat");
  Opsys::setOverrideVersion("el4");
  Opsys::setOverrideEnvironment("zb");
  RunSettings settings;
  settings.debug = true;
  Up2dateConfigurator up2date("", &manager, &repository, settings);
  const LogTail log;
  up2date.configure();
  EXPECT_THAT(log.text(), ::testing::ContainsRegex("Execute command python -E -s /tmp/ziradizi_up2date_[A-Za-z0-9]{6}/"
                                                   "ziradizi_up2date_configure\\.py skip-dummy-selinux debug\n"));
  EXPECT_EQ("debug=2\nnoReplaceConfig=0\npkgSkipList=[\"kernel*\", \"dummy-selinux-*\"]\n",
            read_file(kClientConfig));
}

// ---- The installer

// The selection "base" (bootstrapper zt-boot, zt-base; the actions append
// their word to /opt/zt-actions.log) and "updates" (trv-updates-zt,
// zt-xtrv-updates, trv-hotfix-1).
class Up2dateInstallTest : public Up2dateSandbox {
 protected:
  Up2dateInstallTest() {
    base = component("base");
    base->bootstrapperPackages = {add("zt-boot")};
    base->packages = {add("zt-base")};
    component_test::recordingActions(*base, kActions);
    updates = component("updates");
    updates->packages = {add("trv-updates-zt"), add("zt-xtrv-updates"), add("trv-hotfix-1")};
  }

  Package* add(const std::string& name) { return selection.add(name); }
  RkComponent* component(const std::string& name) { return selection.component(name); }
  std::unique_ptr<InstallUp2date> installer() {
    return std::unique_ptr<InstallUp2date>(
        new InstallUp2date(&repository, &components, nullptr, RunSettings()));
  }
  std::string actions() { return core_test::lexists(kActions) ? read_file(kActions) : ""; }

  tool_test::ToolSelection selection{repository, component_test::buildFor("zt", "RedHat", "el4")};
  ComponentManager& components = selection.components;
  RkComponent* base = nullptr;
  RkComponent* updates = nullptr;
};

TEST_F(Up2dateInstallTest, OrdinaryPackagesThenUpdatesAroundTheActions) {
  for (const bool systemOnly : {false, true}) {
    SCOPED_TRACE(systemOnly);
    sh("rm -f " + kStandin + "/record " + kActions);
    std::unique_ptr<InstallUp2date> up2date = installer();
    const cpkgs_t& list = up2date->resolveAll();
    ASSERT_EQ(5u, list.size());
    EXPECT_EQ(0, up2date->getRequiredSpace());
    const LogTail log;
    up2date->install(systemOnly);
    EXPECT_THAT(standinLines("record"),
                ElementsAre("--nosig -- zt-boot", "--nosig -- zt-boot zt-base zt-xtrv-updates",
                            "--nosig -- trv-updates-zt trv-hotfix-1"));
    EXPECT_EQ("prep\npost\n", actions());
    EXPECT_TRUE(ProductsProgress::instance()->isInstallRunning());
    EXPECT_THAT(log.text(), HasSubstr("Installing packages\n"));
    // up2date's output is shown.
    EXPECT_THAT(log.text(), HasSubstr("up2date-nox: --nosig -- trv-updates-zt trv-hotfix-1\n"));
    EXPECT_THAT(log.text(), HasSubstr("Execute command up2date-nox --nosig -- zt-boot zt-base "
                                      "zt-xtrv-updates \n"));

    const auto again = thrown_error([&] { up2date->resolveAll(); });
    ASSERT_TRUE(again);
    EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 InstallUp2date, line 29.",
              newest(*again));
  }
}

TEST_F(Up2dateInstallTest, UpdatesAloneRunOnceAndNothingRunsNothing) {
  base->selected = false;
  Package* ordinary = updates->packages[1];
  updates->packages.erase(updates->packages.begin() + 1);
  struct Case {
    std::vector<Package*> packages;
    std::vector<std::string> record;
  };
  const Case cases[] = {
      {updates->packages, {"--nosig -- trv-updates-zt trv-hotfix-1"}},
      {{ordinary}, {"--nosig -- zt-xtrv-updates"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packages.size());
    updates->packages = c.packages;
    sh("rm -f " + kStandin + "/record");
    // One installer at a time: each owns the run's ProductsProgress.
    std::unique_ptr<InstallUp2date> up2date = installer();
    EXPECT_EQ(c.packages.size(), up2date->resolveAll().size());
    up2date->install(false);
    EXPECT_EQ(c.record, standinLines("record"));
  }
}

TEST_F(Up2dateInstallTest, AFailingRunStopsTheInstallationAndRunsTheRollback) {
  write_file(kStandin + "/fail-on", "zt-base\n");
  std::unique_ptr<InstallUp2date> up2date = installer();
  up2date->resolveAll();
  const ReportTail report;
  const auto failure = thrown_error([&] { up2date->install(false); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("The up2date utility failed to install the required packages.", newest(*failure));
  EXPECT_EQ((std::vector<int>{6, 1, 3, 3}), codes(*failure));
  // No second run.
  EXPECT_THAT(standinLines("record"),
              ElementsAre("--nosig -- zt-boot", "--nosig -- zt-boot zt-base zt-xtrv-updates"));
  EXPECT_EQ(
      "Up2data failed to install packages:\n"
      "Error: The up2date utility failed to install the required packages.\n\n"
      "Command line: up2date-nox --nosig -- zt-boot zt-base zt-xtrv-updates \n"
      "Return code: 1\n"
      "Output:\nup2date-nox: --nosig -- zt-boot zt-base zt-xtrv-updates\n",
      report.text());
  EXPECT_EQ("prep\npkgs-rollback\n", actions());
}

TEST_F(Up2dateInstallTest, AFailingBootstrapperRunRunsNoAction) {
  write_file(kStandin + "/fail-on", "zt-boot\n");
  std::unique_ptr<InstallUp2date> up2date = installer();
  up2date->resolveAll();
  const auto failure = thrown_error([&] { up2date->install(false); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("The up2date utility failed to install the required packages.", newest(*failure));
  EXPECT_THAT(standinLines("record"), ElementsAre("--nosig -- zt-boot"));
  EXPECT_EQ("", actions());
}

// The command's shell outlives up2date and reports the signal as an exit
// status above 128: a failure, never a success.
TEST_F(Up2dateInstallTest, AnUp2dateEndedByASignalIsAFailure) {
  write_file(kStandin + "/signal", "TERM\n");
  std::unique_ptr<InstallUp2date> up2date = installer();
  up2date->resolveAll();
  const ReportTail report;
  cpkgs_t packages(base->packages.begin(), base->packages.end());
  const auto failure = thrown_error([&] { up2date->installPackages(packages, false); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("The up2date utility failed to install the required packages.", newest(*failure));
  EXPECT_THAT(report.text(), HasSubstr("\nCommand line: up2date-nox --nosig -- zt-base \n"
                                       "Return code: 143\nOutput:\n"));
  EXPECT_THAT(standinLines("installed"), ElementsAre());
}

TEST_F(Up2dateInstallTest, ACancelStopsUp2dateAndWritesNoReport) {
  write_file(kStandin + "/wait", "");
  std::unique_ptr<InstallUp2date> up2date = installer();
  up2date->resolveAll();
  std::thread canceller([] {
    for (int i = 0; i < core_test::time_bound(600) && !core_test::lexists(kStandin + "/started"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Progress::requestCancel(SIGINT);
  });
  const ReportTail report;
  cpkgs_t packages(base->packages.begin(), base->packages.end());
  const auto failure = thrown_error([&] { up2date->installPackages(packages, false); });
  canceller.join();
  ASSERT_TRUE(failure);
  EXPECT_EQ("Failed to run the up2date utility.\nInterrupted by user\n", failure->getText());
  EXPECT_EQ("", report.text());
  // The stand-in ended with the run. The run waits until it has ended, not
  // until it is reaped: its zombie, left to the sandbox's first process,
  // may stand a moment longer.
  EXPECT_EQ("", sh("ps -eo stat=,comm= | awk '$2 == \"up2date-nox\" && $1 !~ /^Z/'"));
}

}  // namespace
