// The catalogue steps of the command-line flow, run in-process over the
// fixture update source with a fake lookup of installed packages: where each
// command stops, what it prints, and the release-selection rules.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "catalogue/build_manager.h"
#include "catalogue/tests/fake_package_lookup.h"
#include "common/error.h"
#include "core/tests/test_support.h"
#include "driver/command_line_flow.h"
#include "driver/options.h"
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
    std::vector<std::string> all = {"zedeviduv_ozozirovi", "--source", ZIRADIZI_FIXTURE_SOURCE,
                                    "--target", target_.path()};
    all.insert(all.end(), kDebian12.begin(), kDebian12.end());
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : all) argv.push_back(word.data());
    argv.push_back(nullptr);
    Options::saveArguments(static_cast<int>(all.size()), argv.data());
    const Options& options = Options::instance(home());
    return driver::runCatalogueSteps(options, services_, [&]() -> const SystemPackageLookup* {
      ++installed_reads_;
      return &installed;
    }, out_);
  }

  std::string output() const { return out_.str(); }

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

}  // namespace
