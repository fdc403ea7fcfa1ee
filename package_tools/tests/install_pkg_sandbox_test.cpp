// The FreeBSD ports installer in the sandbox, over the fixture ports tree
// in "/usr/ports" and the FreeBSD stand-ins first on PATH (the machine of
// package_tools/tests/bsd_ports_test_support.h): the resolution (component
// port options, the reindex, the INDEX load, the resolver), the two ways of
// building ports (the product's make target and portupgrade), and the
// failures and cancellations of the build. Exact command texts come from
// the log ("Execute command ..."), the environment a tool saw from the
// stand-ins' journal. The components' actions append their stage to the
// journal, so that they fall in order with the commands.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "package_tools/freebsd_ports/install_pkg.h"
#include "package_tools/tests/bsd_ports_test_support.h"
#include "package_tools/tests/tool_test_support.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "loader/source_manager.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "sources/file_fetcher.h"
#include "sources/source_sys.h"
#include "sources/source_url.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using bsd_test::kControl;
using bsd_test::kJournal;
using bsd_test::sh;
using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::read_file;
using core_test::thrown_error;
using core_test::write_file;

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// The journal's make and portupgrade calls as "<tool> <directory> <args>",
// and the action lines, in order.
std::vector<std::string> builds() {
  std::vector<std::string> events;
  for (const std::string& line : bsd_test::journal()) {
    const std::vector<std::string> fields = split(line, '\t');
    if (fields.size() == 1) {
      events.push_back(fields[0]);
    } else if (fields.size() >= 3 && (fields[0] == "make" || fields[0] == "portupgrade")) {
      events.push_back(fields[0] + " " + fields[1] + " " + fields[2]);
    }
  }
  return events;
}

// The environment the journal shows for the first call whose
// "<tool> <directory> <args>" ends with `call`.
std::vector<std::string> environmentOf(const std::string& call) {
  for (const std::string& line : bsd_test::journal()) {
    const std::vector<std::string> fields = split(line, '\t');
    if (fields.size() < 3) continue;
    const std::string text = fields[0] + " " + fields[1] + " " + fields[2];
    if (text.size() >= call.size() && text.compare(text.size() - call.size(), call.size(), call) == 0) {
      return std::vector<std::string>(fields.begin() + 3, fields.end());
    }
  }
  ADD_FAILURE() << "no call " << call << " in the journal";
  return {};
}

// The port commands (in a port directory, or portupgrade) that the log
// shows as executed since `log` began; the actions' commands are left out.
std::vector<std::string> executed(const LogTail& log) {
  std::vector<std::string> commands;
  const std::string prefix = "Execute command ";
  for (const std::string& line : split(log.text(), '\n')) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string command = line.substr(prefix.size());
    if (command.compare(0, 15, "cd /usr/ports/l") == 0 || command.compare(0, 12, "portupgrade ") == 0) {
      commands.push_back(command);
    }
  }
  return commands;
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// A stand-in blocks on a control line; once it does, the run is cancelled
// as SIGINT would cancel it.
class CancelWhenBlocked {
 public:
  CancelWhenBlocked()
      : thread_([] {
          for (int i = 0; i < core_test::time_bound(1200) && !core_test::lexists("/tmp/fbsd-standin.blocked"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          Progress::requestCancel(SIGINT);
        }) {}
  ~CancelWhenBlocked() { thread_.join(); }

 private:
  std::thread thread_;
};

// The ids of the children of process `id` (all its threads'), from the
// kernel's lists; those that ended meanwhile are gone from them.
std::vector<pid_t> childrenOf(pid_t id) {
  std::vector<pid_t> children;
  std::istringstream ids(core_test::command_output("cat /proc/" + std::to_string(id) + "/task/*/children"));
  for (long child = 0; ids >> child;) children.push_back(static_cast<pid_t>(child));
  return children;
}

std::string commandLineOf(pid_t id) {
  std::ifstream file("/proc/" + std::to_string(id) + "/cmdline");
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A stand-in blocks on a control line; once it does, the runner of the
// command dies as if it had crashed: the child of this program that runs
// the blocked stand-in is killed, then the stand-in itself (which would
// otherwise wait for its release). This program started both; their ids
// come from the kernel's lists of children.
class KillRunnerWhenBlocked {
 public:
  KillRunnerWhenBlocked()
      : thread_([] {
          for (int i = 0; i < core_test::time_bound(1200) && !core_test::lexists("/tmp/fbsd-standin.blocked"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          for (const pid_t runner : childrenOf(::getpid())) {
            std::vector<pid_t> blocked;
            for (const pid_t child : childrenOf(runner)) {
              if (commandLineOf(child).find("lr-install") != std::string::npos) blocked.push_back(child);
            }
            if (blocked.empty()) continue;
            ::kill(runner, SIGKILL);
            for (const pid_t child : blocked) ::kill(child, SIGKILL);
          }
        }) {}
  ~KillRunnerWhenBlocked() { thread_.join(); }

 private:
  std::thread thread_;
};

// The machine as the installer finds it after configuration: the fixture
// system ports tree with the product's ports in "/usr/ports", the
// product's make include file in "/usr/share/mk", FreeBSD 8.2 i386, and
// two selected components: base (lumrod/trv-base, with port options and
// the recording actions) and webmail (lumrod/trv-webmail).
class PortsInstall : public bsd_test::PortsSandbox {
 protected:
  PortsInstall() {
    systemTree();
    productPorts();
    Opsys::resetProcessState();
    Opsys::setOverrideOsName("FreeBSD");
    Opsys::setOverrideVendor("FreeBSD");
    Opsys::setOverrideVersion("8.2");
    Opsys::setOverrideArch("i386");
    base->packages = {port("trv-base", "lumrod/trv-base")};
    base->portOptions["lumrod/trv-base"] = {{"SSL", "on"}, {"IPV6", "off"}};
    component_test::recordingActions(*base, kJournal);
    webmail->packages = {port("trv-webmail", "lumrod/trv-webmail")};
    ports.reset(new bsd_test::TestConfigurator(&repository, &selection.components,
                                               PortsConfiguration(), &manager, *fetcher,
                                               RunSettings(), nullptr));
    bsd_test::resetJournal();
  }
  ~PortsInstall() override {
    Opsys::resetProcessState();
    // The source walks the repository's list when it goes: before the
    // packages of the selection.
    installed.reset();
    manager.sources.clear();
  }

  // A product port that the repository lists (a build package of version
  // 1.0-1 whose file name is the origin).
  Package* port(const std::string& name, const std::string& origin) {
    Package* package = selection.add(name);
    package->setFilename(origin);
    return package;
  }
  RkComponent* component(const std::string& name) { return selection.component(name); }
  std::unique_ptr<InstallPkg> installer() {
    return std::unique_ptr<InstallPkg>(
        new InstallPkg(&repository, &selection.components, ports.get(), &manager, runSettings));
  }
  // Registers an installed package as pkg_add would, and lets the
  // repository see it.
  void installedPackage(const std::string& pkgname) {
    sh("mkdir -p /var/db/pkg/" + pkgname + " && echo fixture > /var/db/pkg/" + pkgname + "/+COMMENT");
    manager.refreshSystemSource();
  }
  // The tree without the product's make targets: the portupgrade way.
  static void withoutMakeTargets() {
    sh("sed -i '/# lr-targets-begin/,/# lr-targets-end/d' /usr/share/mk/tarvo.install.mk");
  }

  tool_test::ToolSelection selection{repository,
                                     component_test::buildFor("tarvo", "FreeBSD", "8.2", "i386")};
  RkComponent* base = component("base");
  RkComponent* webmail = component("webmail");
  std::unique_ptr<bsd_test::TestConfigurator> ports;
  // The run's settings that installer() makes the installer with.
  RunSettings runSettings;
};

// ---- Resolution

TEST_F(PortsInstall, ResolveAllSetsTheOptionsReindexesAndResolvesOverTheIndex) {
  const LogTail log;
  std::unique_ptr<InstallPkg> install = installer();
  std::vector<std::string> list;
  for (const Package* package : install->resolveAll()) {
    std::ostringstream out;
    package->print(out);
    list.push_back(out.str() + "/" + package->getType());
  }
  // The selection first; then what the resolver found in the index for the
  // run dependencies of the product ports.
  EXPECT_THAT(list, ElementsAre("trv-base-1.0-1/b", "trv-webmail-1.0-1/b", "perl-5.8.9_3/u",
                                "squirrelmail-1.4.21/u"));
  EXPECT_EQ(0, install->getRequiredSpace());

  const std::string text = log.text();
  const std::size_t option = text.find("set component specific option for base\n");
  const std::size_t reindex = text.find("Execute command cd /usr/ports/lumrod && make index\n");
  const std::size_t step = text.find("\nDetermining the packages that need to be installed.\n");
  const std::size_t load = text.find("DEBUG: InstallPkg::getPackagesFromIndex(): entry\n");
  const std::size_t loaded = text.find("DEBUG: InstallPkg::getPackagesFromIndex(): out\n");
  ASSERT_NE(std::string::npos, option);
  EXPECT_LT(option, reindex);
  EXPECT_LT(reindex, step);
  EXPECT_LT(step, load);
  EXPECT_LT(load, loaded);
  EXPECT_NE(std::string::npos, loaded);
  EXPECT_THAT(text, Not(HasSubstr("set component specific option for webmail")));
  EXPECT_THAT(read_file("/var/db/ports/trv-base/options"), HasSubstr("WITHOUT_IPV6=true\nWITH_SSL=true\n"));

  // Once per installer.
  const auto again = thrown_error([&] { install->resolveAll(); });
  ASSERT_TRUE(again);
  EXPECT_THAT(again->getText(), HasSubstr("InstallPkg, line 48"));
}

TEST_F(PortsInstall, HoldPatternsAreNotAppliedToPortsButNamed) {
  std::unique_ptr<InstallPkg> install = installer();
  install->resolveAll();
  {
    const LogTail log;
    install->checkPackageSet({});
    EXPECT_THAT(log.text(), Not(HasSubstr("hold patterns")));
  }
  const LogTail log;
  install->checkPackageSet({"^trv-base$"});
  EXPECT_EQ(1u, occurrences(log.text(), "Warning: hold patterns are not applied to FreeBSD ports.\n"));
}

// A selected port whose run dependency no port provides: the resolver
// fails, which is only a warning; once the run is cancelled, its error
// passes unchanged instead.
TEST_F(PortsInstall, AResolverErrorIsAWarningUnlessTheRunIsCancelled) {
  RkComponent* extra = component("extra");
  extra->packages = {port("orphan", "misc/orphan")};
  write_file("/usr/ports/INDEX-8",
             read_file("/usr/ports/INDEX-8") +
                 "orphan-1.0_1|/usr/ports/misc/orphan|/usr/local|c|d|m|misc|||||nothing-1.0|w\n");
  {
    const LogTail log;
    std::unique_ptr<InstallPkg> install = installer();
    const cpkgs_t& list = install->resolveAll();
    EXPECT_THAT(log.text(), HasSubstr("\nWarning: "));
    EXPECT_EQ(3u, std::count_if(list.begin(), list.end(),
                                [](const Package* p) { return p->getType() == 'b'; }));
  }
  // Stopped by a cancel that an earlier checkpoint took.
  Progress::requestCancel(SIGINT);
  ASSERT_TRUE(thrown_error([] { Progress::checkCancel(); }));
  ASSERT_TRUE(Progress::isCancelled());
  const LogTail log;
  std::unique_ptr<InstallPkg> install = installer();
  const auto failure = thrown_error([&] { install->resolveAll(); });
  ASSERT_TRUE(failure);
  EXPECT_THAT(failure->getText(), Not(HasSubstr(catalogue("user_canceled"))));
  EXPECT_THAT(log.text(), Not(HasSubstr("\nWarning: " + failure->getText())));
}

TEST_F(PortsInstall, AMissingIndexAddsNothing) {
  sh("rm -f /usr/ports/INDEX*");
  const std::size_t before = repository.pkgList().size();
  const LogTail log;
  installer()->getPackagesFromIndex();
  EXPECT_THAT(log.text(), HasSubstr("DEBUG: InstallPkg::getPackagesFromIndex: index not found\n"));
  EXPECT_EQ(before, repository.pkgList().size());
}

// ---- Installation, make way

class PortsMakeWay : public PortsInstall, public ::testing::WithParamInterface<bool> {};

TEST_P(PortsMakeWay, BuildsEachSelectedPortWithTheProductsMakeTarget) {
  const bool systemOnly = GetParam();
  std::unique_ptr<InstallPkg> install = installer();
  const std::size_t resolved = install->resolveAll().size();
  bsd_test::resetJournal();
  const LogTail log;
  install->install(systemOnly);

  const std::string option = systemOnly ? " -DSYSTEM_ONLY" : "";
  EXPECT_THAT(executed(log),
              ElementsAre("cd /usr/ports/lumrod/trv-base && make all-conflicts",
                          "cd /usr/ports/lumrod/trv-base && make product-pre-cmd",
                          "cd /usr/ports/lumrod/trv-base && make lr-install-check",
                          "cd /usr/ports/lumrod/trv-base && make" + option + " lr-install",
                          "cd /usr/ports/lumrod/trv-webmail && make" + option + " lr-install"));
  std::vector<std::string> expected = {
      "make /usr/ports/lumrod clean",
      "prep",
      "make /usr/ports/lumrod clean",
      "make /usr/ports/lumrod/trv-base all-conflicts",
      "make /usr/ports/lumrod/trv-base product-pre-cmd",
      "make /usr/ports/lumrod/trv-base lr-install-check",
      "make /usr/ports/lumrod/trv-base" + option + " lr-install",
      "make /usr/ports/lumrod/trv-webmail" + option + " lr-install",
      "post",
      "make /usr/ports/lumrod clean"};
  if (systemOnly) {
    expected.erase(std::find(expected.begin(), expected.end(), "prep"));
    expected.erase(std::find(expected.begin(), expected.end(), "post"));
  }
  EXPECT_THAT(builds(), ElementsAreArray(expected));
  EXPECT_THAT(environmentOf("trv-webmail" + option + " lr-install"), ::testing::Contains("BATCH=yes"));
  EXPECT_STREQ("yes", std::getenv("BATCH"));

  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("Progress::stage: --- 4/4 (" + std::to_string(resolved) + " steps)"));
  EXPECT_EQ(2u, occurrences(text, "\nStarting installation of packages\n"));
  EXPECT_THAT(text, HasSubstr("\nInstalling the port lumrod/trv-base\n"));
  EXPECT_THAT(text, HasSubstr("\nInstalling the port lumrod/trv-webmail\n"));
  EXPECT_THAT(text, HasSubstr("Make target lr-install-check success\n"));
  EXPECT_THAT(text, HasSubstr("Removing conflicting packages...\n"));
  EXPECT_THAT(text, HasSubstr("Update system packages (it can take a long time)...\n"));
  EXPECT_EQ(!systemOnly, core_test::lexists("/var/db/pkg/trv-base-9.5.4"));
  EXPECT_EQ(!systemOnly, core_test::lexists("/var/db/pkg/trv-webmail-9.5.4"));
}

INSTANTIATE_TEST_SUITE_P(Run, PortsMakeWay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SystemOnly" : "Whole");
                         });

// ---- Installation, portupgrade way

struct PortupgradeCase {
  const char* name;
  bool systemOnly;
  // An older trv-base is installed.
  bool upgrade;
  // PORTUPGRADE_ARGS, and the start of every portupgrade command with it.
  std::string arguments;
  std::string start;
  // The command of trv-base after `start`, and its step.
  std::string command;
  std::string step;
};

class PortsPortupgradeWay : public PortsInstall,
                            public ::testing::WithParamInterface<PortupgradeCase> {};

TEST_P(PortsPortupgradeWay, BuildsEachSelectedPortWithPortupgrade) {
  const PortupgradeCase& c = GetParam();
  withoutMakeTargets();
  webmail->selected = false;
  RkComponent* spam = component("spam");
  spam->packages = {port("trv-spamassassin", "lumrod/trv-spamassassin")};
  if (c.upgrade) installedPackage("trv-base-0.9");
  runSettings.freeBsd.portupgradeArgs = c.arguments;
  // Another user's directory and links at the log and results files' old
  // fixed names in /tmp: they neither stop nor redirect the builds.
  const core_test::TempDir other;
  write_file(other / "victim", "keep");
  ASSERT_EQ(0, ::mkdir("/tmp/rk3_portupgrade_lumrod_trv-base.log", 0755));
  ASSERT_EQ(0, ::symlink((other / "victim").c_str(),
                         "/tmp/rk3_portupgrade_lumrod_trv-spamassassin.log"));
  ASSERT_EQ(0, ::symlink((other / "victim").c_str(), "/tmp/rk3_port_lumrod::trv-base.log"));
  std::unique_ptr<InstallPkg> install = installer();
  install->resolveAll();
  bsd_test::resetJournal();
  const LogTail log;
  install->install(c.systemOnly);
  EXPECT_EQ("keep", read_file(other / "victim"));

  const std::vector<std::string> commands = executed(log);
  // The run's private directory holds the results files (and the log
  // files, unless the administrator names them); it is gone afterwards.
  std::smatch found;
  ASSERT_FALSE(commands.empty());
  ASSERT_TRUE(std::regex_search(commands.back(), found,
                                std::regex(" --results-file (/tmp/ziradizi_portupgrade_[A-Za-z0-9]{6})/")))
      << commands.back();
  const std::string directory = found[1];
  EXPECT_FALSE(core_test::lexists(directory));
  const auto inDirectory = [&](std::string text) {
    for (std::string::size_type at; (at = text.find("@DIR@")) != std::string::npos;) {
      text.replace(at, 5, directory);
    }
    return text;
  };
  const std::string exclude = c.systemOnly ? " --exclude 'lumrod/*'" : "";
  const std::string spamCommand = c.start + " --results-file " + directory +
                                  "/rk3_portupgrade_lumrod_trv-spamassassin.log" + exclude +
                                  " -N lumrod/trv-spamassassin";
  const auto check = std::find(commands.begin(), commands.end(),
                               "cd /usr/ports/lumrod/trv-base && make lr-install-check");
  ASSERT_NE(commands.end(), check);
  EXPECT_THAT(std::vector<std::string>(check + 1, commands.end()),
              ElementsAre(inDirectory(c.start + c.command), inDirectory(spamCommand)));
  EXPECT_THAT(log.text(), HasSubstr("Make target lr-install-check failed\n"));
  EXPECT_THAT(log.text(), HasSubstr("\n" + c.step + "\n"));
  EXPECT_THAT(log.text(), HasSubstr("\nInstalling the port lumrod/trv-spamassassin\n"));

  // Only the spamassassin build sees PACKAGE_BUILDING, and it is gone after
  // its success.
  EXPECT_THAT(environmentOf("-N lumrod/trv-spamassassin"), ::testing::Contains("PACKAGE_BUILDING=yes"));
  EXPECT_THAT(environmentOf("lumrod/trv-base"), Not(::testing::Contains("PACKAGE_BUILDING=yes")));
  EXPECT_EQ(nullptr, std::getenv("PACKAGE_BUILDING"));
  EXPECT_TRUE(core_test::lexists("/var/db/pkg/trv-base-9.5.4"));
  EXPECT_FALSE(core_test::lexists("/var/db/pkg/trv-base-0.9"));
}

// The arguments portupgrade gets when PORTUPGRADE_ARGS is empty, with
// their two blanks and portupgrade's own "%s".
// "@DIR@" stands for the run's private directory.
const std::string kDefaultStart =
    "portupgrade  --verbose --use-packages -w --log-file @DIR@/rk3_port_%s::%s.log";
const std::string kResults = " --results-file @DIR@/rk3_portupgrade_lumrod_trv-base.log";

INSTANTIATE_TEST_SUITE_P(
    Table, PortsPortupgradeWay,
    ::testing::Values(
        PortupgradeCase{"NotInstalled", false, false, "", kDefaultStart,
                        kResults + " -N lumrod/trv-base", "Installing the port lumrod/trv-base"},
        PortupgradeCase{"Installed", false, true, "", kDefaultStart, kResults + " lumrod/trv-base",
                        "Upgrading the port lumrod/trv-base"},
        PortupgradeCase{"SystemOnly", true, false, "", kDefaultStart,
                        kResults + " --exclude 'lumrod/*' -N lumrod/trv-base",
                        "Installing the port lumrod/trv-base"},
        PortupgradeCase{"AdministratorsArguments", false, false, "-v", "portupgrade -v",
                        kResults + " -N lumrod/trv-base", "Installing the port lumrod/trv-base"}),
    [](const ::testing::TestParamInfo<PortupgradeCase>& info) { return std::string(info.param.name); });

// ---- Failures

TEST_F(PortsInstall, AFailingPortStopsTheRunAndRunsTheRollbackActions) {
  write_file(kControl, "make\t*/lumrod/trv-webmail lr-install\tfail 1\n");
  std::unique_ptr<InstallPkg> install = installer();
  install->resolveAll();
  const LogTail log;
  const auto failure = thrown_error([&] { install->install(false); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Errors occurred during installation of a package from the port lumrod/trv-webmail.\n",
            failure->getText());
  EXPECT_EQ((std::vector<int>{5, 1, 3, 2}), codes(*failure));
  EXPECT_TRUE(core_test::lexists("/var/db/pkg/trv-base-9.5.4"));
  EXPECT_THAT(log.text(), HasSubstr("DEBUG: Bootstrapper::performPkgsFailureActions\n"));
  const std::vector<std::string> events = builds();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ("pkgs-rollback", events.back());
  EXPECT_EQ(events.end(), std::find(events.begin(), events.end(), "post"));
}

TEST_F(PortsInstall, ACommandWhoseRunnerDiesGetsTheExecutionMessage) {
  write_file(kControl, "make\t*/lumrod/trv-webmail lr-install\tblock\n");
  std::unique_ptr<InstallPkg> install = installer();
  install->resolveAll();
  std::optional<error> failure;
  {
    const KillRunnerWhenBlocked crash;
    failure = thrown_error([&] { install->install(false); });
  }
  ASSERT_TRUE(failure);
  ASSERT_EQ(2u, failure->getMessages().size()) << failure->getText();
  EXPECT_EQ("Failed to execute the command for installing a package from the port "
            "lumrod/trv-webmail.",
            failure->getMessages().back());
  // The runner's codes stay; the ones it left at 0 are filled.
  EXPECT_EQ((std::vector<int>{4, 2, 1, 2}), codes(*failure));
}

TEST_F(PortsInstall, ACancelDuringABuildPassesUnchangedAndNothingLaterRuns) {
  write_file(kControl, "make\t*/lumrod/trv-base lr-install\tblock\n");
  std::unique_ptr<InstallPkg> install = installer();
  install->resolveAll();
  std::optional<error> failure;
  {
    const CancelWhenBlocked cancel;
    failure = thrown_error([&] { install->install(false); });
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ((std::vector<std::string>{catalogue("user_canceled")}),
            std::vector<std::string>(failure->getMessages().begin(), failure->getMessages().end()));
  const std::vector<std::string> events = builds();
  EXPECT_EQ("pkgs-rollback", events.back());
  EXPECT_EQ(events.end(), std::find(events.begin(), events.end(),
                                    "make /usr/ports/lumrod/trv-webmail lr-install"));
}

TEST_F(PortsInstall, AMainComponentWithoutPackagesIsAnError) {
  base->packages.clear();
  const auto failure = thrown_error([&] { installer()->makeInstallCheck(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Main component is empty!\n", failure->getText());
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), codes(*failure));
}

TEST_F(PortsInstall, PackagesThatAreNoPortsAreSkippedButTheCheckRuns) {
  Package perl("perl", "5.8.9_3");
  Package hostile("x", "1");
  hostile.setFilename("-x/y; touch /tmp/pwned");
  cpkgs_t list = {&perl, &hostile};
  installer()->installPackages(list, false);
  EXPECT_THAT(builds(), ElementsAre("make /usr/ports/lumrod/trv-base lr-install-check"));
  EXPECT_FALSE(core_test::lexists("/tmp/pwned"));
}

// ---- Cancellation

// Every place of the ports road where a failure only becomes a warning or a
// fallback: a stand-in blocks there, the run is cancelled, and the user's
// "Interrupted by user" leaves the operation instead of the warning, with
// no later command of the operation in the journal. (The resolver step,
// which runs no command, is AResolverErrorIsAWarningUnlessTheRunIsCancelled;
// a cancel during a port build also runs the rollback actions:
// ACancelDuringABuildPassesUnchangedAndNothingLaterRuns.)
struct CancelRow {
  const char* name;
  std::string control;  // tool, pattern (the stand-in blocks)
  // The operation, over the configurator, the installer and the two
  // selected product ports.
  std::function<void(BSDPortsConfigurator&, InstallPkg&, cpkgs_t&)> run;
  std::string blocked;                // a call the journal must show
  std::vector<std::string> absent;    // calls it must not show
};

class PortsCancel : public PortsInstall, public ::testing::WithParamInterface<CancelRow> {};

TEST_P(PortsCancel, TheCancelLeavesTheOperationAndNothingLaterRuns) {
  const CancelRow& row = GetParam();
  sh("mkdir -p /usr/local/bin && cp " + bsd_test::kStandins + "/use.perl /usr/local/bin/use.perl");
  write_file(kControl, row.control + "\tblock\n");
  std::unique_ptr<InstallPkg> install = installer();
  cpkgs_t list = {base->packages.front(), webmail->packages.front()};
  const LogTail log;
  std::optional<error> failure;
  {
    const CancelWhenBlocked cancel;
    failure = thrown_error([&] { row.run(*ports, *install, list); });
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(catalogue("user_canceled") + "\n", failure->getText());
  EXPECT_EQ(2, failure->getClass());
  const std::vector<std::string> calls = bsd_test::calls();
  const auto has = [&calls](const std::string& piece) {
    return std::any_of(calls.begin(), calls.end(),
                       [&piece](const std::string& call) { return call.find(piece) != std::string::npos; });
  };
  EXPECT_TRUE(has(row.blocked)) << "the stand-in never blocked";
  for (const std::string& later : row.absent) EXPECT_FALSE(has(later)) << later;
  EXPECT_THAT(log.text(), Not(HasSubstr("Warning")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortsCancel,
    ::testing::Values(
        CancelRow{"BinaryPackageOfAUtilityPort", "pkg_add\t-r perl-5.8.9_3",
                  [](BSDPortsConfigurator& ports, InstallPkg&, cpkgs_t&) {
                    ports.installPort("lang/perl5.8");
                  },
                  "pkg_add", {"all install clean"}},
        CancelRow{"BinaryIndexUpdate", "portsdb\t-u",
                  [](BSDPortsConfigurator& ports, InstallPkg&, cpkgs_t&) { ports.updateBinaryIndex(); },
                  "portsdb", {"pkgdb"}},
        CancelRow{"DefaultPortOptions", "make\t/usr/ports/lumrod/trv-base -V OPTIONS",
                  [](BSDPortsConfigurator& ports, InstallPkg&, cpkgs_t&) {
                    BSDPortsConfigurator::options_t options;
                    ports.readDefaultPortOptions("/usr/ports/lumrod/trv-base", options);
                  },
                  "-V OPTIONS", {}},
        CancelRow{"PortOptionsOfSeveralPorts", "make\t/usr/ports/lumrod/trv-base -V OPTIONS",
                  [](BSDPortsConfigurator& ports, InstallPkg&, cpkgs_t&) {
                    ports.setPortsOptions({{"lumrod/trv-base", {{"SSL", "on"}}},
                                           {"lumrod/trv-webmail", {}}});
                  },
                  "-V OPTIONS", {"/usr/ports/lumrod/trv-webmail"}},
        CancelRow{"PackageRemoval", "pkg_delete\ttrv-one",
                  [](BSDPortsConfigurator& ports, InstallPkg&, cpkgs_t&) {
                    ports.removePackages({"trv-one", "trv-two"});
                  },
                  "trv-one", {"trv-two"}},
        CancelRow{"UsePerl", "use.perl\tport",
                  [](BSDPortsConfigurator& ports, InstallPkg&, cpkgs_t&) { ports.runUsePerl(); },
                  "use.perl", {}},
        CancelRow{"ProductPortsClean", "make\t/usr/ports/lumrod clean",
                  [](BSDPortsConfigurator& ports, InstallPkg&, cpkgs_t&) { ports.cleanProductPorts(); },
                  "/usr/ports/lumrod clean", {}},
        CancelRow{"MakeVariable", "make\t/usr/ports -V PORTSDIR .MAIN",
                  [](BSDPortsConfigurator& ports, InstallPkg&, cpkgs_t&) {
                    ports.getMakeVar("/usr/ports", "PORTSDIR");
                  },
                  "-V PORTSDIR", {}},
        CancelRow{"PkgtoolsPackageSites", "ruby\t*",
                  [](BSDPortsConfigurator& ports, InstallPkg&, cpkgs_t&) { ports.readPkgtoolsPkgSites(); },
                  "ruby", {}},
        CancelRow{"InstallCheck", "make\t*/lumrod/trv-base lr-install-check",
                  [](BSDPortsConfigurator&, InstallPkg& install, cpkgs_t& list) {
                    install.installPackages(list, false);
                  },
                  "lr-install-check", {"portupgrade", "trv-webmail"}},
        CancelRow{"PortBuilds", "make\t*/lumrod/trv-base lr-install",
                  [](BSDPortsConfigurator&, InstallPkg& install, cpkgs_t& list) {
                    install.installPackages(list, false);
                  },
                  "trv-base lr-install", {"trv-webmail"}}),
    [](const ::testing::TestParamInfo<CancelRow>& info) { return std::string(info.param.name); });

}  // namespace
