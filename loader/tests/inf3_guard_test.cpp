// ProductInf3FileGuard: the re-check of a build description while a failure
// unwinds, over the loopback HTTP server (which records every request) and a
// local source.

#include <gtest/gtest.h>

#include <stdexcept>

#include <boost/make_shared.hpp>

#include "catalogue/inf3_guard.h"
#include "core/md5.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;
using core_test::write_file;

const char kPath[] = "tarvo/b.build.inf3";
const char kTarget[] = "/files/tarvo/b.build.inf3";
const char kNewBuild[] = "Warning: A new product build is available at the server.";

class GuardTest : public ::testing::Test {
 protected:
  GuardTest() : server(root.path()), fetcher(SourceUrl(server.url("/files/products.inf3")), cache.path()) {
    EXPECT_EQ(system(("mkdir -p '" + root / "tarvo" + "'").c_str()), 0);
    write_file(root / kPath, "<build>one</build>\n");
    newBuildAvailable = false;
    Progress::resetCancel();
  }
  ~GuardTest() override { Progress::resetCancel(); }

  // Destroys `guard` while an error propagates; returns that error's text.
  std::string failWith(boost::shared_ptr<ProductInf3FileGuard>& guard) {
    try {
      boost::shared_ptr<ProductInf3FileGuard> held;
      held.swap(guard);
      throw std::runtime_error("installation failed");
    } catch (const std::runtime_error& e) {
      return e.what();
    }
  }

  TempDir root;
  TempDir cache;
  download_test::HttpServer server;
  FileFetcher fetcher;
};

TEST_F(GuardTest, ChangedFileWhileUnwindingIsReportedOnce) {
  LogTail log;
  auto guard = boost::make_shared<ProductInf3FileGuard>(fetcher, kPath);
  EXPECT_EQ(guard->md5.size(), 32u);
  write_file(root / kPath, "<build>two</build>\n");
  EXPECT_EQ(failWith(guard), "installation failed");
  EXPECT_EQ(server.count(kTarget), 2);
  EXPECT_TRUE(newBuildAvailable);
  EXPECT_EQ(download_test::occurrences(log.text(), kNewBuild), 1);
}

TEST_F(GuardTest, UnchangedFileWhileUnwindingIsRecheckedQuietly) {
  LogTail log;
  auto guard = boost::make_shared<ProductInf3FileGuard>(fetcher, kPath);
  failWith(guard);
  EXPECT_EQ(server.count(kTarget), 2);
  EXPECT_FALSE(newBuildAvailable);
  EXPECT_EQ(log.text().find(kNewBuild), std::string::npos);
  EXPECT_EQ(log.text().find("File downloading"), log.text().rfind("File downloading"));
}

// A normal end and a cancelled run never touch the network again.
TEST_F(GuardTest, NormalEndAndCancelledRunDoNotRefetch) {
  {
    ProductInf3FileGuard guard(fetcher, kPath);
    write_file(root / kPath, "<build>two</build>\n");
  }
  EXPECT_EQ(server.count(kTarget), 1);

  auto cancelled = boost::make_shared<ProductInf3FileGuard>(fetcher, kPath);
  Progress::requestCancel(0);
  Progress::takeCancelRequest();
  const auto stop = core_test::thrown_error([] { Progress::checkCancel(); });
  ASSERT_TRUE(stop);
  ASSERT_TRUE(Progress::isCancelled());
  failWith(cancelled);
  EXPECT_EQ(server.count(kTarget), 2);
  EXPECT_FALSE(newBuildAvailable);
}

// The re-fetch fails (the file is gone): the propagating error stays, the
// failure is logged, the flag is unchanged.
TEST_F(GuardTest, FailingRecheckKeepsThePropagatingError) {
  LogTail log;
  auto guard = boost::make_shared<ProductInf3FileGuard>(fetcher, kPath);
  ASSERT_EQ(std::remove((root / kPath).c_str()), 0);
  EXPECT_EQ(failWith(guard), "installation failed");
  EXPECT_FALSE(newBuildAvailable);
  EXPECT_NE(log.text().find(std::string("ProductInf3FileGuard: re-check of ") + kPath + " failed: "),
            std::string::npos);
}

// The explicit re-check of a live guard: one fetch per guard, its first
// answer kept for later calls, and the unwinding destructor does not fetch
// again after it.
TEST_F(GuardTest, RecheckReportsAChangeOnceAndKeepsItsAnswer) {
  LogTail log;
  {
    ProductInf3FileGuard guard(fetcher, kPath);
    write_file(root / kPath, "<build>two</build>\n");
    EXPECT_TRUE(guard.recheck());
    EXPECT_TRUE(newBuildAvailable);
    write_file(root / kPath, "<build>one</build>\n");
    EXPECT_TRUE(guard.recheck());
    EXPECT_EQ(server.count(kTarget), 2);
  }
  EXPECT_EQ(download_test::occurrences(log.text(), kNewBuild), 1);

  newBuildAvailable = false;
  auto unchanged = boost::make_shared<ProductInf3FileGuard>(fetcher, kPath);
  EXPECT_FALSE(unchanged->recheck());
  EXPECT_FALSE(unchanged->recheck());
  EXPECT_EQ(server.count(kTarget), 4);
  failWith(unchanged);
  EXPECT_EQ(server.count(kTarget), 4);
  EXPECT_FALSE(newBuildAvailable);
}

TEST_F(GuardTest, RecheckOfACancelledRunOrAFailingFetchIsUnchanged) {
  LogTail log;
  ProductInf3FileGuard failing(fetcher, kPath);
  ProductInf3FileGuard cancelled(fetcher, kPath);
  ASSERT_EQ(std::remove((root / kPath).c_str()), 0);
  EXPECT_FALSE(failing.recheck());
  EXPECT_NE(log.text().find(std::string("ProductInf3FileGuard: re-check of ") + kPath + " failed: "),
            std::string::npos);

  write_file(root / kPath, "<build>two</build>\n");
  Progress::requestCancel(0);
  Progress::takeCancelRequest();
  ASSERT_TRUE(core_test::thrown_error([] { Progress::checkCancel(); }));
  EXPECT_FALSE(cancelled.recheck());
  EXPECT_EQ(server.count(kTarget), 3);
  EXPECT_FALSE(newBuildAvailable);
}

// Over a local source the file is used in place, and a file that cannot be
// fetched fails the construction with the fetcher's error.
TEST(GuardLocal, LocalFileInPlaceAndMissingFile) {
  TempDir root;
  write_file(root / "b.build.inf3", "<build/>\n");
  FileFetcher fetcher(SourceUrl(root / "products.inf3"), "/nonexistent-cache");
  ProductInf3FileGuard guard(fetcher, "b.build.inf3");
  EXPECT_EQ(guard.localPath, root / "b.build.inf3");
  EXPECT_EQ(guard.md5, md5_file(root / "b.build.inf3"));
  EXPECT_TRUE(core_test::thrown_error([&] { ProductInf3FileGuard missing(fetcher, "nosuch.inf3"); }));
}

}  // namespace
