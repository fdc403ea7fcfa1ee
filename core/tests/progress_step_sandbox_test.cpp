// progressStep on the real status record; runs only inside the sandbox.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/progress.h"
#include "core/progress_step.h"
#include "core/tests/test_support.h"

namespace {

using ::testing::HasSubstr;

// The length is bounded by the array size, so a field filled to its last byte, with no terminating
// zero, is still read without running past it.
std::string field(const char* text, std::size_t size) { return std::string(text, ::strnlen(text, size)); }

TEST(ProgressStep, SetsTheStepAndWritesTheTextToTheConsoleLevel) {
  ASSERT_TRUE(core_test::in_sandbox()) << "runs only inside the test sandbox";
  core_test::LogTail tail;
  // With the file threshold at 0 only console lines reach the file.
  core_test::FileThreshold console_only(0);
  Progress::stage(Progress::kPrep, 2);
  progressStep("check_system_packages", "Checking for installed packages... ");
  progressStep("read_system_packages", "Reading information about installed packages...");

  StatusRecord record;
  {
    // The inner scope ends the StatusShm before the checks, which then work on the copy in record.
    StatusShm shm;
    record = shm.record();
  }
  EXPECT_EQ(record.step, 2u);
  // Both text fields hold the second call's values: each progressStep replaces the id and title
  // left by the one before.
  EXPECT_EQ(field(record.step_id, sizeof record.step_id), "read_system_packages");
  EXPECT_EQ(field(record.step_title, sizeof record.step_title),
            "Reading information about installed packages...");
  // The first title keeps its trailing space before the line end.
  EXPECT_THAT(tail.text(), HasSubstr("Checking for installed packages... \n"
                                     "Reading information about installed packages...\n"));
}

}  // namespace
