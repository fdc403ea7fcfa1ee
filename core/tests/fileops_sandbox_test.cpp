// File-operation failures that a root process meets only on read-only or
// full file systems. The tests mount both below /tmp, so they must run in
// the test sandbox (tests/sandbox/run-in-sandbox); outside it they fail
// without mounting anything.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/fileops.h"
#include "core/tests/test_support.h"
#include "log/log.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::read_file;
using core_test::TempDir;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::HasSubstr;

const std::vector<int> kSystemError = {4, 1, 1, 2};
const std::vector<int> kSystemErrorRetry = {4, 2, 1, 2};
const char kReadOnly[] = "Read-only file system";
const char kNoSpace[] = "No space left on device";

using core_test::in_sandbox;

// A read-only bind mount ("ro", holding the file "existing") and a 64 KiB
// tmpfs ("full") in a scratch directory.
class FileopsSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(in_sandbox()) << "these tests mount file systems and run only inside "
                                 "tests/sandbox/run-in-sandbox";
    dir_.emplace();
    TempDir& dir = *dir_;
    ASSERT_EQ(::mkdir((dir / "ro-source").c_str(), 0755), 0);
    write_file(dir / "ro-source/existing", "kept");
    ro = dir / "ro";
    full = dir / "full";
    ASSERT_EQ(::mkdir(ro.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(full.c_str(), 0755), 0);
    ASSERT_EQ(::mount((dir / "ro-source").c_str(), ro.c_str(), nullptr, MS_BIND, nullptr), 0);
    mounted_.push_back(ro);
    ASSERT_EQ(::mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ASSERT_EQ(::mount("core-test-full", full.c_str(), "tmpfs", 0, "size=64k,mode=0755"), 0);
    mounted_.push_back(full);
    source = dir / "source";
    write_file(source, core_test::pattern(256 * 1024));
  }

  void TearDown() override {
    for (const std::string& point : mounted_) ::umount2(point.c_str(), MNT_DETACH);
  }

  // Free blocks on the full tmpfs.
  unsigned long free_blocks() const {
    struct statvfs st;
    return ::statvfs(full.c_str(), &st) == 0 ? st.f_bfree : 0;
  }

  // Fills the tmpfs until nothing more fits.
  void fill_up() {
    FILE* filler = std::fopen((full + "/filler").c_str(), "w");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }

  std::string ro, full, source;

 private:
  std::optional<TempDir> dir_;
  std::vector<std::string> mounted_;
};

TEST_F(FileopsSandbox, ReadOnlyFileSystem) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<int> codes;
    std::string message;
  };
  const Case cases[] = {
      {"create_directory", [&] { fileops::create_directory(ro + "/new/x"); }, kSystemError,
       "Failed to create the directory " + ro + "/new/x: " + kReadOnly},
      {"FileHandle", [&] { FileHandle h(ro + "/new", "w", true); }, kSystemError,
       catalogue("err_filewrite1", ro + "/new", kReadOnly)},
      {"create_empty_file", [&] { fileops::create_empty_file(ro + "/existing"); }, kSystemErrorRetry,
       catalogue("err_filewrite1", ro + "/existing", kReadOnly)},
      {"remove", [&] { fileops::remove(ro + "/existing"); }, kSystemError,
       "Unable to delete the file " + ro + "/existing: " + kReadOnly},
      {"copy_file new", [&] { fileops::copy_file(source, ro + "/new"); }, kSystemError,
       catalogue("err_filewrite1", ro + "/new", kReadOnly)},
      {"copy_file over", [&] { fileops::copy_file(source, ro + "/existing"); }, kSystemError,
       "Unable to delete the file " + ro + "/existing: " + kReadOnly},
      {"copy_file_synced", [&] { fileops::copy_file_synced(source, ro + "/new"); }, kSystemErrorRetry,
       catalogue("err_filewrite1", ro + "/new", kReadOnly)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = thrown_error(c.call);
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), c.codes);
    EXPECT_EQ(e->getMessages().back(), c.message);
  }
  EXPECT_EQ(read_file(ro + "/existing"), "kept");
  EXPECT_THAT(Log::getMailText(), HasSubstr("Can't create directory " + ro + "/new/x: error in create " + ro +
                                            "/new: " + kReadOnly + "\n"));
}

TEST_F(FileopsSandbox, CopyCutShortLeavesNoPartialTarget) {
  const unsigned long empty = free_blocks();
  write_file(full + "/old", "old content");
  for (const char* name : {"new", "old"}) {
    SCOPED_TRACE(name);
    const std::string target = full + "/" + name;
    auto e = thrown_error([&] { fileops::copy_file(source, target); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), kSystemError);
    EXPECT_EQ(e->getMessages().back(), catalogue("err_filewrite2", target, kNoSpace));
    EXPECT_FALSE(core_test::lexists(target));
  }
  EXPECT_EQ(free_blocks(), empty);
}

TEST_F(FileopsSandbox, SyncedCopyOnFullFileSystem) {
  const int before = core_test::open_descriptor_count();
  auto e = thrown_error([&] { fileops::copy_file_synced(source, full + "/t"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), kSystemErrorRetry);
  EXPECT_EQ(e->getMessages().back(), catalogue("err_filewrite2", full + "/t", kNoSpace));
  EXPECT_EQ(core_test::open_descriptor_count(), before);
}

// Buffered text that cannot be written: the explicit close reports it, the
// destructor logs it at level 1.
TEST_F(FileopsSandbox, FileHandleCloseOnFullFileSystem) {
  fill_up();
  const std::string path = full + "/more";
  const std::string expected = catalogue("err_filewrite2", path, kNoSpace);

  FileHandle handle(path, "w", true);
  std::fputs("text that does not fit", handle.get());
  auto e = thrown_error([&] { handle.close(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), kSystemError);
  EXPECT_EQ(e->getMessages().back(), expected);

  const std::size_t mail_before = Log::getMailText().size();
  {
    FileHandle quiet(path, "w", true);
    std::fputs("text that does not fit", quiet.get());
  }
  EXPECT_EQ(Log::getMailText().substr(mail_before), expected + "\n");
}

}  // namespace
