// The zypper configurator and installer against the real zypper and rpm,
// one sandbox per case, over the tool source that make_tool_source.sh
// generated for the test run: the sandbox's rpm database at /var/lib/rpm
// (HOME=/root with its "%_dbpath" macro) holds sysbase (glibc and /bin/sh,
// which zypper's system check and the scriptlets need) and zt-old.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tinyxml.h>

#include "catalogue/build.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "package_tools/zypper/install_zypper.h"
#include "package_tools/tests/tool_test_support.h"
#include "package_tools/zypper/zypper_configurator.h"
#include "core/fileops.h"
#include "core/opsys.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "error_reports/error_report_stream.h"
#include "error_reports/tests/report_tail.h"
#include "loader/source_manager.h"
#include "loader/source_tarvo.h"
#include "loader/tests/product_test_support.h"
#include "messages/messages.h"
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

const std::string kSource = ZYPPER_TOOL_SOURCE;
const std::string kReplay = ZYPPER_REPLAY;
// The dry run's output at its old fixed name in /tmp, which nothing uses now.
const std::string kOldOutput = "/tmp/rk3_zypper_output.xml";
const std::string kActions = "/opt/zt-actions.log";

// zypper's repositories as "<alias> <url>" lines, in zypper's order.
std::vector<std::string> zypperRepositories() {
  int status = 0;
  const std::string xml = core_test::command_output("zypper -x lr 2>&1", &status);
  // 6: no repository defined.
  EXPECT_TRUE(status == 0 || status == 6 * 256) << xml;
  std::vector<std::string> out;
  const std::regex repo("<repo alias=\"([^\"]*)\"[^>]*>[\\s\\S]*?<url>([^<]*)</url>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), repo); it != std::sregex_iterator();
       ++it) {
    out.push_back((*it)[1].str() + " " + (*it)[2].str());
  }
  return out;
}

// The sandbox's rpm base on SuSE 11.1.
class ZypperSandbox : public tool_test::ToolSandbox {
 protected:
  ZypperSandbox() : ToolSandbox(kSource, "SuSE", "11.1") {}

  void addBuild(const std::string& location, const std::string& system = "suse-11") {
    ToolSandbox::addBuild(location, system);
  }
};

// ---- The configurator

TEST_F(ZypperSandbox, CheckZypperAsksForTheToolAndItsVersion) {
  ZypperConfigurator zypper("", &manager, &repository, RunSettings());
  {
    const LogTail log;
    zypper.checkZypper();  // no "zypper" package: no version check
    EXPECT_THAT(log.text(), HasSubstr("Notice: seems zypper is ready to use\n"));
  }
  struct Case {
    const char* file;
    bool accepted;
  };
  for (const Case& c : {Case{"zypper-0.11.5-1", false}, Case{"zypper-0.11.6-1", true},
                        Case{"zypper-1.0-1", true}}) {
    SCOPED_TRACE(c.file);
    sh("rpm -U --oldpackage --justdb " + kSource + "/tools/" + c.file + ".noarch.rpm");
    manager.refreshSystemSource();
    const ReportTail report;
    const auto failure = thrown_error([&] { zypper.checkZypper(); });
    EXPECT_EQ(!c.accepted, failure.has_value());
    if (failure) {
      EXPECT_EQ("Info: zypper version is 0.11.5\n", report.text());
      EXPECT_EQ(catalogue("err_zypper_version_unsupported"), newest(*failure));
      EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*failure));
    }
  }
  sh("mv /usr/bin/zypper /usr/bin/zypper.away");
  const auto missing = thrown_error([&] { zypper.checkZypper(); });
  sh("mv /usr/bin/zypper.away /usr/bin/zypper");
  ASSERT_TRUE(missing);
  EXPECT_EQ("The Zypper utility is not installed in your system.", newest(*missing));
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*missing));
}

TEST_F(ZypperSandbox, ConfigureAddsTheProductRepositoriesAndRestoreRemovesThem) {
  // The update source over loopback HTTP; the repositories are added, not
  // refreshed, so zypper never needs the server.
  addBuild("http://127.0.0.1:8123");
  sh("zypper addrepo -t rpm-md " + kSource + "/sysrepo own");
  ZypperConfigurator zypper("", &manager, &repository, RunSettings());
  const LogTail log;
  zypper.configure();
  EXPECT_EQ(ZypperConfigurator::kVendorText, read_file(ZypperConfigurator::kVendorFile));
  EXPECT_THAT(log.text(), HasSubstr("Configuring zypper sources...\n"));
  EXPECT_THAT(zypperRepositories(),
              ElementsAre("ZT_1_0-dist http://127.0.0.1:8123/zt/1.0/dist/",
                          "ZT_1_0-thirdparty http://127.0.0.1:8123/zt/1.0/thirdparty/",
                          "own dir:" + kSource + "/sysrepo"));
  EXPECT_THAT(zypper.repositoryIds(), ElementsAre("ZT_1_0-dist", "ZT_1_0-thirdparty"));

  zypper.restore();
  EXPECT_THAT(log.text(), HasSubstr("Restoring zypper sources...\n"));
  EXPECT_THAT(zypperRepositories(), ElementsAre("own dir:" + kSource + "/sysrepo"));
  EXPECT_TRUE(fileops::is_file(ZypperConfigurator::kVendorFile));
  // A second restore asks for the same removals, harmlessly.
  const LogTail again;
  zypper.restore();
  EXPECT_THAT(again.text(), HasSubstr("zypper removerepo ZT_1_0-thirdparty"));
  EXPECT_THAT(zypperRepositories(), ElementsAre("own dir:" + kSource + "/sysrepo"));
}

// The names in zypper's credentials directory, with their modes ("" when
// the directory is missing).
std::string credentialsFiles() {
  return core_test::command_output("cd /etc/zypp/credentials.d 2>/dev/null && stat -c '%n %a' * 2>/dev/null");
}

// A login in the update source's URL: each repository names a credentials
// file of its own, root's alone, which goes with it; zypper's repository
// files, its command lines and the log never hold the password. A file that
// an interrupted run left goes at the first configure, another program's
// stays.
TEST_F(ZypperSandbox, ALoginGoesToACredentialsFileThatGoesWithItsRepository) {
  addBuild("http://zz:S3cr%2Fet@127.0.0.1:8123");
  sh("mkdir -p /etc/zypp/credentials.d && echo left >/etc/zypp/credentials.d/ziradizi-7 && "
     "echo own >/etc/zypp/credentials.d/other");
  ZypperConfigurator zypper("", &manager, &repository, RunSettings());
  const LogTail log;
  zypper.configure();
  EXPECT_THAT(zypperRepositories(),
              ElementsAre("ZT_1_0-dist http://127.0.0.1:8123/zt/1.0/dist/?credentials=ziradizi-1",
                          "ZT_1_0-thirdparty http://127.0.0.1:8123/zt/1.0/thirdparty/"
                          "?credentials=ziradizi-2"));
  EXPECT_EQ("other 644\nziradizi-1 600\nziradizi-2 600\n", credentialsFiles());
  EXPECT_EQ("username=zz\npassword=S3cr/et\n", read_file("/etc/zypp/credentials.d/ziradizi-2"));
  // zypper keeps the logins of the URLs it is given in root's .zypp.
  EXPECT_EQ("", sh("grep -rl S3cr /etc/zypp/repos.d /root/.zypp 2>/dev/null; true"));
  EXPECT_THAT(log.text(), Not(HasSubstr("S3cr")));
  EXPECT_THAT(log.text(), HasSubstr("remove /etc/zypp/credentials.d/ziradizi-7, which an earlier "
                                    "run left\n"));

  zypper.reconfigure();
  EXPECT_EQ("other 644\nziradizi-1 600\nziradizi-2 600\n", credentialsFiles());
  zypper.restore();
  EXPECT_TRUE(zypperRepositories().empty());
  EXPECT_EQ("other 644\n", credentialsFiles());
}

// A repository that cannot be added takes its login with it, and so does a
// first configure that fails on a later one; a login that the file cannot
// hold is refused before anything is written.
TEST_F(ZypperSandbox, ALoginLeavesWithARepositoryThatFails) {
  addBuild("http://zz:pw@127.0.0.1:8123");
  sh("mkdir -p /etc/zypp/repos.d && mount --bind /etc/zypp/repos.d /etc/zypp/repos.d && "
     "mount -o remount,ro,bind /etc/zypp/repos.d");
  ZypperConfigurator failing("", &manager, &repository, RunSettings());
  const auto failure = thrown_error([&] { failing.configure(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Unable to add repository to zypper", newest(*failure));
  EXPECT_EQ("", credentialsFiles());
  sh("umount /etc/zypp/repos.d");

  for (const char* location : {"http://zz:%20pw@127.0.0.1:8123", "http://:pw@127.0.0.1:8123",
                               "http://zz:p%0Aw@127.0.0.1:8123"}) {
    SCOPED_TRACE(location);
    manager.sources.clear();
    addBuild(location);
    ZypperConfigurator zypper("", &manager, &repository, RunSettings());
    const auto refusal = thrown_error([&] { zypper.configure(); });
    ASSERT_TRUE(refusal);
    const std::string url = std::string(location) + "/zt/1.0/dist/";
    EXPECT_EQ(catalogue("err_zypper_login", maskLocationPassword(url)), newest(*refusal));
    EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), codes(*refusal));
    EXPECT_TRUE(zypperRepositories().empty());
    EXPECT_EQ("", credentialsFiles());
  }
}

TEST_F(ZypperSandbox, ALocalSourceAndALeftoverAliasAreAddedAgain) {
  addBuild(kSource);
  sh("zypper addrepo -t rpm-md " + kSource + "/sysrepo ZT_1_0-dist");
  ZypperConfigurator zypper("", &manager, &repository, RunSettings());
  const LogTail log;
  zypper.configure();
  EXPECT_THAT(log.text(), HasSubstr("Info: zypper return non-zero code: try to remove this ID and "
                                    "add it again.\n"));
  EXPECT_THAT(zypperRepositories(),
              ElementsAre("ZT_1_0-dist dir:" + kSource + "/zt/1.0/dist",
                          "ZT_1_0-thirdparty dir:" + kSource + "/zt/1.0/thirdparty"));
}

TEST_F(ZypperSandbox, ReadOnlyDirectoriesFailTheRepositoryButNotTheVendorFile) {
  addBuild(kSource);
  sh("mkdir -p /etc/zypp/vendors.d /etc/zypp/repos.d && for d in /etc/zypp/repos.d /etc/zypp/vendors.d; do "
     "mount --bind $d $d && mount -o remount,ro,bind $d || exit 1; done");
  ZypperConfigurator zypper("", &manager, &repository, RunSettings());
  const LogTail log;
  const auto failure = thrown_error([&] { zypper.configure(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Unable to add repository to zypper", newest(*failure));
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*failure));
  EXPECT_THAT(log.text(), HasSubstr("Warning: cannot write /etc/zypp/vendors.d/holvantis.vendor: "
                                    "Read-only file system\n"));
  EXPECT_THAT(log.text(), testing::ContainsRegex(
                              "DEBUG: Unable to add ZT_1_0-dist to zypper: exit code is [1-9][0-9]*\\.\n"));
  EXPECT_FALSE(zypper.isConfigured());
}

TEST_F(ZypperSandbox, TwoSourcesOfOneIdFailAndTheFirstConfigureUndoesItsRepositories) {
  addBuild(kSource);
  addBuild(kSource, "centos-6");
  ZypperConfigurator zypper("", &manager, &repository, RunSettings());
  const auto failure = thrown_error([&] { zypper.configure(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Unable to configure sources to zypper: Used Release and Addons have not uniq IDs.",
            newest(*failure));
  EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), codes(*failure));
  EXPECT_TRUE(zypperRepositories().empty());
  EXPECT_TRUE(zypper.repositoryIds().empty());
}

TEST_F(ZypperSandbox, ReconfigureAddsNothingTwiceAndRemovesADroppedSource) {
  addBuild(kSource);
  ZypperConfigurator zypper("", &manager, &repository, RunSettings());
  zypper.configure();
  {
    const LogTail log;
    zypper.reconfigure();
    EXPECT_THAT(log.text(), HasSubstr("Configuring zypper sources...\n"));
    EXPECT_THAT(log.text(), Not(HasSubstr("zypper addrepo")));
    EXPECT_THAT(log.text(), Not(HasSubstr("zypper removerepo")));
  }
  // The lazy-addon step dropped the thirdparty source.
  for (auto it = manager.sources.begin(); it != manager.sources.end(); ++it) {
    const SourceTarvo* product = dynamic_cast<const SourceTarvo*>(it->get());
    if (product != nullptr && product->getKind() == 't') {
      manager.sources.erase(it);
      break;
    }
  }
  const LogTail log;
  zypper.reconfigure();
  EXPECT_THAT(log.text(), HasSubstr("zypper removerepo ZT_1_0-thirdparty"));
  EXPECT_THAT(zypper.repositoryIds(), ElementsAre("ZT_1_0-dist"));
  EXPECT_THAT(zypperRepositories(), ElementsAre("ZT_1_0-dist dir:" + kSource + "/zt/1.0/dist"));
}

TEST_F(ZypperSandbox, ARemovalThatFailsAtRestoreIsLoggedAndTheNextOneRuns) {
  addBuild(kSource);
  ZypperConfigurator zypper("", &manager, &repository, RunSettings());
  zypper.configure();
  sh("mount --bind /etc/zypp/repos.d /etc/zypp/repos.d && mount -o remount,ro,bind "
     "/etc/zypp/repos.d");
  const LogTail log;
  zypper.restore();
  for (const char* id : {"ZT_1_0-dist", "ZT_1_0-thirdparty"}) {
    EXPECT_THAT(log.text(), testing::ContainsRegex(std::string("Warning: zypper removerepo ") + id +
                                                   " failed with exit code [1-9][0-9]*; the "
                                                   "repository stays configured.\n"));
  }
}

TEST_F(ZypperSandbox, LookUpsAskZypperInfo) {
  sh("zypper addrepo -t rpm-md " + kSource + "/sysrepo own");
  ZypperConfigurator zypper("", &manager, &repository, RunSettings());
  zypper.configure();
  const LogTail log;
  Package* found = zypper.getPackage("zt-sysdep");
  ASSERT_NE(nullptr, found);
  EXPECT_EQ("zt-sysdep-2.0-1", printed(*found));
  EXPECT_EQ("package_from_zypper_info", found->getFilename());
  EXPECT_EQ('u', found->getType());
  EXPECT_NE(nullptr, dynamic_cast<RPMPackage*>(found));
  EXPECT_THAT(log.text(), HasSubstr("Zypper output: Version        : 2.0-1\n"));
  EXPECT_THAT(log.text(), HasSubstr("env LANG=C LC_ALL=C zypper --non-interactive --no-gpg-checks "
                                    "info zt-sysdep 2>/dev/null"));

  EXPECT_EQ(nullptr, zypper.getPackage("zt-none"));
  EXPECT_THAT(log.text(), HasSubstr("Package zt-none is not found in zypper repos\n"));
  EXPECT_EQ(nullptr, zypper.getPackage("$(touch /tmp/pwned)"));
  EXPECT_FALSE(core_test::lexists("/tmp/pwned"));
}

// ---- The installer

// The selection "base" (bootstrapper zt-boot, zt-base; the actions append
// their word to /opt/zt-actions.log) and "extra" (zt-extra, remove list
// zt-old), with the build and thirdparty directories as zypper
// repositories.
class ZypperInstallTest : public ZypperSandbox {
 protected:
  ZypperInstallTest() {
    sh("zypper addrepo -t rpm-md " + kSource + "/zt/1.0/dist dist && zypper addrepo -t rpm-md " +
       kSource + "/zt/1.0/thirdparty thirdparty");
  }
  ~ZypperInstallTest() override { dropSources(); }

  Package* add(const std::string& name) { return selection.add(name); }
  RkComponent* component(const std::string& name) { return selection.component(name); }
  std::unique_ptr<InstallZypper> installer() {
    return std::unique_ptr<InstallZypper>(
        new InstallZypper(&repository, &components, nullptr, RunSettings()));
  }
  // Uses the replaying stand-in as "zypper" from now on: a copy outside
  // /tmp, which a case may cover, wherever the source tree lies (a link
  // into a checkout under /tmp would then lead nowhere).
  void replay(const std::string& answer, int status) {
    sh("mkdir -p /opt/replay/bin && install -m 0755 " + kReplay + " /opt/replay/bin/zypper");
    write_file("/opt/replay/answer.xml", answer);
    if (std::string(std::getenv("PATH")).compare(0, 16, "/opt/replay/bin:") != 0) {
      ::setenv("PATH", (std::string("/opt/replay/bin:") + std::getenv("PATH")).c_str(), 1);
    }
    ::setenv("ZYPPER_REPLAY_FILE", "/opt/replay/answer.xml", 1);
    ::setenv("ZYPPER_REPLAY_STATUS", std::to_string(status).c_str(), 1);
  }
  std::string installed() { return sh("rpm -qa --queryformat '%{NAME}\\n' | sort | tr '\\n' ' '"); }

  tool_test::ToolSelection selection{repository, component_test::buildFor("zt", "SuSE", "11.1")};
  ComponentManager& components = selection.components;
  tool_test::BaseAndExtra chosen{selection, kActions};
  RkComponent* base = chosen.base;
  RkComponent* extra = chosen.extra;
};

TEST_F(ZypperInstallTest, ResolveAndInstallThroughZypper) {
  std::unique_ptr<InstallZypper> zypper = installer();
  {
    const LogTail log;
    const cpkgs_t& list = zypper->resolveAll();
    EXPECT_THAT(printed(list),
                ElementsAre("zt-boot-1.0-1/b", "zt-base-1.0-1/b", "zt-extra-1.0-1/b",
                            "zt-lib-1.0-1/u", "dummy_obsoleter_zt-old-0.0/d"));
    EXPECT_THAT(log.text(), HasSubstr("Determining the packages that need to be installed.\n"));
    EXPECT_THAT(log.text(), HasSubstr("  add to install list zt-lib-1.0-1\n"));
    EXPECT_THAT(log.text(), HasSubstr("--force-resolution -- zt-boot zt-base zt-extra -zt-old \n"));
    EXPECT_EQ(0600u, core_test::mode_of(zypper->outputPath()));
    EXPECT_THAT(read_file(zypper->outputPath()), HasSubstr("<install-summary"));
    EXPECT_EQ(0, zypper->getRequiredSpace());
  }
  // The dry run's white space setting did not outlive it.
  TiXmlDocument later;
  ASSERT_TRUE(tinybind::guardedParse(later, "<m>\n  v\n</m>").ok());
  EXPECT_EQ("v", tinybind::text(later.RootElement()));

  {
    const LogTail log;
    zypper->install(false);
    EXPECT_EQ("prep\npost\n", read_file(kActions));
    EXPECT_EQ("sysbase zt-base zt-boot zt-extra zt-lib ", installed());
    EXPECT_TRUE(ProductsProgress::instance()->isInstallRunning());
    // The bootstrapper packages first, alone, then everything.
    EXPECT_THAT(log.text(), HasSubstr("--force-resolution -- zt-boot \n"));
    EXPECT_THAT(log.text(),
                HasSubstr("--force-resolution -- zt-boot zt-base zt-extra zt-lib -zt-old -zt-old \n"));
  }
  const std::string output = zypper->outputPath();
  EXPECT_TRUE(core_test::lexists(output));
  zypper.reset();
  // The output goes with its directory after a successful installation.
  EXPECT_FALSE(core_test::lexists(fileops::dirname(output)));
}

TEST_F(ZypperInstallTest, AFailingDryRunShowsZyppersMessages) {
  extra->packages = {add("zt-none")};
  std::unique_ptr<InstallZypper> zypper = installer();
  const ReportTail report;
  const LogTail log;
  const auto failure = thrown_error([&] { zypper->resolveAll(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Installation will not continue", newest(*failure));
  EXPECT_EQ((std::vector<int>{5, 1, 1, 3}), codes(*failure));
  const std::string command =
      "zypper --non-interactive --no-gpg-checks --xmlout install --dry-run --force-resolution -- "
      "zt-boot zt-base zt-none -zt-old ";
  EXPECT_THAT(report.text(), testing::EndsWith("\nNo provider of 'zt-none' found.\n\n"
                                              "Zypper failed to resolve packages:\nCommand line: " +
                                              command + "\nReturn code: 104\n"));
  EXPECT_THAT(report.text(), testing::StartsWith("zypper exited with code 104\n\nLoading"));
  EXPECT_THAT(log.text(), Not(HasSubstr("Zypper failed to resolve packages:")));
}

TEST_F(ZypperInstallTest, ReplayedAnswers) {
  const std::string summary =
      "<stream><install-summary><to-install>"
      "<solvable type=\"patch\" name=\"zt-patch\" edition=\"1\"/>"
      "<solvable type=\"package\" name=\"zt-lib\" edition=\"1.0-1\"/></to-install>"
      "</install-summary></stream>";
  struct Case {
    const char* name;
    std::string answer;
    int status;
    std::string failure;  // "" when resolveAll succeeds
    std::string report;   // the start of what the report gained
  };
  const std::vector<Case> cases = {
      {"a patch is ignored", summary, 0, "", ""},
      {"a message without text", "<stream><message type=\"error\"/><message>x</message></stream>", 3,
       "Installation will not continue", "zypper exited with code 3\n\n\nx\n\nZypper failed"},
      {"no XML", "Segmentation fault", 0, "", "tinybind"},
      {"another root", "<answer/>", 0, "Root element name not match", "tinybind"},
      {"no summary", "<stream/>", 0, "InstallZypper, line 135.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    replay(c.answer, c.status);
    std::unique_ptr<InstallZypper> zypper = installer();
    const ReportTail report;
    std::string text;
    try {
      zypper->resolveAll();
    } catch (const error& e) {
      text = e.getText();
    } catch (const tinybind::err& e) {
      text = "tinybind " + e.text;
    }
    if (c.report == "tinybind") {
      EXPECT_THAT(text, testing::StartsWith("tinybind"));
      if (!c.failure.empty()) {
        EXPECT_THAT(text, HasSubstr(c.failure));
      }
      continue;
    }
    if (c.failure.empty()) {
      EXPECT_EQ("", text);
      EXPECT_THAT(printed(zypper->getResolvedList()),
                  ElementsAre("zt-boot-1.0-1/b", "zt-base-1.0-1/b", "zt-extra-1.0-1/b",
                              "zt-lib-1.0-1/u"));
    } else {
      EXPECT_THAT(text, HasSubstr(c.failure));
    }
    EXPECT_THAT(report.text(), testing::StartsWith(c.report));
  }
}

TEST_F(ZypperInstallTest, ANamePlantedInTmpNeitherRedirectsNorStopsTheDryRun) {
  write_file(scratch / "victim", "precious\n");
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link at the old name" : "a directory at the old name");
    if (link) {
      ASSERT_EQ(0, ::symlink((scratch / "victim").c_str(), kOldOutput.c_str()));
    } else {
      ASSERT_EQ(0, ::unlink(kOldOutput.c_str()));
      ASSERT_EQ(0, ::mkdir(kOldOutput.c_str(), 0777));
    }
    std::unique_ptr<InstallZypper> zypper = installer();
    zypper->resolveAll();
    EXPECT_EQ("precious\n", read_file(scratch / "victim"));
    const std::string directory = fileops::dirname(zypper->outputPath());
    EXPECT_THAT(zypper->outputPath(),
                testing::MatchesRegex("/tmp/rk3_zypper_[A-Za-z0-9]{6}/rk3_zypper_output\\.xml"));
    EXPECT_EQ(0700u, core_test::mode_of(directory) & 07777);
    EXPECT_THAT(read_file(zypper->outputPath()), HasSubstr("<install-summary"));
    // A second dry run gets a directory of its own; the first one's goes.
    zypper->resolveAll();
    EXPECT_NE(directory, fileops::dirname(zypper->outputPath()));
    EXPECT_FALSE(core_test::lexists(directory));
  }
}

TEST_F(ZypperInstallTest, NoRoomForTheAnswerStopsTheInstallation) {
  std::string big = "<stream>";
  while (big.size() < 256 * 1024) big += "<message>filler filler filler filler</message>\n";
  replay(big + "</stream>", 0);
  // A full /tmp of 64 KiB; the test's own directories (the log among
  // them) are carried over from the old one.
  const LogTail log;
  sh("mkdir -p /opt/oldtmp && mount --bind /tmp /opt/oldtmp && mount -t tmpfs -o size=64k tmpfs "
     "/tmp && for d in /opt/oldtmp/core-test.*; do mkdir /tmp/${d##*/} && mount --bind $d "
     "/tmp/${d##*/}; done");
  const ReportTail report;
  std::unique_ptr<InstallZypper> zypper = installer();
  const auto failure = thrown_error([&] { zypper->resolveAll(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Installation will not continue", newest(*failure));
  EXPECT_EQ((std::vector<int>{5, 1, 1, 3}), codes(*failure));
  EXPECT_EQ("Error: Unable to write data to file: No space left on device\n\n", report.text());
  EXPECT_THAT(log.text(), HasSubstr("See zypper output in the file " + zypper->outputPath() + "\n"));
}

TEST_F(ZypperInstallTest, AFailingPackageRunsThePackageFailureActions) {
  // Without a bootstrapper package no installation succeeds before the
  // failing one, and the dry run's output stays for the user to read.
  base->bootstrapperPackages.clear();
  extra->packages = {add("zt-broken")};
  std::unique_ptr<InstallZypper> zypper = installer();
  zypper->resolveAll();
  const ReportTail report;
  const auto failure = thrown_error([&] { zypper->install(false); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("The Zypper utility failed to install the required packages.", newest(*failure));
  EXPECT_EQ((std::vector<int>{6, 1, 3, 3}), codes(*failure));
  EXPECT_THAT(report.text(),
              testing::MatchesRegex("Zypper failed to install packages:\nError: The Zypper utility "
                                    "failed to install the required packages.\n\nCommand line: zypper "
                                    "--non-interactive --no-gpg-checks install "
                                    "--auto-agree-with-licenses --force-resolution -- zt-base "
                                    "zt-broken -zt-old -zt-old \nReturn code: [1-9][0-9]*\n"));
  EXPECT_EQ("prep\npkgs-rollback\n", read_file(kActions));
  const std::string output = zypper->outputPath();
  const LogTail log;
  zypper.reset();
  EXPECT_THAT(read_file(output), HasSubstr("<install-summary"));
  EXPECT_THAT(log.text(), HasSubstr("The zypper output stays in the file " + output + "\n"));
}

TEST_F(ZypperInstallTest, NothingToDoRunsNoZypper) {
  extra->selected = false;
  base->selected = false;
  std::unique_ptr<InstallZypper> zypper = installer();
  const LogTail log;
  EXPECT_TRUE(zypper->resolveAll().empty());
  EXPECT_EQ("", zypper->outputPath());
  zypper->install(false);
  EXPECT_THAT(log.text(), Not(HasSubstr("zypper --")));
  EXPECT_THAT(log.text(), HasSubstr("Info: nothing for zypper to install or remove\n"));
  EXPECT_FALSE(zypper->installed());
}

}  // namespace
