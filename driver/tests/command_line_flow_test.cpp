// The command-line flow, run in-process over the fixture update source with
// a fake lookup of installed packages and an empty repository: where each
// command stops, what it prints, the release-selection rules, and when the
// package tool's configuration is put back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/tests/fake_package_lookup.h"
#include "common/error.h"
#include "core/log/log.h"
#include "core/tests/test_support.h"
#include "configurators/base/system_specific_configurator.h"
#include "driver/command_line_flow.h"
#include "driver/factories.h"
#include "driver/options.h"
#include "driver/settings_file.h"
#include "installers/installer.h"
#include "packages/deb_package.h"
#include "packages/repository.h"
#include "driver/tests/options_support.h"
#include "messages/messages.h"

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
    std::vector<std::string> all = {"zedeviduv_ozozirovi", "--source", ZIRADIZI_FIXTURE_SOURCE,
                                    "--target", target_.path()};
    all.insert(all.end(), kDebian12.begin(), kDebian12.end());
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : all) argv.push_back(word.data());
    argv.push_back(nullptr);
    Options::saveArguments(static_cast<int>(all.size()), argv.data());
    return Options::instance(home());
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

  core_test::TempDir target_;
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

  void reconfigure() override {}
  Installer* createInstaller(ComponentManager* components) override {
    return makeInstaller_ ? makeInstaller_(components) : nullptr;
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
  int requiredSpace = 0;
};

// An installer whose resolution is a given list and whose check and install
// only record (each with a log line, so that the order shows in the log).
class ListInstaller : public Installer {
 public:
  ListInstaller(ComponentManager* components, const cpkgs_t& list, InstallerRecord* record)
      : Installer(nullptr, components, nullptr), record_(record) {
    resolvedList = list;
    requiredSpace = record->requiredSpace;
  }
  const cpkgs_t& resolveAll() override { return resolvedList; }
  void checkPackageSet(const std::vector<std::string>& holdPatterns) override {
    LogStream(0) << "test installer: checkPackageSet" << std::endl;
    ++record_->checks;
    record_->holds = holdPatterns;
  }
  void install(bool systemOnly) override {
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

// The fixture's builds name patch descriptions: the run goes through the
// installation and the micro-update bookkeeping, and the patches end it.
const char kPatchesNotInThisBuild[] = "Micro-update installation is not available in this build.\n";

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
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), kPatchesNotInThisBuild);
  EXPECT_EQ(record_.restores, 1);
  EXPECT_EQ(record_.restoresWhileUnwinding, 1);
  EXPECT_EQ(installer_.holds, (std::vector<std::string>{"^tarvo-core", "^zf"}));
  EXPECT_EQ(installer_.checks, 1);
  EXPECT_EQ(installer_.installs, 1);
  EXPECT_FALSE(installer_.systemOnly);
  EXPECT_EQ(output(), "");
  expectInOrder(log.text(),
                {"test installer: checkPackageSet\n",
                 Messages::getMessage("added_comps_by_deps") + " 'webmail'\n",
                 "Unknown error occured while trying to install error report utility.",
                 "test installer: install\n",
                 "Micro-update bookkeeping is not available in this build."});
  EXPECT_EQ(log.text().find(Messages::getMessage("install_ok")), std::string::npos);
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
    std::string failure;   // the error's text
    std::vector<int> codes;
    int installs;
    bool systemOnly;
    std::vector<std::string> printed;  // pieces of the output; none: empty
  };
  const std::vector<Case> cases = {
      {"a kernel package without the option", {&core, &kernel}, {"--no-space-check"}, 0,
       Messages::getMessage("err_kern_inst") + "\n", {5, 1, 1, 2}, 0, false, {}},
      {"a kernel package allowed", {&kernel}, {"--no-space-check", "--allow-kernel-install"}, 0,
       kPatchesNotInThisBuild, {3, 1, 1, 3}, 1, false, {}},
      {"system packages only", {&core}, {"--no-space-check", "--install-system-only"}, 0,
       kPatchesNotInThisBuild, {3, 1, 1, 3}, 1, true, {}},
      // The builds' own entries; a local source adds no download size.
      {"the disk table of a local source", {&core}, {}, 4096, "", {}, 1, false,
       {"Following amount of diskpace required in directories:\n", "/opt: ", "/var: 100.00 Mb.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetProcessWide();
    record_ = ConfiguratorRecord();
    installer_ = InstallerRecord();
    installer_.requiredSpace = c.requiredSpace;
    resolved_ = c.resolved;
    out_.str("");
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
      ASSERT_TRUE(failure.has_value());
      if (failure->getText() != kPatchesNotInThisBuild) {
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
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->getText(), c.failure);
    EXPECT_EQ(codes(*failure), c.codes);
    EXPECT_EQ(installer_.installs, c.installs);
    EXPECT_EQ(installer_.systemOnly, c.systemOnly);
    EXPECT_EQ(record_.restores, 1);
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

}  // namespace
