#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/build_owner.h"
#include "common/error.h"
#include "core/tests/test_support.h"
#include "updates/micro_updates/micro_update_manager.h"

namespace {

boost::shared_ptr<Build> buildNaming(const std::vector<std::string>& patches) {
  boost::shared_ptr<Product> product(new Product("tarvo", "Tarvo"));
  boost::shared_ptr<Release> release(new Release(product, "tarvo-r", "r", "1.0", "1.0"));
  boost::shared_ptr<Build> build(
      new Build(release, "Linux", "Debian", "12", "x86_64", "", "", "x.build.inf3", ""));
  build->patches = patches;
  return catalogue_test::holdingRelease(build);
}

const char kNoPatches[] = "Patch will not be installed since there are no patches available.\n";
const char kSkipped[] = "Patch will not be installed since --skip-patch option was specified.\n";

// The flows run every step of the manager in each installation. Without
// patch descriptions the patch step must answer "none" (false), as the real
// manager does for such a run; once a loaded build names some, it must fail
// as a missing part of the build rather than pass over due patches. With
// "--skip-patch" it never installs.
TEST(MicroUpdateManagerTest, InstallsNothingAndFailsOnlyWhenPatchesAreNamed) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> builds;  // patch lists of the loaded builds
    bool dropBuilds;                               // the builds are gone before the check
    bool skip;
    const char* logged;  // nullptr: the not-available failure
  };
  const Case cases[] = {
      {"no build loaded", {}, false, false, kNoPatches},
      {"builds without patch descriptions", {{}, {}}, false, false, kNoPatches},
      {"one of two builds names a description", {{}, {"tarvo/1.0/patches.xml"}}, false, false,
       nullptr},
      {"a build no longer alive when handed over", {{"tarvo/1.0/patches.xml"}}, true, false,
       kNoPatches},
      {"--skip-patch without descriptions", {{}}, false, true, kSkipped},
      {"--skip-patch with descriptions", {{"tarvo/1.0/patches.xml"}}, false, true, kSkipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MicroUpdateManager::setSkipPatches(c.skip);
    MicroUpdateManager manager(nullptr, nullptr);
    std::vector<boost::shared_ptr<Build>> builds;
    for (const std::vector<std::string>& patches : c.builds) builds.push_back(buildNaming(patches));
    std::vector<boost::weak_ptr<Build>> handed(builds.begin(), builds.end());
    if (c.dropBuilds) builds.clear();
    // The steps before the patch step, in the flows' order: what they
    // leave shows in its answer below.
    for (const boost::weak_ptr<Build>& build : handed) manager.parseBuildUrls(build);
    manager.markComponentsWithMicroUpdates();
    manager.setForceReinstall();

    core_test::LogTail log;
    bool result = true;
    const std::optional<error> failure =
        core_test::thrown_error([&] { result = manager.installPatches(nullptr, nullptr); });
    if (c.logged == nullptr) {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ("Micro-update installation is not available in this build.\n", failure->getText());
      EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), core_test::codes(*failure));
      EXPECT_EQ(std::string::npos, log.text().find("Patch will not be installed")) << log.text();
    } else {
      ASSERT_FALSE(failure.has_value()) << failure->getText();
      EXPECT_FALSE(result);
      EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    }
  }
  MicroUpdateManager::setSkipPatches(false);
}

// The record of installed patches is not kept by this build: the step after
// the package installation says so in the log and lets the run go on.
TEST(MicroUpdateManagerTest, CleaningTheInstalledRecordOnlyLogsItsAbsence) {
  MicroUpdateManager manager(nullptr, nullptr);
  core_test::LogTail log;
  core_test::FileThreshold threshold(2);
  EXPECT_NO_THROW(manager.cleanInstalledMUDB(nullptr));
  EXPECT_NE(std::string::npos,
            log.text().find("Micro-update bookkeeping is not available in this build.\n"))
      << log.text();
}

}  // namespace
