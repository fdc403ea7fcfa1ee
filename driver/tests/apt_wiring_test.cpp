// The chooser and the installer factory on a loaded tree whose main
// component is made of .deb packages: the Debian APT configurator and its
// installer come out, and making them touches no file. Runs in the sandbox
// (see apt_wiring.cmake): it looks at the real "/etc/apt" and "/tmp".

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <boost/filesystem.hpp>

#include "package_tools/apt/debian_apt_configurator.h"
#include "package_tools/apt/install_deb.h"
#include "core/opsys.h"
#include "loader/tests/loader_test_support.h"
#include "services/factories.h"
#include "tests/sandbox/in_sandbox.h"

#ifndef ZIRADIZI_FIXTURE_UPDATE_SOURCE
#error "ZIRADIZI_FIXTURE_UPDATE_SOURCE must name tests/fixtures/update-source"
#endif

namespace {

// Every entry below `root` with its kind, size, mode and change times.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  namespace fs = boost::filesystem;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    struct stat status;
    if (::lstat(it->path().c_str(), &status) != 0) continue;
    entries[it->path().string()] =
        std::to_string(status.st_mode) + " " + std::to_string(status.st_size) + " " +
        std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) +
        " " + std::to_string(status.st_ctim.tv_sec) + "." +
        std::to_string(status.st_ctim.tv_nsec);
  }
  return entries;
}

TEST(AptWiring, ADebMainComponentGetsTheAptConfiguratorAndItsInstaller) {
  ASSERT_TRUE(sandbox::in_sandbox());
  Opsys::resetProcessState();
  Opsys::setOverrideOsName("Linux");
  Opsys::setOverrideVendor("Debian");
  Opsys::setOverrideVersion("12");
  Opsys::setOverrideArch("x86_64");
  loader_test::LoaderRun run(ZIRADIZI_FIXTURE_UPDATE_SOURCE,
                             Opsys("Linux", "Debian", "12", "x86_64", ""));
  run.select("TARVO_9_3_0");
  run.load();
  ASSERT_NE(run.components.getMainComponent(""), nullptr);

  const auto etcApt = snapshot("/etc/apt");
  const auto tmp = snapshot("/tmp");
  const PortsConfiguration ports;
  RunSettings settings;
  settings.debug = true;
  settings.upgradeSystemPackages = true;
  settings.holdPatterns = {"^kernel"};
  std::unique_ptr<SystemSpecificConfigurator> chosen(createSystemSpecificConfigurator(
      &run.repository, run.fetcher, "http://u.example/products.inf3", &run.components, ports,
      &run.sources, settings));
  ASSERT_NE(dynamic_cast<DebianAPTConfigurator*>(chosen.get()), nullptr);
  const InstallerPtr installer = chosen->createInstaller(&run.components);
  EXPECT_NE(dynamic_cast<InstallDeb*>(installer.get()), nullptr);
  // The run's settings reach the installer through the configurator.
  EXPECT_TRUE(installer->settings().debug);
  EXPECT_TRUE(installer->settings().upgradeSystemPackages);
  EXPECT_EQ(settings.holdPatterns, installer->settings().holdPatterns);
  EXPECT_EQ(snapshot("/etc/apt"), etcApt);
  EXPECT_EQ(snapshot("/tmp"), tmp);
  Opsys::resetProcessState();
}

}  // namespace
