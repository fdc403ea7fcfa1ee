// The download stage on the real status record, with a
// recording remote source and a live ProductsProgress; runs only inside the
// sandbox.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/products_progress.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/source.h"
#include "sources/download_stage.h"

// The table keeps releases by shared pointer only; the tests need no
// catalogue record, just a name.
class Release {
 public:
  explicit Release(std::string releaseName) : name(std::move(releaseName)) {}
  std::string name;
};

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::string field(const char* text, std::size_t size) { return std::string(text, ::strnlen(text, size)); }

class RecordingSource : public Source {
 public:
  RecordingSource(Repository* repository, bool remote) : Source(repository), remote_(remote) {}
  void doGetBrief() override {}
  void doGetFull() override {}
  bool isRemote() const override { return remote_; }
  void downloadPackage(Package* package) override {
    downloaded.push_back(package->getName());
    package->setFilename(std::string("/downloads/") + package->getName() + ".rpm");
  }
  std::vector<std::string> downloaded;

 private:
  bool remote_;
};

// A new package handed to the repository's package store.
Package* adoptNew(Repository& repository, const char* name, Source* source) {
  return repository.adoptPackage(std::unique_ptr<Package>(new Package(name, "1.0")), source);
}

StatusRecord currentRecord() {
  StatusShm shm;
  return shm.record();
}

TEST(RepositoryDownload, DownloadsThePackagesOfRemoteSourcesAndRecordsTheirProgress) {
  ASSERT_TRUE(core_test::in_sandbox()) << "runs only inside the test sandbox";
  core_test::LogTail tail;
  Repository repository;
  RecordingSource remote(&repository, true);
  RecordingSource local(&repository, false);
  Package* first = adoptNew(repository, "first", &remote);
  Package* localOne = adoptNew(repository, "local", &local);
  Package* orphan = adoptNew(repository, "orphan", nullptr);
  Package* second = adoptNew(repository, "second", &remote);

  ProductsProgress progress;
  const boost::shared_ptr<Release> release(new Release("Release one"));
  progress.add_product_package(release, "first");
  progress.add_product_package(release, "second");
  progress.add_product_package(release, "local");

  downloadPackages(cpkgs_t{first, localOne, orphan, second});

  EXPECT_THAT(remote.downloaded, ElementsAre("first", "second"));
  EXPECT_TRUE(local.downloaded.empty());
  EXPECT_EQ(first->getFilename(), "/downloads/first.rpm");
  const StatusRecord record = currentRecord();
  EXPECT_EQ(record.stage, 3u);
  EXPECT_EQ(record.step_count, 2u);
  EXPECT_EQ(record.step, 2u);
  EXPECT_EQ(field(record.step_id, sizeof record.step_id), "download");
  EXPECT_EQ(field(record.step_title, sizeof record.step_title), "File downloading second");

  const auto table = progress.packages();
  EXPECT_EQ(table.at("first").stage, 1);
  EXPECT_EQ(table.at("second").stage, 1);
  EXPECT_EQ(table.at("local").stage, 0);
  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("ProductsProgress::add_product_package: 'Release one': first\n"));
  EXPECT_THAT(log, HasSubstr("ProductsProgress::set_progress: first stage 1\n"));
  EXPECT_THAT(log, HasSubstr("ProductsProgress::set_progress: second stage 1\n"));
  EXPECT_THAT(log, Not(HasSubstr("set_progress: local")));
}

TEST(RepositoryDownload, ListWithoutRemotePackagesGivesAStageOfNoSteps) {
  ASSERT_TRUE(core_test::in_sandbox()) << "runs only inside the test sandbox";
  Repository repository;
  RecordingSource local(&repository, false);
  Package* package = adoptNew(repository, "local", &local);
  // No ProductsProgress alive: nothing is recorded and nothing fails.
  ASSERT_EQ(ProductsProgress::instance(), nullptr);
  downloadPackages(cpkgs_t{package});
  const StatusRecord record = currentRecord();
  EXPECT_EQ(record.stage, 3u);
  EXPECT_EQ(record.step_count, 0u);
  EXPECT_EQ(record.step, 0u);
}

TEST(RepositoryDownload, CancellationStopsBeforeTheNextPackage) {
  ASSERT_TRUE(core_test::in_sandbox()) << "runs only inside the test sandbox";
  Repository repository;
  RecordingSource remote(&repository, true);
  Package* package = adoptNew(repository, "p", &remote);
  Progress::requestCancel(0);
  const auto cancelled = core_test::thrown_error([&] { downloadPackages(cpkgs_t{package}); });
  Progress::resetCancel();
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->getClass(), 2);
  EXPECT_TRUE(remote.downloaded.empty());
}

}  // namespace
