// FileFetcher's target directory against another user: a level of the
// target that another user makes after the fetcher found it missing, and
// before the fetcher makes it, is found by the second look and refused.
// Runs only inside tests/sandbox/run-in-sandbox, as it gives a directory to
// another user.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using download_test::HttpServer;

constexpr unsigned kOther = 5151;

class FileFetcherSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core_test::in_sandbox()) << "this test gives a directory to another user and runs only "
                                            "inside tests/sandbox/run-in-sandbox";
    core_test::write_file(root_ / "products.inf3", "<vendors/>\n");
  }
  void TearDown() override { file_fetcher_testing::setBeforeMakingMissingLevels(nullptr); }

  core_test::TempDir root_;
  core_test::TempDir target_;
};

// The first missing level of the target is planted, as another user's
// directory that anyone may enter, right after the fetcher looked: the
// fetcher still makes the levels below it, looks again and refuses the
// target, naming that level and its owner, before asking the server.
TEST_F(FileFetcherSandbox, LevelTakenByAnotherUserBeforeItIsMadeIsRefused) {
  HttpServer server(root_.path());
  const std::string planted = target_ / "new";
  std::vector<std::string> seen;
  file_fetcher_testing::setBeforeMakingMissingLevels([&](const std::string& level) {
    seen.push_back(level);
    ASSERT_EQ(0, ::mkdir(level.c_str(), 0755)) << level;
    ASSERT_EQ(0, ::chown(level.c_str(), kOther, kOther)) << level;
  });
  FileFetcher fetcher(SourceUrl(server.url("/files/")), target_ / "new/deeper");
  ::testing::internal::CaptureStderr();
  const std::optional<error> e = core_test::thrown_error([&] { fetcher.getFile("products.inf3", ""); });
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::vector<std::string>{planted}, seen) << "the hook runs once, with the first missing level";
  ASSERT_TRUE(e.has_value()) << "the target was taken";
  EXPECT_EQ(catalogue("err_download_dir_unsafe", target_ / "new/deeper", planted, std::to_string(kOther),
                      catalogue("err_download_dir_other_owner")) +
                "\n",
            e->getText());
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*e));
  EXPECT_TRUE(server.requests().empty());
  struct stat st {};
  EXPECT_NE(0, ::lstat((target_ / "new/deeper/products.inf3").c_str(), &st)) << "nothing stored there";

  // Refused for good: a second fetch does not take the directory as safe.
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(core_test::thrown_error([&] { fetcher.getFile("products.inf3", ""); }).has_value());
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
