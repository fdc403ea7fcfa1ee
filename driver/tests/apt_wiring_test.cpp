// The chooser and the installer factory on a loaded tree whose main
// component is made of .deb packages: the Debian APT configurator and its
// installer come out, and making them touches no file. Runs in the sandbox
// (see apt_wiring.cmake): it looks at the real "/etc/apt" and at "/tmp",
// the sandbox's own but for the source and build trees that may lie there.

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

#if !defined(ZIRADIZI_FIXTURE_UPDATE_SOURCE) || !defined(ZIRADIZI_SOURCE_TREE) || \
    !defined(ZIRADIZI_BUILD_TREE)
#error "ZIRADIZI_FIXTURE_UPDATE_SOURCE, ZIRADIZI_SOURCE_TREE and ZIRADIZI_BUILD_TREE must be defined"
#endif

namespace {

namespace fs = boost::filesystem;

// The source and build trees, which may lie under /tmp: the tests that run
// beside this one write there, and none of it is this test's.
bool othersTree(const fs::path& path) {
  static const fs::path trees[] = {fs::weakly_canonical(ZIRADIZI_SOURCE_TREE),
                                   fs::weakly_canonical(ZIRADIZI_BUILD_TREE)};
  for (const fs::path& tree : trees) {
    if (path == tree) return true;
  }
  return false;
}

// Every entry below `root` with its kind, size, mode and change times,
// but for the source and build trees.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    if (othersTree(it->path())) {
      it.disable_recursion_pending();
      continue;
    }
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
