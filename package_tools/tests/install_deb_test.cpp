// The APT installer over a two-component tree, a scratch apt-get path and
// answers file, and the scripted command runner: construction, the
// apt-get commands and package lists, the reading of APT's plan, the
// planning failure with its report, and the installation runs with their
// actions, debconf answers and failures.

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/shared_ptr.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "catalogue/build_inf_file.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "package_tools/apt/debian_apt_configurator.h"
#include "package_tools/apt/install_deb.h"
#include "package_tools/tests/apt_test_support.h"
#include "package_tools/tests/tool_test_support.h"
#include "core/fileops.h"
#include "core/opsys.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "error_reports/error_report_stream.h"
#include "error_reports/tests/report_tail.h"
#include "messages/messages.h"
#include "packages/deb_package.h"
#include "packages/repository.h"

namespace {

using namespace apt_test;

const char kPrefix[] =
    "DEBIAN_FRONTEND=noninteractive LANG=C apt-get --assume-yes --show-upgraded --purge "
    "--no-reinstall -o Dpkg::options::=--force-confdef -o Dpkg::options::=--force-confold -o "
    "Dpkg::Use-Pty=0 -o Acquire::Retries=3 -o APT::Get::AllowUnauthenticated=true  -t "
    "'bookworm*' ";
const std::string kPlan = std::string(kPrefix) + " --just-print install -- ";
const std::string kInstall = std::string(kPrefix) + " install -- ";

using report_test::ReportTail;


std::vector<std::string> printed(const cpkgs_t& packages) {
  std::vector<std::string> out;
  for (const Package* package : packages) out.push_back(printed(*package));
  return out;
}

Package* deb(char type, const std::string& name, const std::string& version) {
  // No version text: a package without a version.
  Package* package = version.empty() ? new DebPackage(name, static_cast<DebVersion*>(nullptr))
                                     : new DebPackage(name, version);
  package->setType(type);
  return package;
}

// A tree of "base" (bootstrapper zf-boot 1.0-1, zf-base 1.0-2, and the
// actions "prep", "post" and "pkgs" "rollback", which append their word to
// the record file), "extra" (key package zz-extra, which apt-cache offers
// at 3.0-1) and "java" (sun-java6-jre 1.0-1), all of one Debian 12 build of
// release name "bookworm". base and extra are selected.
class InstallDebTest : public ::testing::Test {
 protected:
  InstallDebTest()
      : build(component_test::buildFor("tarvo")),
        apt(kLocation, nullptr, &world.manager, &world.repository, RunSettings(), world.apt.path(),
            &runner) {
    build->os_release_name = "bookworm";
    // Look-ups need a configured configurator: drop-in mode over the
    // scratch APT directory.
    boost::filesystem::create_directories(world.dir("sources.list.d"));
    world.addProductRecord();
    apt.configure();
    runner.calls.clear();
    write_file(aptGet, "");
    runner.answer("apt-cache policy -- zz-extra", {"zz-extra:\n  Candidate: 3.0-1\n"});

    RkComponent* base = component("base", {});
    base->bootstrapperPackages = {add(deb('b', "zf-boot", "1.0-1"))};
    base->packages = {add(deb('b', "zf-base", "1.0-2"))};
    component_test::recordingActions(*base, record);
    component("extra", {KeyPackageSet{{"zz-extra"}, {}}});
    java = component("java", {});
    java->packages = {add(deb('b', "sun-java6-jre", "1.0-1"))};
    java->selected = false;
  }

  Package* add(Package* package) {
    owned.emplace_back(package);
    repository.addPackage(package, nullptr);
    return package;
  }
  RkComponent* component(const std::string& name, const std::vector<KeyPackageSet>& keys) {
    RkComponent* c = manager.createComponent(build, name, name, "", keys).get();
    c->status = 1;
    c->selected = true;
    manager.nodes.push_back(manager.sharedComponent(c));
    return c;
  }
  std::unique_ptr<InstallDeb> installer() {
    return std::unique_ptr<InstallDeb>(new InstallDeb(&repository, &manager, &apt, RunSettings(),
                                                      aptGet, answersPattern, &runner));
  }
  // The commands the runner was given, except the look-ups of the key
  // packages.
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const std::string& command : runner.commands()) {
      if (command.find("apt-cache policy") == std::string::npos) out.push_back(command);
    }
    return out;
  }
  std::string recorded() const { return core_test::lexists(record) ? read_file(record) : ""; }
  // The answers file in the directory made from answersPattern, "" while
  // there is none.
  std::string answersFile() const {
    for (const auto& entry : boost::filesystem::directory_iterator(scratch.path())) {
      const std::string name = entry.path().filename().string();
      if (name.size() == 14 && name.compare(0, 8, "debconf-") == 0) {
        return entry.path().string() + "/" + InstallDeb::kAnswersName;
      }
    }
    return "";
  }

  // The tree's packages; the repository only lists them, so they outlive it.
  std::vector<std::unique_ptr<Package>> owned;
  apt_test::AptWorld world;
  ScriptedRunner& runner = world.runner;
  Repository& repository = world.repository;
  core_test::TempDir scratch;
  const std::string aptGet = scratch / "apt-get";
  const std::string answersPattern = scratch / "debconf-XXXXXX";
  const std::string record = scratch / "record";
  ComponentManager manager;
  boost::shared_ptr<Build> build;
  DebianAPTConfigurator apt;
  RkComponent* java = nullptr;
};

// ---- Construction

TEST_F(InstallDebTest, ConstructionRefusesAnotherConfiguratorAndAMissingAptGet) {
  auto_configurator::DummyConfigurator dummy;
  struct Case {
    const char* what;
    SystemSpecificConfigurator* configurator;
    std::string aptGetPath;
    std::string text;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"another configurator", &dummy, aptGet, catalogue("err_deb_initobj"), {3, 1, 1, 3}},
      {"no apt-get", &apt, scratch / "none", catalogue("err_no_apt"), {4, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto failure = thrown_error([&] {
      InstallDeb(&repository, &manager, c.configurator, RunSettings(), c.aptGetPath, answersPattern,
                 &runner);
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(c.text + "\n", failure->getText());
    EXPECT_EQ(c.codes, codes(*failure));
    EXPECT_EQ(nullptr, ProductsProgress::instance());
  }
  EXPECT_TRUE(runner.calls.empty());
}

// ---- Commands and package lists

TEST_F(InstallDebTest, TheTargetReleaseIsOneQuotedWord) {
  const std::pair<std::string, std::string> cases[] = {
      {"bookworm", "-t 'bookworm*' "},
      {"", "-t '*' "},
      {"it's", "-t 'it'\\''s*' "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    build->os_release_name = c.first;
    const std::string command = installer()->getAptGetCommand();
    const std::string::size_type at = command.find("  -t ");
    ASSERT_NE(std::string::npos, at);
    EXPECT_EQ(c.second, command.substr(at + 2));
  }
}

TEST(InstallDebPackageList, EachPackageGivesItsOperand) {
  Repository repository;
  Package* dummy = deb('d', "dummy", "1.0");
  dummy->addRequire("zz-wanted >= 1.0");
  dummy->addRequire("zz-second");
  const std::unique_ptr<Package> owned[] = {
      std::unique_ptr<Package>(deb('b', "zf-epoch", "2:1.0-3")),
      std::unique_ptr<Package>(deb('b', "zf-bare", "")),
      std::unique_ptr<Package>(deb('u', "zz-upd", "3.0-1")),
      std::unique_ptr<Package>(dummy),
      std::unique_ptr<Package>(deb('b', "zf~odd", "1.0-1")),
      std::unique_ptr<Package>(deb('u', "zz odd", "1.0")),
  };
  const Package* remover = repository.addRemoverFor("zz-oldlog");
  struct Case {
    const char* what;
    std::vector<const Package*> packages;
    bool systemOnly;
    std::string list;
  };
  const Case cases[] = {
      {"a build package with epoch and release", {owned[0].get()}, false, "zf-epoch=2:1.0-3 "},
      {"a build package without version", {owned[1].get()}, false, "zf-bare "},
      {"system only: no build package", {owned[0].get(), owned[2].get()}, true, "zz-upd "},
      {"an update package is not pinned", {owned[2].get()}, false, "zz-upd "},
      {"a dummy stands for its first requirement", {owned[3].get()}, false, "zz-wanted "},
      {"a remover gives nothing", {remover, owned[2].get()}, false, "zz-upd "},
      {"only removers: nothing", {remover, remover}, false, ""},
      {"entries the shell would read otherwise are quoted", {owned[4].get(), owned[5].get()},
       false, "'zf~odd=1.0-1' 'zz odd' "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.list, InstallDeb::makePackageList(c.packages, c.systemOnly));
  }
}

// ---- The plan

TEST(AptPlan, LinesOfThePlanCompleteTheList) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> added;
    std::vector<std::string> logLines;
  };
  const Case cases[] = {
      {"a new package",
       {"Inst zz-syslib (2.0-1 Debian:12.99/stable [all])"},
       {"zz-syslib-2.0-1"},
       {"DEBUG: output: Inst zz-syslib (2.0-1 Debian:12.99/stable [all])\n",
        "DEBUG: resolve with apt: Inst zz-syslib\n", "  add to install list zz-syslib-2.0-1\n"}},
      {"an upgrade's line does not match; its configuration adds it",
       {"Inst zz-tool [1.0~rc1-1] (1.0-1 Debian:12.99/stable [all])",
        "Conf zz-tool (1.0-1 Debian:12.99/stable [all])"},
       {"zz-tool-1.0-1"},
       {"DEBUG: resolve with apt: Conf zz-tool\n"}},
      {"a listed name adds nothing", {"Conf zf-base (1.0-2 Holvantis:/bookworm [all])"}, {},
       {"DEBUG: resolve with apt: Conf zf-base\n"}},
      {"a removal appends the remover once",
       {"Purg zz-oldlog [1.0-1]", "Remv zz-oldlog [1.0-1]"},
       {"dummy_obsoleter_zz-oldlog-0.0"},
       {"DEBUG: resolve with apt: Purg zz-oldlog\n",
        "  add to remove list dummy_obsoleter_zz-oldlog-0.0\n"}},
      {"capitals and architectures do not match",
       {"Inst Foo (1.0 x [all])", "Inst libx:i386 (1.0 x [i386])"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Repository repository;
    std::vector<std::unique_ptr<Package>> listed;
    cpkgs_t resolved;
    for (const char* name : {"zf-boot", "zf-base", "zz-extra"}) {
      listed.emplace_back(deb('b', name, "1.0-1"));
      resolved.push_back(listed.back().get());
    }
    std::vector<std::unique_ptr<Package>> owned;
    LogTail log;
    {
      AptPlanReader plan(resolved, repository, owned);
      for (const std::string& line : c.lines) plan.piece("  " + line + "\n");
    }
    EXPECT_EQ(c.added, printed(cpkgs_t(resolved.begin() + 3, resolved.end())));
    for (const Package* package : cpkgs_t(resolved.begin() + 3, resolved.end())) {
      if (package->getType() == 'd') continue;
      EXPECT_EQ('u', package->getType());
      EXPECT_NE(nullptr, dynamic_cast<const DebPackage*>(package));
    }
    for (const std::string& line : c.logLines) EXPECT_THAT(log.text(), HasSubstr(line));
    if (c.added.empty()) { EXPECT_THAT(log.text(), Not(HasSubstr("  add to "))); }
  }
}

TEST_F(InstallDebTest, ResolveAllAsksAptForThePlanOnce) {
  runner.answer(kPlan, {"Reading package lists...\nInst zz-syslib (2.0-1 Debian:12.99/stable [all])\n"
                        "Conf zz-tool (1.0-1 Debian:12.99/stable [all])\n"});
  std::unique_ptr<InstallDeb> deb = installer();
  LogTail log;
  const cpkgs_t& list = deb->resolveAll();
  EXPECT_EQ((std::vector<std::string>{"zf-boot-1.0-1", "zf-base-1.0-2", "zz-extra-3.0-1",
                                      "zz-syslib-2.0-1", "zz-tool-1.0-1"}),
            printed(list));
  ASSERT_EQ(1u, commands().size());
  EXPECT_EQ("readLines " + kPlan + "zf-boot=1.0-1 zf-base=1.0-2 zz-extra ", commands()[0]);
  EXPECT_TRUE(runner.calls.back().check);
  EXPECT_THAT(log.text(), HasSubstr(catalogue("checking_deps") + "\n"));
  EXPECT_THAT(log.text(), HasSubstr("DEBUG: output: Reading package lists...\n"));
  EXPECT_EQ(0, deb->getRequiredSpace());

  const auto again = thrown_error([&] { deb->resolveAll(); });
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 InstallDeb, line 77.\n",
            again->getText());
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), codes(*again));
}

TEST_F(InstallDebTest, NothingSelectedAsksNothing) {
  for (const boost::shared_ptr<RkComponent>& c : manager.components) c->selected = false;
  EXPECT_TRUE(installer()->resolveAll().empty());
  EXPECT_TRUE(runner.calls.empty());
}

TEST_F(InstallDebTest, AFailedPlanIsReportedWithTheSourcesAndThePackages) {
  const std::string output = "E: Unable to locate package zf-base\n";
  runner.answer(kPlan, {output, 100});
  runner.answer("cat /etc/apt/sources.list",
                {"deb http://u:secret@mirror.example/x bookworm main\n"});
  runner.answer("dpkg -l", {"ii  zz-tool 1.0~rc1-1 all\n"});
  std::unique_ptr<InstallDeb> deb = installer();
  LogTail log;
  ReportTail report;
  const auto failure = thrown_error([&] { deb->resolveAll(); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(catalogue("err_installation_stopped") + "\n", failure->getText());
  EXPECT_EQ((std::vector<int>{5, 1, 1, 3}), codes(*failure));

  const std::string command = kPlan + "zf-boot=1.0-1 zf-base=1.0-2 zz-extra ";
  EXPECT_EQ("Apt failed to resolve packages:\nError: ziradizi: Error in execution of apt-get\n\n"
            "Command line: " + command + "\nOutput:\n" + output + "\n" +
                "Collecting error details into log file...\n"
                "Sources list:\ndeb http://u:***@mirror.example/x bookworm main\n\n"
                "Installed in system packages:\nii  zz-tool 1.0~rc1-1 all\n\n",
            report.text());
  EXPECT_THAT(log.text(), HasSubstr("---X--- `apt-get` output ---------------------\n" + output +
                                    "\n---------------------- `apt-get` output ---X---\n"));
  EXPECT_THAT(log.text(), HasSubstr("Collecting error details into log file...\n"));
  EXPECT_EQ((std::vector<std::string>{"readLines " + command, "execute cat /etc/apt/sources.list",
                                      "execute dpkg -l"}),
            commands());
}

// ---- Installation

TEST_F(InstallDebTest, InstallationRuns) {
  const std::string all = "zf-boot=1.0-1 zf-base=1.0-2 zz-extra ";
  const std::string boot = "zf-boot=1.0-1 ";
  const std::string withJava = "zf-boot=1.0-1 zf-base=1.0-2 zz-extra sun-java6-jre=1.0-1 ";
  // "@" stands for the answers file of the run.
  const std::string debconf = "execute debconf-set-selections @";
  const auto exec = [](const std::string& list) { return "execute " + kInstall + list + " (shown)"; };
  struct Case {
    const char* what;
    bool systemOnly = false;
    bool cdrom = false;
    bool java = false;
    std::optional<ScriptedRunner::Answer> mainRun;  // the answer to the run of the whole list
    std::optional<ScriptedRunner::Answer> debconfRun;
    std::vector<std::string> commands;
    std::string record;
    std::string error;  // "" for success
    std::vector<int> codes;
    std::string report;  // what the run added to the error report
  };
  std::vector<Case> cases;
  {
    Case c;
    c.what = "the bootstrapper run, prep, the whole list, post";
    c.commands = {exec(boot), exec(all)};
    c.record = "prep\npost\n";
    cases.push_back(c);
    c.what = "a cdrom source: a warning first";
    c.cdrom = true;
    cases.push_back(c);
  }
  {
    Case c;
    c.what = "system packages only";
    c.systemOnly = true;
    c.commands = {exec("zz-extra ")};
    cases.push_back(c);
  }
  {
    Case c;
    c.what = "a Java runtime: debconf answers first";
    c.java = true;
    c.commands = {exec(boot), debconf, exec(withJava)};
    c.record = "prep\npost\n";
    cases.push_back(c);
    c.what = "debconf fails: no apt-get";
    c.debconfRun = ScriptedRunner::Answer("error", 1);
    c.commands = {exec(boot), debconf};
    c.record = "prep\npkgs-rollback\n";
    c.error = catalogue("err_deb_options");
    c.codes = {4, 1, 1, 3};
    c.report = "Apt failed to install packages:\nError: " + c.error +
               "\n\nCommand line: \nReturn code: -1\nOutput:\n\n";
    cases.push_back(c);
  }
  {
    Case c;
    c.what = "apt-get fails";
    c.mainRun = ScriptedRunner::Answer("E: Sub-process /usr/bin/dpkg returned an error code (1)\n", 100);
    c.commands = {exec(boot), exec(all)};
    c.record = "prep\npkgs-rollback\n";
    c.error = catalogue("err_debinstall");
    c.codes = {6, 1, 3, 3};
    c.report = "Apt failed to install packages:\nError: " + c.error + "\n\nCommand line: " +
               kInstall + all + "\nReturn code: 100\nOutput:\n" +
               "E: Sub-process /usr/bin/dpkg returned an error code (1)\n\n";
    cases.push_back(c);
    c.what = "the runner fails";
    c.mainRun = ScriptedRunner::Answer("", 0, error(4, 2, 0, 2) << catalogue("err_exec_signal"));
    c.error = catalogue("err_deb_inst_exec") + "\n" + catalogue("err_exec_signal");
    c.codes = {4, 2, 2, 2};
    c.report = "Apt failed to install packages:\nError: " + c.error + "\n\nCommand line: " +
               kInstall + all + "\nReturn code: -1\nOutput:\n\n";
    cases.push_back(c);
    c.what = "a cancel: no report, the rollback actions still run";
    c.mainRun = ScriptedRunner::Answer("", 0, std::nullopt, [] {
      Progress::requestCancel(SIGINT);
      Progress::checkCancel();
    });
    c.error = "Interrupted by user";
    c.codes.clear();
    c.report = "";
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(record.c_str());
    if (!answersFile().empty()) boost::filesystem::remove_all(fileops::dirname(answersFile()));
    Progress::resetCancel();
    java->selected = c.java;
    ScriptedRunner scripted;
    scripted.answer("apt-cache policy -- zz-extra", {"zz-extra:\n  Candidate: 3.0-1\n"});
    scripted.answer(
        "apt-cache policy",
        {policyOutput(c.cdrom ? " 500 cdrom://[Debian 12] bookworm/main Packages\n" : "")});
    std::string answers;
    std::string answersAtDebconf;
    unsigned answersMode = 0;
    unsigned directoryMode = 0;
    bool runningAtBoot = false;
    scripted.answer(kInstall + boot, {"", 0, std::nullopt, [&] {
                                        runningAtBoot = ProductsProgress::instance() != nullptr &&
                                                        ProductsProgress::instance()->isInstallRunning();
                                      }});
    ScriptedRunner::Answer debconfAnswer = c.debconfRun.value_or(ScriptedRunner::Answer());
    debconfAnswer.before = [&] {
      answers = answersFile();
      answersAtDebconf = read_file(answers);
      answersMode = core_test::mode_of(answers) & 07777;
      directoryMode = core_test::mode_of(fileops::dirname(answers)) & 07777;
    };
    scripted.answer("debconf-set-selections", debconfAnswer);
    if (c.mainRun) scripted.answer(kInstall + "zf-boot=1.0-1 zf-base", *c.mainRun);

    DebianAPTConfigurator configurator(kLocation, nullptr, &world.manager, &repository,
                                       RunSettings(), world.apt.path(), &scripted);
    configurator.configure();
    ASSERT_EQ(c.cdrom, configurator.cdromSourceSeen());
    InstallDeb deb(&repository, &manager, &configurator, RunSettings(), aptGet, answersPattern,
                   &scripted);
    deb.resolveAll();
    scripted.calls.clear();
    LogTail log;
    ReportTail report;
    const auto failure = thrown_error([&] { deb.install(c.systemOnly); });

    std::vector<std::string> expected = c.commands;
    for (std::string& command : expected) {
      if (command == debconf) command.replace(command.size() - 1, 1, answers);
    }
    EXPECT_EQ(expected, scripted.commands());
    EXPECT_EQ(c.record, recorded());
    EXPECT_EQ(c.report, report.text());
    const std::string logged = log.text();
    EXPECT_THAT(logged, HasSubstr("Progress::stage: --- 4/4 (1 steps) "));
    EXPECT_THAT(logged, HasSubstr("Installing packages\n"));
    if (!c.systemOnly) { EXPECT_TRUE(runningAtBoot); }
    const std::string cdromWarning = "\n\n" + catalogue("warn_apt_cdrom_in_source") + "\n\n";
    EXPECT_EQ(c.cdrom, logged.find(cdromWarning) != std::string::npos);
    if (c.java) {
      EXPECT_THAT(logged, HasSubstr("Need to install java, set default selections for j2re1.4 and "
                                    "j2sdk1.4\n"));
      EXPECT_EQ("j2re1.4 j2re1.4/license boolean true\nj2sdk1.4 j2sdk1.4/license boolean true\n"
                "sun-java5-jre shared/accepted-sun-dlj-v1-1 boolean true\n\n",
                answersAtDebconf);
      EXPECT_EQ(0600u, answersMode);
      EXPECT_EQ(0700u, directoryMode);
      // The answers, with their directory, stay for a look only when
      // debconf refused them.
      EXPECT_EQ(c.debconfRun.has_value(), core_test::lexists(answers));
      EXPECT_EQ(c.debconfRun.has_value(), core_test::lexists(fileops::dirname(answers)));
      EXPECT_EQ(c.debconfRun.has_value(),
                logged.find("The debconf answers stay in " + answers + "\n") != std::string::npos);
    }
    if (c.error.empty()) {
      EXPECT_FALSE(failure.has_value()) << failure->getText();
      EXPECT_THAT(logged, HasSubstr("Install command execution success\n"));
      EXPECT_THAT(logged, HasSubstr("DEBUG:  installing packages: zf-boot-1.0-1 zf-base-1.0-2 zz-extra-3.0-1 "));
      EXPECT_THAT(logged, HasSubstr("DEBUG:  installed packages: "));
      continue;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(c.error + "\n", failure->getText());
    if (!c.codes.empty()) { EXPECT_EQ(c.codes, codes(*failure)); }
    // One log line, with no empty one after it.
    EXPECT_THAT(logged, HasSubstr("DEBUG: Bootstrapper::performPkgsFailureActions\n"));
    EXPECT_THAT(logged, Not(HasSubstr("DEBUG: Bootstrapper::performPkgsFailureActions\n\n")));
    EXPECT_THAT(logged, Not(HasSubstr("Install command execution success")));
  }
}

TEST_F(InstallDebTest, AnEmptyListRunsNoActionAndNoCommand) {
  std::unique_ptr<InstallDeb> deb = installer();
  LogTail log;
  deb->install(false);
  EXPECT_THAT(log.text(), HasSubstr(catalogue("err_no_packages") + "\n"));
  EXPECT_EQ("", recorded());
  EXPECT_TRUE(runner.calls.empty());
}

}  // namespace
