// The yum configurator and installer in the sandbox, one case per sandbox:
// the yum stand-in (tests/standins/yum) as /usr/bin/yum, the real rpm over
// the database at /var/lib/rpm (HOME=/root with its "%_dbpath" macro) holding
// sysbase and zt-old, and the fixture packages and yum catalogue of the tool
// source that make_tool_source.sh generated for the test run. The
// installer's cases put the helper stand-in (tests/standins/yum-helper) at
// the helper's path once the configurator has written the real one.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tinyxml.h>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "package_tools/yum/install_yum.h"
#include "package_tools/tests/tool_test_support.h"
#include "package_tools/yum/yum_configurator.h"
#include "core/fileops.h"
#include "core/opsys.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "error_reports/error_report_stream.h"
#include "error_reports/tests/report_tail.h"
#include "loader/source_manager.h"
#include "loader/source_tarvo.h"
#include "loader/tests/product_test_support.h"
#include "log/log.h"
#include "packages/intern.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "sources/file_fetcher.h"
#include "sources/source_sys.h"
#include "sources/source_url.h"

namespace {

using core_test::catalogue;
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
using tool_test::printed;
using tool_test::sh;

const std::string kSource = YUM_TOOL_SOURCE;
const std::string kRepoFile = YumConfigurator::kRepositoryFile;
const std::string kHelper = YumConfigurator::kHelperPath;
const std::string kStandin = "/opt/yum-standin";
const std::string kHelperStandin = "/opt/yum-helper";
const std::string kActions = "/opt/zt-actions.log";

// The calls the yum stand-in recorded since the last reset.
std::vector<std::string> yumCalls() {
  std::vector<std::string> lines;
  if (!fileops::exists(kStandin + "/record")) return lines;
  std::istringstream in(read_file(kStandin + "/record"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
void resetYumCalls() { ::unlink((kStandin + "/record").c_str()); }

std::string section(const std::string& id, const std::string& name, const std::string& url) {
  return "[" + id + "]\nname=Holvantis product " + name + "\nbaseurl=" + url +
         "\nenabled=0\ngpgcheck=0\n\n";
}

const std::string kHeader =
    "\n## This is temporary appended by Holvantis from Lumrod for \n"
    "## specify source of product's packages for yum.\n";

// The sandbox's rpm base on CentOS 6.2 (ToolSandbox), the yum stand-in as
// /usr/bin/yum, no yum configuration yet, and the log file open, as in
// every run, so that the helper's command lines name it.
class YumSandbox : public tool_test::ToolSandbox {
 protected:
  YumSandbox() : ToolSandbox(kSource, "CentOS", "6.2") {
    ::umask(022);
    sh("install -m 0755 " + std::string(YUM_STANDIN) + " /usr/bin/yum && rm -rf " + kStandin +
       " /etc/yum /etc/yum.repos.d /usr/local/trv && mkdir -p " + kStandin + "/info /etc/yum.repos.d");
    const LogTail opened;
  }

  void addBuild(const std::string& location, const std::string& system = "centos-6") {
    ToolSandbox::addBuild(location, system);
  }

  // The installed "yum" becomes the fixture package of that version (none
  // for ""), and the repository reads the installed packages again.
  void installedYum(const std::string& version) {
    sh("rpm -e --justdb --nodeps yum >/dev/null 2>&1; true");
    if (!version.empty()) {
      sh("rpm -i --justdb " + kSource + "/tools/yum-" + version + "-1.noarch.rpm");
    }
    manager.refreshSystemSource();
    repository.getBriefInfo();
  }
};

// ---- The configurator

TEST_F(YumSandbox, ConfigureWritesTheSectionsThePluginAndTheHelper) {
  addBuild("http://127.0.0.1:8123");
  YumConfigurator yum("", &manager, &repository, RunSettings());
  {
    const LogTail log;
    yum.configure();
    EXPECT_EQ(kHeader + section("ZT_1_0-dist", "ZT_1_0 dist", "http://127.0.0.1:8123/zt/1.0/dist/") +
                  section("ZT_1_0-thirdparty", "ZT_1_0 thirdparty",
                          "http://127.0.0.1:8123/zt/1.0/thirdparty/"),
              read_file(kRepoFile));
    EXPECT_EQ(0644u, core_test::mode_of(kRepoFile));
    EXPECT_THAT(yum.repoIds(), ElementsAre("ZT_1_0-dist", "ZT_1_0-thirdparty"));
    EXPECT_THAT(yumCalls(), ElementsAre("-y install yum-priorities", "clean all"));
    EXPECT_TRUE(fileops::is_file(YumConfigurator::kPrioritiesConf));
    // The very text of package_tools/yum/yum_install.py, executable by root
    // only; chcon fails without SELinux, which is no failure.
    EXPECT_EQ(read_file(YUM_HELPER_TEXT), read_file(kHelper));
    EXPECT_EQ(0700u, core_test::mode_of(kHelper));
    EXPECT_THAT(log.text(), HasSubstr("chcon system_u:object_r:rpm_exec_t:s0 " + kHelper + "\n"));
  }
  // Again, with the plugin in place: yum is only asked to clean its caches.
  resetYumCalls();
  const LogTail log;
  yum.reconfigure();
  EXPECT_THAT(log.text(), HasSubstr("Yum priorities plugin is already installed\n"));
  EXPECT_THAT(yumCalls(), ElementsAre("clean all"));
}

TEST_F(YumSandbox, AMirrorPasswordKeepsTheRepositoryFilePrivate) {
  addBuild("http://user:secret@127.0.0.1:8123");
  write_file(kRepoFile, "old\n");
  ASSERT_EQ(0, ::chmod(kRepoFile.c_str(), 0644));
  YumConfigurator yum("", &manager, &repository, RunSettings());
  yum.configure();
  EXPECT_EQ(0600u, core_test::mode_of(kRepoFile));
  EXPECT_THAT(read_file(kRepoFile), HasSubstr("baseurl=http://user:secret@127.0.0.1:8123/zt/1.0/dist/\n"));
}

TEST_F(YumSandbox, AFileThatCannotBeWrittenFailsTheFirstConfigureWithoutALeftover) {
  struct Case {
    const char* name;
    std::string setUp;
    std::string undo;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"read-only repository directory",
       "mount --bind /etc/yum.repos.d /etc/yum.repos.d && mount -o remount,ro,bind /etc/yum.repos.d",
       "umount /etc/yum.repos.d",
       catalogue("err_filewrite1", kRepoFile.c_str(), "Read-only file system")},
      {"a file where the helper's directory goes", "mkdir -p /usr/local && touch /usr/local/trv",
       "rm /usr/local/trv",
       catalogue("err_mkdir", "/usr/local/trv/bin", "File exists")},
      {"read-only helper directory",
       "mkdir -p /usr/local/trv/bin && mount --bind /usr/local/trv/bin /usr/local/trv/bin && "
       "mount -o remount,ro,bind /usr/local/trv/bin",
       "umount /usr/local/trv/bin",
       catalogue("err_filewrite1", kHelper.c_str(), "Read-only file system")},
      {"no room for the helper",
       "mkdir -p /usr/local/trv/bin && mount -t tmpfs -o size=4k tmpfs /usr/local/trv/bin",
       "umount /usr/local/trv/bin",
       catalogue("err_filewrite2", kHelper.c_str(), "No space left on device")},
  };
  addBuild(kSource);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sh(c.setUp);
    YumConfigurator yum("", &manager, &repository, RunSettings());
    const auto failure = thrown_error([&] { yum.configure(); });
    // No part of a helper is left to be run.
    EXPECT_FALSE(core_test::lexists(kHelper));
    sh(c.undo);
    ASSERT_TRUE(failure);
    EXPECT_THAT(failure->getText(), HasSubstr(c.message));
    EXPECT_EQ(4, failure->getClass());
    EXPECT_FALSE(core_test::lexists(kRepoFile));
    EXPECT_FALSE(yum.isConfigured());
  }
}

TEST_F(YumSandbox, ReconfigureFollowsTheSourcesAndRestoreRemovesOnlyTheRepositoryFile) {
  addBuild(kSource);
  YumConfigurator yum("", &manager, &repository, RunSettings());
  yum.configure();
  EXPECT_THAT(read_file(kRepoFile), HasSubstr("baseurl=file://" + kSource + "/zt/1.0/dist/\n"));
  // The lazy-addon step dropped the thirdparty source.
  for (auto it = manager.sources.begin(); it != manager.sources.end(); ++it) {
    const SourceTarvo* product = dynamic_cast<const SourceTarvo*>(it->get());
    if (product != nullptr && product->getKind() == 't') {
      manager.sources.erase(it);
      break;
    }
  }
  yum.reconfigure();
  EXPECT_EQ(kHeader + section("ZT_1_0-dist", "ZT_1_0 dist", "file://" + kSource + "/zt/1.0/dist/"),
            read_file(kRepoFile));
  EXPECT_THAT(yum.repoIds(), ElementsAre("ZT_1_0-dist"));

  yum.restore();
  EXPECT_FALSE(core_test::lexists(kRepoFile));
  EXPECT_TRUE(fileops::is_file(kHelper));
  EXPECT_TRUE(fileops::is_file(YumConfigurator::kPrioritiesConf));
  yum.restore();  // nothing left to remove: no failure
}

TEST_F(YumSandbox, LookUpsAskYumInfo) {
  write_file(kStandin + "/info/zt-a", "Name        : zt-a\nVersion     : 1.2\nRelease     : 3\n");
  write_file(kStandin + "/info/zt-b", "Version     : 1.2\n");
  write_file(kStandin + "/info/zt-c",
             "Installed Packages\nVersion     : 1.0\nRelease     : 1\nAvailable Packages\n"
             "Version     : 1.4\nRelease     : 2\n");
  write_file(kStandin + "/info/zt-empty", "Loaded plugins: priorities\n");
  YumConfigurator yum("", &manager, &repository, RunSettings());
  yum.configure();
  struct Case {
    const char* name;
    std::string version;  // "" when nothing is found
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"zt-a", "zt-a-1.2-3", ""},
      {"zt-b", "zt-b-1.2", ""},
      {"zt-c", "zt-c-1.4-2", ""},
      {"zt-none", "", "Error: ziradizi: Error in execution of yum\n"},
      {"zt-empty", "", "Package zt-empty is not found in yum repos\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LogTail log;
    const Package* found = yum.getPackage(c.name);
    if (c.version.empty()) {
      EXPECT_EQ(nullptr, found);
      EXPECT_THAT(log.text(), HasSubstr(c.logged));
      continue;
    }
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(c.version, printed(*found));
    EXPECT_EQ("package_from_yum_info", found->getFilename());
    EXPECT_EQ('u', found->getType());
    EXPECT_NE(nullptr, dynamic_cast<const RPMPackage*>(found));
    EXPECT_THAT(log.text(), HasSubstr("env LANG=C LC_ALL=C yum info " + std::string(c.name) +
                                      " 2>/dev/null"));
  }
  resetYumCalls();
  EXPECT_EQ(nullptr, yum.getPackage("$(touch /tmp/pwned)"));
  EXPECT_THAT(yumCalls(), ElementsAre("info $(touch /tmp/pwned)"));
  EXPECT_FALSE(core_test::lexists("/tmp/pwned"));
}

// ---- Making yum usable

TEST_F(YumSandbox, EnsureYumChecksTheSystemsYum) {
  struct Case {
    const char* name;
    std::string vendor;
    std::string version;
    std::string installed;  // the fixture version of "yum"; "" none
    bool upgradable;        // the stand-in can bring yum to 3.2.22
    std::string minimal;    // the declared minimal version
    bool accepted;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"CentOS 6", "CentOS", "6.2", "3.2.19", false, "", true, {}},
      {"RedHat el6", "RedHat", "el6", "3.2.19", false, "", true, {}},
      {"CloudLinux", "CloudLinux", "5.5", "3.2.19", false, "", true, {}},
      {"CentOS 5, no yum package", "CentOS", "5.5", "", false, "", true, {}},
      {"CentOS 5 with 3.2.22", "CentOS", "5.5", "3.2.22", false, "", true, {}},
      {"CentOS 5 upgraded", "CentOS", "5.5", "3.2.19", true, "", true, {"-y install yum"}},
      {"CentOS 5 not upgraded", "CentOS", "5.5", "3.2.19", false, "", false, {"-y install yum"}},
      {"minimal version satisfied", "CentOS", "5.5", "3.2.22", false, "3.2.22", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os(c.vendor, c.version);
    installedYum(c.installed);
    resetYumCalls();
    ::unlink((kStandin + "/upgrade").c_str());
    if (c.upgradable) write_file(kStandin + "/upgrade", kSource + "/tools/yum-3.2.22-1.noarch.rpm\n");
    manager.yumMinimalVersion = c.minimal;
    YumConfigurator yum("", &manager, &repository, RunSettings());
    const LogTail log;
    const ReportTail report;
    const auto failure = thrown_error([&] { yum.ensureYum(); });
    EXPECT_EQ(c.calls, yumCalls());
    if (c.accepted) {
      EXPECT_FALSE(failure) << failure->getText();
      EXPECT_THAT(log.text(), HasSubstr("Notice: seems yum is ready to use\n."));
    } else {
      ASSERT_TRUE(failure);
      EXPECT_EQ(catalogue("err_yum_version_unsupported") + "\n", failure->getText());
      EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*failure));
      EXPECT_EQ("Warning: Attemt to update Yum utility failed.\nYum version 3.2.19 not supported\n",
                report.text());
    }
    if (!c.calls.empty()) {
      EXPECT_THAT(log.text(), HasSubstr("Trying to update Yum utility...\n"));
    }
    if (c.upgradable) {
      EXPECT_EQ("3.2.22\n", sh("rpm -q --queryformat '%{VERSION}\\n' yum"));
    }
    if (!c.minimal.empty()) {
      EXPECT_THAT(log.text(), HasSubstr("DEBUG: yum version is satisfied to minimal required.\n"));
    }
  }

  sh("rm /usr/bin/yum");
  manager.yumMinimalVersion.clear();
  YumConfigurator yum("", &manager, &repository, RunSettings());
  const auto missing = thrown_error([&] { yum.ensureYum(); });
  ASSERT_TRUE(missing);
  EXPECT_EQ("The Yum utility is not installed in your system.", newest(*missing));
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*missing));
}

TEST_F(YumSandbox, ADeclaredYumCatalogueInstallsYum) {
  os("CentOS", "5.5");
  RunSettings settings;
  settings.targetDirectory = target.path();
  manager.yumMinimalVersion = "3.2.22";
  manager.yumSource = kSource + "/yumcat/products.inf3";
  YumConfigurator yum("", &manager, &repository, settings);
  const LogTail log;
  yum.ensureYum();
  const std::string text = log.text();
  const std::vector<std::string> steps = {"DEBUG: need install/upgrade yum.\n",
                                          "Trying to update Yum utility...\n",
                                          "Detecting installed product components.\n",
                                          "Yum was successfully installed/upgraded.\n",
                                          "Notice: seems yum is ready to use\n."};
  std::size_t at = 0;
  for (const std::string& step : steps) {
    SCOPED_TRACE(step);
    const std::size_t found = text.find(step, at);
    ASSERT_NE(std::string::npos, found);
    at = found + step.size();
  }
  EXPECT_EQ("3.2.22\n", sh("rpm -q --queryformat '%{VERSION}\\n' yum"));
  EXPECT_TRUE(yumCalls().empty());
  // The run's own repository sees the new yum.
  const Package* installed = repository.findSystemPackage(intern("yum"));
  ASSERT_NE(nullptr, installed);
  EXPECT_EQ("yum-3.2.22-1.noarch", printed(*installed));
}

TEST_F(YumSandbox, AYumCatalogueThatCannotBeReadFailsUnchanged) {
  os("CentOS", "5.5");
  RunSettings settings;
  settings.targetDirectory = target.path();
  manager.yumMinimalVersion = "3.2.22";
  manager.yumSource = scratch / "missing/products.inf3";
  // What reading that catalogue alone gives.
  const auto direct = thrown_error([&] {
    const FileFetcher fetcher(SourceUrl(SourceUrl(manager.yumSource).getDirectory()), target.path());
    BuildManager catalogue(fetcher, "products.inf3", true);
  });
  ASSERT_TRUE(direct);
  YumConfigurator yum("", &manager, &repository, settings);
  const auto failure = thrown_error([&] { yum.ensureYum(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(direct->getText(), failure->getText());
  EXPECT_EQ(codes(*direct), codes(*failure));
}

// ---- The installer

// A configured yum (sections ZT_1_0-dist and ZT_1_0-thirdparty) whose
// helper is the stand-in, which records its calls in kActions, where the
// actions of the selection (tool_test::BaseAndExtra) write too.
class YumInstallTest : public YumSandbox {
 protected:
  YumInstallTest() {
    addBuild(kSource);
    yum.configure();
    sh("install -m 0755 " + std::string(YUM_HELPER_STANDIN) + " " + kHelper + " && rm -rf " +
       kHelperStandin + " && mkdir -p " + kHelperStandin);
    ::setenv("YUM_HELPER_RECORD", kActions.c_str(), 1);
  }
  ~YumInstallTest() override {
    ::unsetenv("YUM_HELPER_RECORD");
    dropSources();
  }

  std::unique_ptr<InstallYum> installer() {
    return std::unique_ptr<InstallYum>(
        new InstallYum(&repository, &components, &yum, RunSettings()));
  }
  void answer(const std::string& file, const std::string& text) {
    write_file(kHelperStandin + "/" + file, text);
  }
  // The helper's command line as the log file makes it.
  std::string helper(const std::string& rest) {
    return "yum_install -e ZT_1_0-dist -e ZT_1_0-thirdparty " + rest.substr(0, 2) + " -l " +
           Log::getFileName() + rest.substr(2);
  }

  YumConfigurator yum{"", &manager, &repository, RunSettings()};
  tool_test::ToolSelection selection{repository, component_test::buildFor("zt", "CentOS", "6.2")};
  ComponentManager& components = selection.components;
  tool_test::BaseAndExtra chosen{selection, kActions};
  RkComponent* base = chosen.base;
  RkComponent* extra = chosen.extra;
};

TEST_F(YumInstallTest, ResolveAllAddsARemoverPerPackageThatYumRemoves) {
  const LogTail log;
  answer("solve.out", "[zt-base], [zt-z]\n+ zt-base\n+ zt-lib\n- zt-old\n-\n-zt-x\n");
  answer("solve.err", "yum_install: repository base is not enabled\n");
  std::unique_ptr<InstallYum> installer = this->installer();
  const cpkgs_t& list = installer->resolveAll();
  EXPECT_THAT(printed(list), ElementsAre("zt-boot-1.0-1/b", "zt-base-1.0-1/b", "zt-extra-1.0-1/b",
                                         "dummy_obsoleter_zt-old-0.0/d"));
  EXPECT_EQ(0, installer->getRequiredSpace());
  EXPECT_EQ(helper("-s -i zt-base -i zt-boot -i zt-extra") + "\n", read_file(kActions));
  EXPECT_THAT(log.text(), HasSubstr("  add to remove list dummy_obsoleter_zt-old-0.0\n"));
  EXPECT_THAT(log.text(), HasSubstr("-zt-x\nyum_install: repository base is not enabled\n\n"));
}

TEST_F(YumInstallTest, AFailedSolveRunStopsWithTheReportBlock) {
  answer("solve.out", "[zt-base], [zt-z]\n");
  answer("solve.err", "yum_install: solving failed\n");
  for (const char* end : {"status", "signal"}) {
    SCOPED_TRACE(end);
    // The signal ends the shell that runs the helper too: the runner sees
    // an end by a signal, not an exit status.
    const bool signal = std::string(end) == "signal";
    ::unlink((kHelperStandin + "/solve.status").c_str());
    answer(std::string("solve.") + end, signal ? "TERM\n" : "1\n");
    std::unique_ptr<InstallYum> installer = this->installer();
    const ReportTail report;
    const auto failure = thrown_error([&] { installer->resolveAll(); });
    ASSERT_TRUE(failure);
    EXPECT_EQ("The Yum utility failed to install the required packages.\n", failure->getText());
    EXPECT_EQ((std::vector<int>{6, 1, 3, 3}), codes(*failure));
    EXPECT_EQ("Yum failed to resolve packages:\nError: The Yum utility failed to install the "
              "required packages.\n\nCommand line: /usr/local/trv/bin/" +
                  helper("-s -i zt-base -i zt-boot -i zt-extra") +
                  "\nInput:\n\nOutput:\n[zt-base], [zt-z]\nyum_install: solving failed\n\n",
              report.text());
    ::unlink((kHelperStandin + "/solve." + end).c_str());
  }
}

TEST_F(YumInstallTest, InstallRunsTheHelperAroundTheActionsWhateverSystemOnlySays) {
  for (const bool systemOnly : {false, true}) {
    SCOPED_TRACE(systemOnly);
    ::unlink(kActions.c_str());
    std::unique_ptr<InstallYum> installer = this->installer();
    installer->resolveAll();
    const LogTail log;
    installer->install(systemOnly);
    EXPECT_EQ(helper("-s -i zt-base -i zt-boot -i zt-extra") + "\n" + helper("-p -i zt-boot") +
                  "\nprep\n" + helper("-p -i zt-base -i zt-boot -i zt-extra") + "\npost\n",
              read_file(kActions));
    EXPECT_TRUE(ProductsProgress::instance()->isInstallRunning());
    // One step, "install": no download, no "install_start".
    EXPECT_THAT(log.text(), HasSubstr("Progress::stage: --- 4/4 (1 steps)"));
    EXPECT_THAT(log.text(), HasSubstr("Progress::step: 1/1 Installing packages\nInstalling packages\n"));
    EXPECT_THAT(log.text(), Not(HasSubstr("Progress::step: 2/")));
  }
}

TEST_F(YumInstallTest, AFailedMainRunRunsThePackageFailureActions) {
  base->bootstrapperPackages.clear();
  answer("perform.out", "Installing: zt-base [1/2]\n");
  answer("perform.status", "1\n");
  std::unique_ptr<InstallYum> installer = this->installer();
  installer->resolveAll();
  const ReportTail report;
  const LogTail log;
  const auto failure = thrown_error([&] { installer->install(false); });
  ASSERT_TRUE(failure);
  const std::string text =
      "Failed to run the Yum utility.\nThe Yum utility failed to install the required packages.\n";
  EXPECT_EQ(text, failure->getText());
  EXPECT_EQ((std::vector<int>{6, 1, 3, 3}), codes(*failure));
  EXPECT_EQ("Yum failed to install packages:\nError: " + text + "\nCommand line: /usr/local/trv/bin/" +
                helper("-p -i zt-base -i zt-extra") +
                "\nInput:\n\nOutput:\nInstalling: zt-base [1/2]\n\n",
            report.text());
  EXPECT_THAT(log.text(), HasSubstr("DEBUG: Bootstrapper::performPkgsFailureActions\n"));
  EXPECT_THAT(read_file(kActions), testing::EndsWith("\nprep\n" + helper("-p -i zt-base -i zt-extra") +
                                                     "\npkgs-rollback\n"));
}

TEST_F(YumInstallTest, AFailedBootstrapperRunRunsNoAction) {
  answer("perform.status", "1\n");
  std::unique_ptr<InstallYum> installer = this->installer();
  installer->resolveAll();
  const auto failure = thrown_error([&] { installer->install(false); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Failed to run the Yum utility.\nThe Yum utility failed to install the required "
            "packages.\n",
            failure->getText());
  EXPECT_THAT(read_file(kActions), testing::EndsWith("\n" + helper("-p -i zt-boot") + "\n"));
}

TEST_F(YumInstallTest, ACancelDuringTheHelperPassesWithoutOuterMessageOrBlock) {
  base->bootstrapperPackages.clear();
  answer("perform.wait", "");
  std::unique_ptr<InstallYum> installer = this->installer();
  installer->resolveAll();
  std::thread cancel([] {
    for (int i = 0; i < core_test::time_bound(600) && !core_test::lexists(kHelperStandin + "/perform.waiting"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Progress::requestCancel(SIGINT);
  });
  const ReportTail report;
  const auto failure = thrown_error([&] { installer->install(false); });
  cancel.join();
  ASSERT_TRUE(failure);
  EXPECT_EQ((std::vector<std::string>{catalogue("user_canceled")}),
            std::vector<std::string>(failure->getMessages().begin(), failure->getMessages().end()));
  EXPECT_THAT(report.text(), Not(HasSubstr("Yum failed")));
  EXPECT_THAT(read_file(kActions), testing::EndsWith("\npkgs-rollback\n"));
}

}  // namespace
