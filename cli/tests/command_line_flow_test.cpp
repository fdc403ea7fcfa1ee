// The command-line flow, run in-process over the fixture update source with
// a fake lookup of installed packages and an empty repository: where each
// command stops, what it prints, the release-selection rules, and when the
// package tool's configuration is put back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/tests/fake_package_lookup.h"
#include "core/error.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "cli/command_line_flow.h"
#include "driver/startup.h"
#include "driver/tests/options_support.h"
#include "error_reports/error_report.h"
#include "installers/installer.h"
#include "log/log.h"
#include "messages/messages.h"
#include "micro_updates/mu_installed_db.h"
#include "packages/deb_package.h"
#include "packages/repository.h"
#include "packages/system_specific_configurator.h"
#include "services/factories.h"
#include "services/options.h"
#include "services/settings_file.h"
#include "sources/downloader.h"
#include "sources/tests/download_test_support.h"

namespace {

using catalogue_test::FakePackageLookup;
using core_test::codes;
using core_test::thrown_error;

const char kTableHeader[] = "---  prod_id  release_id  (description)  ---\n";

// The build descriptions of the fixture fit this OS, whatever the machine.
const std::vector<std::string> kDebian12 = {"--override-os-name", "Linux",
                                            "--override-os-vendor", "Debian",
                                            "--override-os-version", "12",
                                            "--override-os-arch", "x86_64"};

class CommandLineFlow : public options_test::OptionsTest {
 protected:
  // An installation writes the error-report tool, and the installed
  // micro-updates file of the runs lives in the temporary home: here, never
  // in the machine's.
  void SetUp() override {
    options_test::OptionsTest::SetUp();
    MUInstalledDB::setDbPath(inHome(".ziradizi/microupdates.xml"));
    error_report_testing::setToolPaths(tools_ / "bin/send-error-report",
                                       tools_ / "sbin/send-error-report");
    error_report_testing::resetProcessState();
  }
  void TearDown() override {
    error_report_testing::setToolPaths("", "");
    error_report_testing::resetProcessState();
    MUInstalledDB::setDbPath("");
    options_test::OptionsTest::TearDown();
  }

  // Builds the process-wide options from `args` (after the source and the
  // OS overrides) and runs the catalogue steps; `installed` answers step 9.
  bool run(std::vector<std::string> args, const FakePackageLookup& installed) {
    const Options& options = buildOptions(std::move(args));
    return driver::runCatalogueSteps(options, services_, [&]() -> const SystemPackageLookup* {
      ++installed_reads_;
      return &installed;
    }, out_);
  }

  std::string output() const { return out_.str(); }

  // The process-wide options of a run over the fixture source with the OS
  // overrides, followed by `args`.
  const Options& buildOptions(std::vector<std::string> args) {
    std::vector<std::string> all = {"zedeviduv_ozozirovi", "--source", source_, "--target",
                                    target_.path()};
    all.insert(all.end(), kDebian12.begin(), kDebian12.end());
    all.insert(all.end(), args.begin(), args.end());
    return buildInstance(all);
  }

  // The same over the whole flow (steps 6 to 38) and `services`, with an
  // empty repository and the options.ini of the temporary home.
  bool runFlow(driver::CommandLineServices& services, std::vector<std::string> args,
               const FakePackageLookup& installed) {
    const Options& options = buildOptions(std::move(args));
    services.settingsHome = home();
    services.repository.reset(new Repository);
    return driver::runCommandLineSteps(options, services, [&]() -> const SystemPackageLookup* {
      ++installed_reads_;
      return &installed;
    }, out_);
  }

  // The update source of the runs: the fixture's directory, or another
  // source's directory or URL (ending with '/').
  std::string source_ = ZIRADIZI_FIXTURE_SOURCE;
  core_test::TempDir target_;
  core_test::TempDir tools_;
  driver::CommandLineServices services_;
  std::ostringstream out_;
  int installed_reads_ = 0;
};

const std::string kAllReleases = std::string(kTableHeader) +
                                 "tarvo TARVO_9_3_0 (Tarvo 9.3.0)\n"
                                 "tarvo TARVO_9_5_4 (Tarvo 9.5.4)\n"
                                 "pagecrafter PC_10_0_0 (Pagecrafter 10.0.0)\n"
                                 "pagecrafter PC_10_1_0 (Pagecrafter 10.1.0)\n";

TEST_F(CommandLineFlow, ShowAllReleasesListsTheCatalogueAsReadWithoutReadingThePackages) {
  // An installed 9.5.4 would make 9.3.0 "too old"; the listing comes first.
  const FakePackageLookup installed(FakePackageLookup::Installed{{"tarvo-core", "9.5.4-1"}});
  EXPECT_TRUE(run({"--show-all-releases"}, installed));
  EXPECT_EQ(output(), kAllReleases);
  EXPECT_EQ(installed_reads_, 0);
}

TEST_F(CommandLineFlow, ShowReleasesPrintsTheListingWhenTheCurrentReleaseIsMissing) {
  // "--show-releases" selects the installed tarvo release; none is installed.
  const FakePackageLookup nothing;
  EXPECT_TRUE(run({"--show-releases"}, nothing));
  EXPECT_EQ(installed_reads_, 1);
  EXPECT_EQ(output(), kAllReleases);
}

TEST_F(CommandLineFlow, ShowReleasesWithAnInstalledProductGoesOnWithItsRelease) {
  const FakePackageLookup installed(FakePackageLookup::Installed{{"tarvo-core", "9.5.4-1"}});
  EXPECT_FALSE(run({"--show-releases"}, installed));
  EXPECT_EQ(output(), "");
  // 9.3.0 is older than what is installed and was dropped before the choice.
  EXPECT_FALSE(services_.catalogue->getRelease("TARVO_9_3_0"));
  EXPECT_EQ(services_.catalogue->getSelectedReleaseIds(), std::vector<std::string>{"TARVO_9_5_4"});
}

TEST_F(CommandLineFlow, ShowOsListPrintsTheBuildsOfTheSelectedReleaseWithoutReadingThePackages) {
  const FakePackageLookup nothing;
  EXPECT_TRUE(run({"--select-product-id", "tarvo", "--select-release-id", "TARVO_9_5_4",
                   "--show-os-list"},
                  nothing));
  EXPECT_EQ(installed_reads_, 0);
  EXPECT_EQ(output(),
            "     Debian12: debian-12-x86_64.build.inf3\n"
            "      CentOS5: centos-5-i386.build.inf3\n"
            "   FreeBSD8.2: freebsd-8-i386.build.inf3\n");
}

TEST_F(CommandLineFlow, CommandsOtherThanTheListingNeedAReleaseSelection) {
  for (const char* command :
       {"--show-os-list", "--show-components", "--show-installation-types", "--show-packages"}) {
    SCOPED_TRACE(command);
    Options::resetInstance();
    services_.catalogue.reset();
    services_.fetcher.reset();
    const FakePackageLookup nothing;
    const auto e = thrown_error([&] { run({command}, nothing); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->getText(), Messages::getMessage("releases_no_selected") + "\n");
    EXPECT_EQ(codes(*e), (std::vector<int>{2, 1, 1, 2}));
  }
}

TEST_F(CommandLineFlow, ASelectionThatCannotBeAppliedFailsOtherCommands) {
  const FakePackageLookup nothing;
  const auto e = thrown_error([&] {
    run({"--select-product-id", "tarvo", "--select-release-current", "--show-components"},
        nothing);
  });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(output(), "");
  EXPECT_EQ(e->getText(), "The product with ID tarvo is not installed on the server\n");
}

// ---- The package tool's configuration (restored by the show commands)

// What the flow did with the configurator it was given.
struct ConfiguratorRecord {
  int configures = 0;
  int restores = 0;
  int restoresWhileUnwinding = 0;
  bool deleted = false;
};

// A configurator that records its calls; its installer (when a maker is
// given) is the one the flow creates.
class RecordingConfigurator : public SystemSpecificConfigurator {
 public:
  RecordingConfigurator(ConfiguratorRecord* record,
                        std::function<Installer*(ComponentManager*)> makeInstaller)
      : record_(record), makeInstaller_(std::move(makeInstaller)) {}
  ~RecordingConfigurator() override { record_->deleted = true; }

  void doReconfigure() override {}
  InstallerPtr createInstaller(ComponentManager* components) override {
    if (!makeInstaller_) return {nullptr, nullptr};
    return InstallerPtr(makeInstaller_(components), [](Installer* installer) { delete installer; });
  }

 protected:
  Package* findPackage(const std::string&) override { return nullptr; }
  void doConfigureSystem() override { ++record_->configures; }
  void doRestoreSystem() override {
    ++record_->restores;
    if (std::uncaught_exceptions() > 0) ++record_->restoresWhileUnwinding;
  }

 private:
  ConfiguratorRecord* record_;
  std::function<Installer*(ComponentManager*)> makeInstaller_;
};

// What the flow asked of the installer it was given.
struct InstallerRecord {
  std::vector<std::string> holds;  // the patterns checkPackageSet got
  int checks = 0;
  int installs = 0;
  bool systemOnly = false;
  // Thrown by install, when set: a package group that failed.
  bool failInstall = false;
  // Thrown by checkPackageSet, when set: a held package.
  bool failCheck = false;
  // Runs inside install, before it records: what the run had done by then.
  std::function<void()> duringInstall;
  int requiredSpace = 0;
};

// An installer whose resolution is a given list and whose check and install
// only record (each with a log line, so that the order shows in the log).
class ListInstaller : public Installer {
 public:
  ListInstaller(ComponentManager* components, const cpkgs_t& list, InstallerRecord* record)
      : Installer(nullptr, components, nullptr, RunSettings()), record_(record) {
    resolvedList = list;
    requiredSpace = record->requiredSpace;
  }
  const cpkgs_t& resolveAll() override { return resolvedList; }
  void checkPackageSet(const std::vector<std::string>& holdPatterns) override {
    LogStream(0) << "test installer: checkPackageSet" << std::endl;
    ++record_->checks;
    record_->holds = holdPatterns;
    if (record_->failCheck) throw error(5, 1, 1, 1) << "a held package";
  }
  void install(bool systemOnly) override {
    if (record_->duringInstall) record_->duringInstall();
    LogStream(0) << "test installer: install" << std::endl;
    ++record_->installs;
    record_->systemOnly = systemOnly;
    if (record_->failInstall) {
      throw error(4, 1, 3, 3) << Messages::getMessage("err_inst_rpms_cmd");
    }
  }

 private:
  InstallerRecord* record_;
};

class CommandLineFlowConfigurator : public CommandLineFlow {
 protected:
  void SetUp() override {
    CommandLineFlow::SetUp();
    installComponentSettingsSource();
    previous_ = setConfiguratorMaker([this]() -> SystemSpecificConfigurator* {
      return new RecordingConfigurator(&record_, [this](ComponentManager* components) {
        return new ListInstaller(components, resolved_, &installer_);
      });
    });
  }
  void TearDown() override {
    setConfiguratorMaker(previous_);
    CommandLineFlow::TearDown();
  }

  // A fresh run of a table row: the process-wide state, the records and
  // the output cleared, `resolved` as what the installer resolves.
  void startRun(const cpkgs_t& resolved) {
    resetProcessWide();
    error_report_testing::resetProcessState();
    record_ = ConfiguratorRecord();
    installer_ = InstallerRecord();
    resolved_ = resolved;
    out_.str("");
  }

  bool settingsFileExists() const {
    struct stat st {};
    return ::stat(inHome(".ziradizi/options.ini").c_str(), &st) == 0;
  }

  ConfiguratorRecord record_;
  InstallerRecord installer_;
  cpkgs_t resolved_;
  ConfiguratorMaker previous_;
};

const std::vector<std::string> kTarvoLatest = {"--select-product-id", "tarvo",
                                               "--select-release-latest"};

std::vector<std::string> withArgs(std::vector<std::string> args,
                                  const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(CommandLineFlowConfigurator, ShowCommandsRestoreThePackageToolOnceBeforeTheirEnd) {
  const FakePackageLookup nothing;
  // "--show-releases" and "--check-updates" start from the installed release.
  const FakePackageLookup installed(FakePackageLookup::Installed{{"tarvo-core", "9.5.4-1"}});
  struct Case {
    std::vector<std::string> args;
    const FakePackageLookup* lookup;
    std::string printed;  // a piece of the report
  };
  const std::vector<Case> cases = {
      {withArgs(kTarvoLatest, {"--show-components"}), &nothing, "  base"},
      {{"--show-releases"}, &installed, "tarvo TARVO_9_5_4 (Tarvo 9.5.4)"},
      {{"--check-updates"}, &installed, ""},
      {withArgs(kTarvoLatest, {"--show-packages", "--install-component", "base"}), &nothing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    resetProcessWide();
    record_ = ConfiguratorRecord();
    out_.str("");
    ::unlink(inHome(".ziradizi/options.ini").c_str());
    auto services = std::make_unique<driver::CommandLineServices>();
    ASSERT_TRUE(runFlow(*services, c.args, *c.lookup));
    EXPECT_NE(output().find(c.printed), std::string::npos) << output();
    EXPECT_EQ(record_.configures, 1);
    // Restored before the run ends, which releases nothing: the parameters
    // have not written options.ini.
    EXPECT_EQ(record_.restores, 1);
    EXPECT_FALSE(record_.deleted);
    EXPECT_FALSE(settingsFileExists());
    // The guard does not restore a second time when it is released.
    services.reset();
    EXPECT_TRUE(record_.deleted);
    EXPECT_EQ(record_.restores, 1);
  }
}

TEST_F(CommandLineFlowConfigurator, ANormalEndRestoresOnReleaseAndSkipCleanupNever) {
  struct Case {
    std::vector<std::string> args;
    bool report;    // a show command's end, else the run's normal end
    int restores;  // once the services are released
  };
  const std::vector<Case> cases = {
      {{"--show-components", "--skip-cleanup"}, true, 0},
      {{"--show-packages", "--install-component", "base", "--skip-cleanup"}, true, 0},
      // Nothing selected: nothing to do, the run ends normally.
      {{"--show-packages"}, false, 1},
      {{"--show-packages", "--skip-cleanup"}, false, 0},
      {{"--install-component", "base", "--disable-major-updates"}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    resetProcessWide();
    record_ = ConfiguratorRecord();
    const DebPackage package("tarvo-core", "9.5.4-1");
    resolved_ = {&package};
    auto services = std::make_unique<driver::CommandLineServices>();
    const FakePackageLookup nothing;
    ASSERT_EQ(runFlow(*services, withArgs(kTarvoLatest, c.args), nothing), c.report);
    EXPECT_EQ(record_.configures, 1);
    EXPECT_EQ(record_.restores, 0);
    services.reset();
    EXPECT_TRUE(record_.deleted);
    EXPECT_EQ(record_.restores, c.restores);
  }
}

TEST_F(CommandLineFlowConfigurator, AFailingInstallRestoresWhileTheFlowUnwinds) {
  const DebPackage package("tarvo-core", "9.5.4-1");
  resolved_ = {&package};
  installer_.failInstall = true;
  const FakePackageLookup nothing;
  const core_test::LogTail log;
  const std::optional<error> failure = thrown_error([&] {
    // As in the flow: the services end while the failure leaves.
    driver::CommandLineServices services;
    runFlow(services, withArgs(kTarvoLatest, {"--install-component", "base", "--no-space-check"}),
              nothing);
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), Messages::getMessage("err_inst_rpms_cmd") + "\n");
  EXPECT_EQ(codes(*failure), (std::vector<int>{4, 1, 3, 3}));
  EXPECT_EQ(installer_.installs, 1);
  EXPECT_EQ(record_.configures, 1);
  EXPECT_EQ(record_.restores, 1);
  EXPECT_EQ(record_.restoresWhileUnwinding, 1);
  // Nothing after the install ran.
  EXPECT_EQ(log.text().find("Micro-update bookkeeping"), std::string::npos);
  EXPECT_EQ(log.text().find(Messages::getMessage("install_ok")), std::string::npos);
  // The parameters were released too. No setting was given and none was
  // saved before, so the home directory stays as it was.
  EXPECT_FALSE(settingsFileExists()) << log.text();
}

// The pieces of `text` in order, each after the one before.
void expectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "'" << piece << "' in order in:\n" << text;
    at = found + piece.size();
  }
}

// The fixture's tarvo build names a patch description that the source does
// not hold: it is logged and passed over when the build is loaded, and after
// the installation the patch step finds nothing to apply.
const char kMissingPatchDescription[] =
    "Unable to process patch config: tarvo/9.5.4/debian-12-x86_64.patches.inf3: The file ";
const char kNoPatchesLine[] = "Patch will not be installed since there are no patches available.";

TEST_F(CommandLineFlowConfigurator, AnInstallChecksInstallsAndThenAsksForThePatches) {
  // tarvo-webmail belongs to the unselected component "webmail".
  DebPackage core("tarvo-core", "9.5.4-1");
  DebPackage webmail("tarvo-webmail", "9.5.4-1");
  core.setType('b');
  webmail.setType('b');
  resolved_ = {&core, &webmail};
  writeRc("HOLD_PACKAGES=^tarvo-core,^zf\n");
  const FakePackageLookup nothing;
  const core_test::FileThreshold threshold(3);
  const core_test::LogTail log;
  const std::optional<error> failure = thrown_error([&] {
    driver::CommandLineServices services;
    runFlow(services, withArgs(kTarvoLatest, {"--install-component", "base", "--no-space-check"}),
              nothing);
  });
  EXPECT_FALSE(failure.has_value()) << failure->getText();
  EXPECT_EQ(record_.restores, 1);
  EXPECT_EQ(record_.restoresWhileUnwinding, 0);
  EXPECT_EQ(installer_.holds, (std::vector<std::string>{"^tarvo-core", "^zf"}));
  EXPECT_EQ(installer_.checks, 1);
  EXPECT_EQ(installer_.installs, 1);
  EXPECT_FALSE(installer_.systemOnly);
  EXPECT_EQ(output(), "");
  expectInOrder(log.text(),
                {kMissingPatchDescription, "test installer: checkPackageSet\n",
                 Messages::getMessage("added_comps_by_deps") + " 'webmail'\n",
                 "Execute command chcon system_u:object_r:bin_t:s0 ",
                 "test installer: install\n", kNoPatchesLine,
                 Messages::getMessage("install_ok")});
  // The bookkeeping after the installation recorded the release installed.
  EXPECT_EQ(core_test::read_file(inHome(".ziradizi/microupdates.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<patches />\n");
}

TEST_F(CommandLineFlowConfigurator, KernelRuleDiskTableAndSystemOnly) {
  DebPackage core("tarvo-core", "9.5.4-1");
  DebPackage kernel("kernel", "2.6.18-1");
  core.setType('b');
  kernel.setType('b');
  struct Case {
    const char* what;
    std::vector<const Package*> resolved;
    std::vector<std::string> args;
    int requiredSpace;
    std::string failure;   // the error's text; empty: the run ends normally
    std::vector<int> codes;
    int installs;
    bool systemOnly;
    std::vector<std::string> printed;  // pieces of the output; none: empty
  };
  const std::vector<Case> cases = {
      {"a kernel package without the option", {&core, &kernel}, {"--no-space-check"}, 0,
       Messages::getMessage("err_kern_inst") + "\n", {5, 1, 1, 2}, 0, false, {}},
      {"a kernel package allowed", {&kernel}, {"--no-space-check", "--allow-kernel-install"}, 0,
       "", {}, 1, false, {}},
      {"system packages only", {&core}, {"--no-space-check", "--install-system-only"}, 0,
       "", {}, 1, true, {}},
      // The builds' own entries; a local source adds no download size.
      {"the disk table of a local source", {&core}, {}, 4096, "", {}, 1, false,
       {"Following amount of diskpace required in directories:\n", "/opt: ", "/var: 100.00 Mb.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startRun(c.resolved);
    installer_.requiredSpace = c.requiredSpace;
    const FakePackageLookup nothing;
    const std::optional<error> failure = thrown_error([&] {
      driver::CommandLineServices services;
      runFlow(services, withArgs(kTarvoLatest, withArgs({"--install-component", "base"}, c.args)),
              nothing);
    });
    if (c.printed.empty()) {
      EXPECT_EQ(output(), "");
    } else {
      expectInOrder(output(), c.printed);
      EXPECT_EQ(output().find(target_.path()), std::string::npos) << output();
      // Whether this machine has the room decides the end.
      if (failure.has_value()) {
        EXPECT_EQ(failure->getText(),
                  (boost::format(Messages::getMessage("err_no_space")) % target_.path()).str() + "\n");
        EXPECT_EQ(codes(*failure), (std::vector<int>{4, 1, 1, 2}));
        EXPECT_EQ(installer_.installs, 0);
      } else {
        EXPECT_EQ(installer_.installs, 1);
      }
      EXPECT_EQ(record_.restores, 1);
      continue;
    }
    if (c.failure.empty()) {
      EXPECT_FALSE(failure.has_value()) << failure->getText();
    } else {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getText(), c.failure);
      EXPECT_EQ(codes(*failure), c.codes);
    }
    EXPECT_EQ(installer_.installs, c.installs);
    EXPECT_EQ(installer_.systemOnly, c.systemOnly);
    EXPECT_EQ(record_.restores, 1);
  }
}

// A copy of the fixture update source for one case: the tarvo 9.5.4 build
// for Debian 12 with the disk-space entries `diskspace` (directory_use
// elements) and its parameters exported to "params" inside the copy; with
// `patches` false the catalogue names no patch descriptions. The catalogue
// names no addon, whose component would take the place of tarvo's "base"
// with its parameter and add a disk-space entry of its own.
class SourceCopy {
 public:
  SourceCopy(bool patches, const std::string& diskspace) {
    std::filesystem::copy(ZIRADIZI_FIXTURE_SOURCE, dir_.path(),
                          std::filesystem::copy_options::recursive);
    const std::string build = "tarvo/9.5.4/debian-12-x86_64.build.inf3";
    edit(build, "<diskspace><directory_use path=\"/opt\" value=\"500M\"/>"
                "<directory_use path=\"/var\" value=\"100M\"/></diskspace>",
         "<diskspace>" + diskspace + "</diskspace>");
    edit(build, "parameters_file=\"parameters.xml\"", "parameters_file=\"" + parameters() + "\"");
    edit("products.inf3",
         "      <addon id=\"backup\" name=\"Backup\" reference=\"addons/backup.inf3\"/>\n", "");
    if (!patches) edit("tarvo/tarvo.inf3", " patches=\"9.5.4/debian-12-x86_64.patches.inf3\"", "");
  }

  std::string path() const { return dir_.path() + "/"; }
  std::string parameters() const { return dir_ / "params"; }

  // A disk-space entry of the build description.
  static std::string entry(const std::string& directory, const std::string& value) {
    return "<directory_use path=\"" + directory + "\" value=\"" + value + "\"/>";
  }

 private:
  void edit(const std::string& file, const std::string& from, const std::string& to) const {
    std::string text = core_test::read_file(dir_ / file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    core_test::write_file(dir_ / file, text);
  }

  core_test::TempDir dir_;
};

// The error-report tool is written (under the test's directory) and given
// its SELinux type.
const char kErrorReportToolLine[] = "Execute command chcon system_u:object_r:bin_t:s0 ";
// What the parameters export logs (at level 3) for each parameter it writes.
const char kExportLine[] = "DEBUG: export to file param admin_email=";

// Steps 38 to 47 in their order, seen from where each one stops the run: the
// hold check, the line of components added for dependencies (only when the
// list holds packages of components that are not selected), the kernel
// rule, the disk table, the export of the parameters, the error-report tool,
// the installation, the micro-update bookkeeping, the patches and the end.
TEST_F(CommandLineFlowConfigurator, StepsThirtyEightToFortySevenRunInOrder) {
  DebPackage core("tarvo-core", "9.5.4-1");
  DebPackage webmail("tarvo-webmail", "9.5.4-1");  // of the unselected "webmail"
  DebPackage kernel("kernel", "2.6.18-1");
  for (DebPackage* p : {&core, &webmail, &kernel}) p->setType('b');
  const std::string added = Messages::getMessage("added_comps_by_deps") + " 'webmail'\n";
  const std::string installOk = Messages::getMessage("install_ok");
  const std::string table = Messages::getMessage("diskspace_page_required_in_dirs");
  struct Case {
    const char* what;
    std::vector<const Package*> resolved;
    bool failCheck;
    std::string diskspace;  // "%": the target directory
    std::string failure;    // the error's text; empty: the run ends normally
    std::vector<std::string> logged;  // in this order
    std::vector<std::string> notLogged;
    bool tablePrinted;
    int installs;
  };
  const std::vector<Case> cases = {
      {"the hold check stops the run before anything else", {&core, &webmail}, true,
       SourceCopy::entry("%", "1M"), "a held package\n", {"test installer: checkPackageSet\n"},
       {added, kExportLine, kErrorReportToolLine}, false, 0},
      {"the kernel rule comes after the line and before the disk table", {&core, &webmail, &kernel},
       false, SourceCopy::entry("%", "1M"), Messages::getMessage("err_kern_inst") + "\n",
       {"test installer: checkPackageSet\n", added}, {kExportLine, kErrorReportToolLine}, false, 0},
      {"too little room: the table, then the failure; nothing exported", {&core, &webmail}, false,
       SourceCopy::entry("%", "2097151M"),
       (boost::format(Messages::getMessage("err_no_space")) % target_.path()).str() + "\n",
       {"test installer: checkPackageSet\n", added}, {kExportLine, kErrorReportToolLine}, true, 0},
      {"the whole run", {&core, &webmail}, false, SourceCopy::entry("%", "1M"), "",
       {"test installer: checkPackageSet\n", added, kExportLine, kErrorReportToolLine,
        "test installer: install\n", kNoPatchesLine, installOk},
       {}, true, 1},
      {"no package of an unselected component: no line", {&core}, false,
       SourceCopy::entry("%", "1M"), "",
       {"test installer: checkPackageSet\n", kExportLine, "test installer: install\n", installOk},
       {Messages::getMessage("added_comps_by_deps")}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startRun(c.resolved);
    installer_.failCheck = c.failCheck;
    std::string diskspace = c.diskspace;
    diskspace.replace(diskspace.find('%'), 1, target_.path());
    const SourceCopy copy(false, diskspace);
    source_ = copy.path();
    // What the installation found done when it began.
    std::string printedBefore;
    std::string exportedBefore;
    installer_.duringInstall = [&] {
      printedBefore = output();
      if (core_test::lexists(copy.parameters())) {
        exportedBefore = core_test::read_file(copy.parameters());
      }
    };
    const FakePackageLookup nothing;
    const core_test::FileThreshold threshold(3);
    const core_test::LogTail log;
    const std::optional<error> failure = thrown_error([&] {
      driver::CommandLineServices services;
      EXPECT_FALSE(runFlow(services,
                           withArgs(kTarvoLatest, {"--install-component", "base", "--set-option",
                                                   "admin_email=admin@example.com"}),
                           nothing));
    });
    if (c.failure.empty()) {
      EXPECT_FALSE(failure.has_value()) << failure->getText();
    } else {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getText(), c.failure);
    }
    expectInOrder(log.text(), c.logged);
    for (const std::string& text : c.notLogged) {
      EXPECT_EQ(log.text().find(text), std::string::npos) << text;
    }
    EXPECT_EQ(output().find(table) != std::string::npos, c.tablePrinted) << output();
    EXPECT_EQ(installer_.installs, c.installs);
    if (c.installs != 0) {
      // The table was printed and the parameters exported before the
      // installation began; the exported file is gone after the run.
      EXPECT_NE(printedBefore.find(table), std::string::npos);
      EXPECT_EQ(exportedBefore, "admin_email=\"admin@example.com\"\n");
      EXPECT_FALSE(core_test::lexists(copy.parameters()));
    }
    EXPECT_EQ(record_.restores, 1);
  }
}

// The values of "--set-option" at step 31: one that its setting refuses
// ends the run as the user's error before the package set is resolved,
// naming the setting, its product and why, and the package tool is restored
// once; a name that no component declares is a warning before it; a
// refused value that the settings file stored only gets the loader's
// warning, and the run installs without it.
TEST_F(CommandLineFlowConfigurator, RefusedSetOptionValuesEndTheRunStoredOnesOnlyWarn) {
  DebPackage core("tarvo-core", "9.5.4-1");
  core.setType('b');
  // The fixture's admin_email declares no error message: the type's text.
  const std::string why = Messages::getMessage("err_not_email");
  const std::string refused = (boost::format(Messages::getMessage("err_set_option_refused")) %
                               "admin_email" % "tarvo" % why).str() + "\n";
  const std::string unknown = (boost::format(Messages::getMessage("warn_set_option_undeclared")) %
                               "tarvo" % "nosuch").str();
  const std::string stored = (boost::format(Messages::getMessage("param_value_rejected")) %
                              "tarvo/admin_email" % why).str();
  const std::string storedBad = "[tarvo]\nadmin_email=\"bad\"\n";
  struct Case {
    const char* what;
    std::string settingsFile;  // empty: none
    std::vector<std::string> settings;
    std::string failure;  // the error's text; empty: the run installs
    std::vector<std::string> logged;  // in this order
    std::vector<std::string> notLogged;
  };
  const std::vector<Case> cases = {
      {"a refused value", "", {"--set-option", "admin_email=bad"}, refused, {}, {stored, unknown}},
      {"an unknown name beside a good value", "",
       {"--set-option", "nosuch=1", "--set-option", "admin_email=a@example.com"}, "", {unknown},
       {stored}},
      {"an unknown name, then a refused value", "",
       {"--set-option", "nosuch=1", "--set-option", "admin_email=bad"}, refused, {unknown}, {}},
      {"a refused stored value", storedBad, {}, "", {stored}, {unknown}},
      {"a stored value replaced by a good one", storedBad,
       {"--set-option", "admin_email=a@example.com"}, "", {}, {stored}},
      {"a stored value replaced by a refused one", "[tarvo]\nadmin_email=\"a@example.com\"\n",
       {"--set-option", "admin_email=bad"}, refused, {}, {stored}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startRun({&core});
    ::unlink(inHome(".ziradizi/options.ini").c_str());
    if (!c.settingsFile.empty()) writeSettings(c.settingsFile);
    const SourceCopy copy(false, SourceCopy::entry("/", "1M"));
    source_ = copy.path();
    std::string exported;
    installer_.duringInstall = [&] {
      if (core_test::lexists(copy.parameters())) exported = core_test::read_file(copy.parameters());
    };
    const FakePackageLookup nothing;
    const core_test::LogTail log;
    std::vector<std::string> args = {"--install-component", "base", "--no-space-check"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const std::optional<error> failure = thrown_error([&] {
      driver::CommandLineServices services;
      EXPECT_FALSE(runFlow(services, withArgs(kTarvoLatest, args), nothing));
    });
    if (c.failure.empty()) {
      ASSERT_FALSE(failure.has_value()) << failure->getText();
      EXPECT_EQ(installer_.installs, 1);
      // Only an accepted value reaches the product.
      EXPECT_EQ(exported.find("bad"), std::string::npos) << exported;
    } else {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getText(), c.failure);
      EXPECT_EQ(codes(*failure), (std::vector<int>{2, 1, 1, 1}));
      EXPECT_EQ(installer_.installs, 0);
      EXPECT_EQ(installer_.checks, 0);
    }
    expectInOrder(log.text(), c.logged);
    for (const std::string& text : c.notLogged) {
      EXPECT_EQ(log.text().find(text), std::string::npos) << text;
    }
    EXPECT_EQ(record_.restores, 1);
  }
}

// The disk table's entry for the target directory: only a remote source
// adds the download size there (when it is not 0), and that figure stays
// when the build names the target directory too. The builds' own entries
// follow in every case.
TEST_F(CommandLineFlowConfigurator, TheDiskTableHasTheDownloadOfARemoteSourceInTheTarget) {
  DebPackage core("tarvo-core", "9.5.4-1");
  core.setType('b');
  core_test::TempDir other;
  struct Case {
    const char* what;
    bool remote;
    int requiredSpace;
    bool targetEntry;     // the build names the target directory with 1M
    std::string target;   // the target's line; empty: no line
  };
  const Case cases[] = {
      {"local source: no download", false, 4096, false, ""},
      {"local source: the build's entry for the target", false, 4096, true, ": 1.00 Mb.\n"},
      {"remote source: the download in the target", true, 4096, false, ": 4.00 Mb.\n"},
      {"remote source: the download's figure stays", true, 4096, true, ": 4.00 Mb.\n"},
      {"remote source, nothing to download", true, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startRun({&core});
    installer_.requiredSpace = c.requiredSpace;
    std::string diskspace = SourceCopy::entry(other.path(), "2M");
    if (c.targetEntry) diskspace += SourceCopy::entry(target_.path(), "1M");
    const SourceCopy copy(false, diskspace);
    std::optional<download_test::HttpServer> server;
    if (c.remote) {
      server.emplace(copy.path());
      source_ = server->url("/files/");
    } else {
      source_ = copy.path();
    }
    const FakePackageLookup nothing;
    const std::optional<error> failure = thrown_error([&] {
      driver::CommandLineServices services;
      runFlow(services, withArgs(kTarvoLatest, {"--install-component", "base"}), nothing);
    });
    EXPECT_FALSE(failure.has_value()) << failure->getText();
    EXPECT_NE(output().find(other.path() + ": 2.00 Mb.\n"), std::string::npos) << output();
    const std::size_t line = output().find(target_.path() + ":");
    if (c.target.empty()) {
      EXPECT_EQ(line, std::string::npos) << output();
    } else {
      EXPECT_EQ(output().find(target_.path() + c.target), line) << output();
      EXPECT_NE(line, std::string::npos) << output();
    }
    EXPECT_EQ(installer_.installs, 1);
  }
}

// The package tool's configuration is restored once when a run that
// installed ends, once while a failed installation unwinds the flow (a
// SIGTERM during the installation, which the installer's handler turns into
// a cancel, included), and never with "--skip-cleanup".
TEST_F(CommandLineFlowConfigurator, AnInstallRunRestoresOnceAndNeverWithSkipCleanup) {
  DebPackage core("tarvo-core", "9.5.4-1");
  core.setType('b');
  struct Case {
    const char* what;
    bool failInstall;
    bool sigterm;  // SIGTERM arrives while the packages are installed
    bool skipCleanup;
    int restores;
    int whileUnwinding;
  };
  const Case cases[] = {
      {"installed", false, false, false, 1, 0},
      {"installed, --skip-cleanup", false, false, true, 0, 0},
      {"the installation fails", true, false, false, 1, 1},
      {"the installation fails, --skip-cleanup", true, false, true, 0, 0},
      {"SIGTERM during the installation", false, true, false, 1, 1},
  };
  const SourceCopy copy(false, SourceCopy::entry("/", "1M"));
  source_ = copy.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startRun({&core});
    installer_.failInstall = c.failInstall;
    if (c.sigterm) {
      // The run's signal set-up; the installers' next checkpoint stops it.
      installTerminationHandler();
      installer_.duringInstall = [] {
        ::raise(SIGTERM);
        Progress::checkCancel();
      };
    }
    std::vector<std::string> args = {"--install-component", "base", "--no-space-check"};
    if (c.skipCleanup) args.push_back("--skip-cleanup");
    const FakePackageLookup nothing;
    const core_test::LogTail log;
    const std::optional<error> failure = thrown_error([&] {
      driver::CommandLineServices services;
      runFlow(services, withArgs(kTarvoLatest, args), nothing);
      // Not restored before the services are released.
      EXPECT_EQ(record_.restores, 0);
    });
    if (c.sigterm) {
      ::signal(SIGTERM, SIG_DFL);
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getText(), Messages::getMessage("user_canceled") + "\n");
      EXPECT_NE(log.text().find("process has received termination signal and stopped working (signal "
                                "number 15)."),
                std::string::npos);
      Progress::resetCancel();
    }
    EXPECT_EQ(failure.has_value(), c.failInstall || c.sigterm);
    EXPECT_EQ(log.text().find(Messages::getMessage("install_ok")) != std::string::npos,
              !c.failInstall && !c.sigterm);
    // The cancel stops the installation before the test installer records
    // it.
    EXPECT_EQ(installer_.installs, c.sigterm ? 0 : 1);
    EXPECT_EQ(record_.configures, 1);
    EXPECT_TRUE(record_.deleted);
    EXPECT_EQ(record_.restores, c.restores);
    EXPECT_EQ(record_.restoresWhileUnwinding, c.whileUnwinding);
  }
}

TEST_F(CommandLineFlowConfigurator, AnInstalledProductHasNoInstallationTypeToChoose) {
  const FakePackageLookup installed(FakePackageLookup::Installed{{"tarvo-core", "9.5.4-1"}});
  const std::optional<error> failure = thrown_error([&] {
    driver::CommandLineServices services;
    runFlow(services,
              withArgs(kTarvoLatest, {"--show-packages", "--installation-type", "Typical"}),
              installed);
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), Messages::getMessage("err_no_inst_types") + "\n");
  EXPECT_EQ(codes(*failure), (std::vector<int>{2, 1, 1, 1}));
  EXPECT_EQ(output(), "");
  EXPECT_EQ(record_.restoresWhileUnwinding, 1);
}

// With a FreeBSD panel older than 8.1 every component of tarvo is selected
// and required, each member of the radio group "web" in turn, so that the
// last one, nginx, is the group's choice. A listed member is the choice
// then, also when that switches the group away from a required member.
TEST_F(CommandLineFlowConfigurator, AListedAlternativeReplacesARequiredOne) {
  struct Row {
    const char* listed;
    const char* other;
  };
  const Row rows[] = {{"nginx", "apache"}, {"apache", "nginx"}};
  const FakePackageLookup nothing;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.listed);
    startRun({});
    driver::CommandLineServices services;
    freeBsdPanelBefore81 = true;
    const std::optional<error> failure = thrown_error([&] {
      runFlow(services, withArgs(kTarvoLatest, {"--show-packages", "--install-component", row.listed}),
              nothing);
    });
    freeBsdPanelBefore81 = false;
    EXPECT_FALSE(failure.has_value()) << failure->getText();
    ASSERT_TRUE(services.components.get() != nullptr);
    const std::vector<std::string> selection = services.components->getSelection();
    const auto selected = [&](const std::string& name) {
      return std::find(selection.begin(), selection.end(), "tarvo/" + name) != selection.end();
    };
    EXPECT_TRUE(selected(row.listed));
    EXPECT_FALSE(selected(row.other));
    EXPECT_TRUE(selected("base"));
  }
}

}  // namespace

// ---- The fault table's twin: the package tool's configuration after a fault

namespace {

// An installer whose stages only call `fault` with their name, in the order
// of an install run: "resolution" (resolveAll), then "download", "prep",
// "package" and "post" (install). Its list is one build package.
class FaultInstaller : public Installer {
 public:
  FaultInstaller(ComponentManager* components, std::function<void(const std::string&)> fault)
      : Installer(nullptr, components, nullptr, RunSettings()),
        fault_(std::move(fault)),
        core_("tarvo-core", "9.5.4-1") {
    core_.setType('b');
    resolvedList = {&core_};
  }
  const cpkgs_t& resolveAll() override {
    fault_("resolution");
    return resolvedList;
  }
  void checkPackageSet(const std::vector<std::string>&) override {}
  void install(bool) override {
    for (const char* stage : {"download", "prep", "package", "post"}) fault_(stage);
  }

 private:
  std::function<void(const std::string&)> fault_;
  DebPackage core_;
};

// The flow over a copy of the fixture source whose parameters go to a file
// of the copy, with the recording configurator and the fault installer.
class CommandLineFlowFaults : public CommandLineFlow {
 protected:
  void SetUp() override {
    CommandLineFlow::SetUp();
    installComponentSettingsSource();
    previous_ = setConfiguratorMaker([this]() -> SystemSpecificConfigurator* {
      return new RecordingConfigurator(&record_, [this](ComponentManager* components) {
        return new FaultInstaller(components, [this](const std::string& stage) {
          if (stage == faultStage_) fault_();
        });
      });
    });
  }
  void TearDown() override {
    setConfiguratorMaker(previous_);
    Progress::resetCancel();
    CommandLineFlow::TearDown();
  }

  ConfiguratorRecord record_;
  std::string faultStage_;
  std::function<void()> fault_;
  ConfiguratorMaker previous_;
};

// A cancel request as the signal handler leaves it, taken at the stage's
// next checkpoint.
std::function<void()> cancelBy(int signal) {
  return [signal] {
    Progress::requestCancel(signal);
    Progress::checkCancel();
  };
}

// Every fault that a row of the fault table injects, where the flow can
// meet it in process: the configurator that the flow configured is restored
// exactly once, while the fault unwinds the flow, and deleted; one that the
// fault came before is neither configured nor restored.
TEST_F(CommandLineFlowFaults, EveryFaultRestoresThePackageToolItConfigured) {
  const std::string canceled = Messages::getMessage("user_canceled") + "\n";
  struct Case {
    const char* what;
    std::string stage;  // where `fault` hits; empty: in the source itself
    std::function<void()> fault;
    std::function<void(const SourceCopy&)> breakSource;
    std::string failure;  // the error's text
    std::vector<int> codes;
    int configured;  // 1: the fault came after the configuration
  };
  const std::vector<Case> cases = {
      {"catalogue: no products.inf3", "", nullptr,
       [](const SourceCopy& copy) { std::filesystem::remove(copy.path() + "products.inf3"); },
       "", {}, 0},
      {"catalogue: no build description", "", nullptr,
       [](const SourceCopy& copy) {
         std::filesystem::remove(copy.path() + "tarvo/9.5.4/debian-12-x86_64.build.inf3");
       },
       "", {}, 0},
      {"resolution: SIGINT", "resolution", cancelBy(SIGINT), nullptr, canceled, {2, 2, 2, 1}, 1},
      {"resolution: SIGTERM", "resolution", cancelBy(SIGTERM), nullptr, canceled, {2, 2, 2, 1}, 1},
      {"resolution: SIGHUP", "resolution", cancelBy(SIGHUP), nullptr, canceled, {2, 2, 2, 1}, 1},
      {"settings: the parameter file cannot be written", "", nullptr,
       [](const SourceCopy& copy) { std::filesystem::create_directory(copy.parameters()); },
       "", {}, 1},
      {"download: HTTP 500", "download",
       [] {
         throw http_error("http://127.0.0.1:1/tarvo-core.deb", 500) << "a transfer failed";
       },
       nullptr, "a transfer failed\n", {1, 2, 1, 2}, 1},
      {"download: SIGINT", "download", cancelBy(SIGINT), nullptr, canceled, {2, 2, 2, 1}, 1},
      {"download: SIGTERM", "download", cancelBy(SIGTERM), nullptr, canceled, {2, 2, 2, 1}, 1},
      {"prep actions: an action fails", "prep",
       [] { throw error(4, 0, 2, 2) << Messages::getMessage("err_prep_actions_failed"); }, nullptr,
       Messages::getMessage("err_prep_actions_failed") + "\n", {4, 0, 2, 2}, 1},
      {"prep actions: SIGTERM", "prep", cancelBy(SIGTERM), nullptr, canceled, {2, 2, 2, 1}, 1},
      {"package stage: a package fails", "package",
       [] { throw error(4, 1, 3, 3) << Messages::getMessage("err_inst_rpms_cmd"); }, nullptr,
       Messages::getMessage("err_inst_rpms_cmd") + "\n", {4, 1, 3, 3}, 1},
      {"package stage: SIGINT", "package", cancelBy(SIGINT), nullptr, canceled, {2, 2, 2, 1}, 1},
      {"package stage: SIGTERM", "package", cancelBy(SIGTERM), nullptr, canceled, {2, 2, 2, 1}, 1},
      {"package stage: an exception that is no error", "package",
       [] { throw std::bad_alloc(); }, nullptr, "", {}, 1},
      {"post actions: an action fails", "post",
       [] { throw error(4, 0, 2, 2) << Messages::getMessage("err_post_actions_failed"); }, nullptr,
       Messages::getMessage("err_post_actions_failed") + "\n", {4, 0, 2, 2}, 1},
      {"post actions: SIGTERM", "post", cancelBy(SIGTERM), nullptr, canceled, {2, 2, 2, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetProcessWide();
    Progress::resetCancel();
    record_ = ConfiguratorRecord();
    faultStage_ = c.stage;
    fault_ = c.fault;
    const SourceCopy copy(false, SourceCopy::entry("/", "1M"));
    if (c.breakSource) c.breakSource(copy);
    source_ = copy.path();
    const FakePackageLookup nothing;
    bool failed = false;
    std::optional<error> failure;
    try {
      driver::CommandLineServices services;
      runFlow(services,
              withArgs(kTarvoLatest, {"--install-component", "base", "--no-space-check",
                                      "--set-option", "admin_email=admin@example.com"}),
              nothing);
    } catch (const error& e) {
      failed = true;
      failure = e;
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    ASSERT_TRUE(failed);
    if (!c.failure.empty()) {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getText(), c.failure);
      EXPECT_EQ(codes(*failure), c.codes);
    }
    EXPECT_EQ(record_.configures, c.configured);
    EXPECT_EQ(record_.restores, c.configured);
    EXPECT_EQ(record_.restoresWhileUnwinding, c.configured);
    EXPECT_EQ(record_.deleted, c.configured == 1);
    // The parameter file exists only while the run lasts.
    EXPECT_FALSE(core_test::lexists(copy.parameters()) &&
                 !std::filesystem::is_directory(copy.parameters()));
  }
}

}  // namespace
