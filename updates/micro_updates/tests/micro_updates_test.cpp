#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "common/error.h"
#include "core/tests/test_support.h"
#include "updates/micro_updates/feedback_allowed.h"
#include "updates/micro_updates/micro_update_manager.h"

namespace {

// The flows run the manager's steps in every installation: all but the
// patch installation must pass quietly, and that one must fail as a
// missing part of the build, never report that patches were installed.
TEST(MicroUpdateManagerTest, OnlyThePatchInstallationFails) {
  MicroUpdateManager manager(nullptr, nullptr);
  EXPECT_NO_THROW(manager.parseBuildUrls(boost::weak_ptr<Build>()));
  EXPECT_NO_THROW(manager.markComponentsWithMicroUpdates());
  EXPECT_NO_THROW(manager.setForceReinstall());
  const std::optional<error> failure =
      core_test::thrown_error([&] { manager.installPatches(nullptr, nullptr); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ("Micro-update installation is not available in this build.\n", failure->getText());
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), core_test::codes(*failure));
}

TEST(FeedbackAllowedTest, KeepsTheLastValueSet) {
  EXPECT_FALSE(isFeedbackAllowed());
  setFeedbackAllowed(true);
  EXPECT_TRUE(isFeedbackAllowed());
  setFeedbackAllowed(false);
  EXPECT_FALSE(isFeedbackAllowed());
}

}  // namespace
