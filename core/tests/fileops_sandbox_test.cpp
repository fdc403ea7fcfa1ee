// File-operation failures that a root process meets only on read-only or
// full file systems, and check_directory_owners over levels that only root
// can give to other users. The tests mount file systems and change owners
// below the sandbox's own /tmp, so they must run in the test sandbox
// (tests/sandbox/run-in-sandbox); outside it they fail without touching
// anything.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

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

// check_directory_owners over a tree of levels owned by root, by the
// running user (kUser) and by another user (kOther), with every kind of
// mode and link that decides a verdict. The scratch directory lies in the
// sandbox's own /tmp: root's, sticky, with root's scratch directory below.
class DirectoryOwnersSandbox : public ::testing::Test {
 protected:
  static constexpr unsigned kUser = 4242;
  static constexpr unsigned kOther = 5151;

  void SetUp() override {
    ASSERT_TRUE(in_sandbox()) << "these tests give files to other users and run only inside "
                                 "tests/sandbox/run-in-sandbox";
    dir_.emplace();
    base = dir_->path();
    ASSERT_EQ(fileops::check_directory_owners(base, kUser).verdict, fileops::DirectoryOwners::kSafe)
        << "the scratch directory " << base << " must be root's, as its parents";
    directory("root", 0755, 0);
    directory("own", 0755, kUser);
    directory("own/sub", 0700, kUser);
    directory("other", 0755, kOther);
    // Another user's, of root's group and of the user's: the group lends
    // no trust.
    directory("other-group-root", 0755, kOther, 0);
    directory("other-group-user", 0755, kOther, kUser);
    directory("group", 0775, 0, kOther);
    directory("world", 0757, 0);
    directory("sticky", 01777, 0);
    directory("sticky/own", 0755, kUser);
    directory("sticky/other", 0755, kOther);
    directory("sticky/open", 01777, 0);
    link("link-other", "root", kOther);
    link("link-root", "other", 0);
    link("link-own", "own/sub", 0);
    link("link-absolute", base + "/root", 0);
  }

  // A directory of `owner` and `group` (the owner's number unless given).
  void directory(const std::string& name, mode_t mode, unsigned owner, int group = -1) {
    const std::string path = base + "/" + name;
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), owner, group < 0 ? owner : static_cast<unsigned>(group)), 0) << path;
  }

  void link(const std::string& name, const std::string& target, unsigned owner) {
    const std::string path = base + "/" + name;
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
  }

  std::string base;

 private:
  std::optional<TempDir> dir_;
};

TEST_F(DirectoryOwnersSandbox, Verdicts) {
  using Owners = fileops::DirectoryOwners;
  struct Case {
    // The working directory of a relative `path` (below the scratch
    // directory), or nullptr: `path` is then below the scratch directory.
    const char* cwd;
    const char* path;
    unsigned user;
    Owners::Verdict verdict;
    // The level found (below the scratch directory), and its owner and
    // what makes it changeable when it is (kGroupWritable: the group is
    // kOther).
    const char* level;
    unsigned owner;
    Owners::Reason reason;
  };
  constexpr Owners::Reason kOwner = Owners::kOtherOwner;
  constexpr Owners::Reason kGroup = Owners::kGroupWritable;
  constexpr Owners::Reason kOthers = Owners::kOthersWritable;
  const Case cases[] = {
      // Root's and the user's levels.
      {nullptr, "root", kUser, Owners::kSafe, "", 0, kOwner},
      {nullptr, "own/sub/", kUser, Owners::kSafe, "", 0, kOwner},
      {nullptr, "root/../own/./sub", kUser, Owners::kSafe, "", 0, kOwner},
      // A level of another user, at the end or above it; the user's own
      // level is another user's to root.
      {nullptr, "other", kUser, Owners::kChangeable, "other", kOther, kOwner},
      {nullptr, "other/below", kUser, Owners::kChangeable, "other", kOther, kOwner},
      {nullptr, "own/sub", 0, Owners::kChangeable, "own", kUser, kOwner},
      // Another user's level whose group is the running user's.
      {nullptr, "other-group-root", 0, Owners::kChangeable, "other-group-root", kOther, kOwner},
      {nullptr, "other-group-root/new", 0, Owners::kChangeable, "other-group-root", kOther, kOwner},
      {nullptr, "other-group-root", kUser, Owners::kChangeable, "other-group-root", kOther, kOwner},
      {nullptr, "other-group-user", kUser, Owners::kChangeable, "other-group-user", kOther, kOwner},
      // Group- or other-writable, not sticky: refused above a missing level
      // and as the directory itself.
      {nullptr, "group/new", kUser, Owners::kChangeable, "group", 0, kGroup},
      {nullptr, "group", kUser, Owners::kChangeable, "group", 0, kGroup},
      {nullptr, "world/new", kUser, Owners::kChangeable, "world", 0, kOthers},
      // Sticky: the next level decides; the directory itself must not be
      // writable by others, sticky or not.
      {nullptr, "sticky/own", kUser, Owners::kSafe, "", 0, kOwner},
      {nullptr, "sticky/other", kUser, Owners::kChangeable, "sticky/other", kOther, kOwner},
      {nullptr, "sticky/other/new", kUser, Owners::kChangeable, "sticky/other", kOther, kOwner},
      {nullptr, "sticky/new", kUser, Owners::kMissing, "sticky/new", 0, kOwner},
      {nullptr, "sticky", kUser, Owners::kChangeable, "sticky", 0, kOthers},
      {nullptr, "sticky/open", kUser, Owners::kChangeable, "sticky/open", 0, kOthers},
      {nullptr, "sticky/own/..", kUser, Owners::kChangeable, "sticky", 0, kOthers},
      // Links: another user's is not followed; root's is followed to its
      // target, whose levels count.
      {nullptr, "link-other", kUser, Owners::kChangeable, "link-other", kOther, kOwner},
      {nullptr, "link-other/new", kUser, Owners::kChangeable, "link-other", kOther, kOwner},
      {nullptr, "link-root", kUser, Owners::kChangeable, "other", kOther, kOwner},
      {nullptr, "link-root/new", kUser, Owners::kChangeable, "other", kOther, kOwner},
      {nullptr, "link-own", kUser, Owners::kSafe, "", 0, kOwner},
      {nullptr, "link-own/new", kUser, Owners::kMissing, "own/sub/new", 0, kOwner},
      {nullptr, "link-absolute/../sticky/other", kUser, Owners::kChangeable, "sticky/other", kOther, kOwner},
      // Missing levels: the first one is named.
      {nullptr, "root/new/deeper", kUser, Owners::kMissing, "root/new", 0, kOwner},
      // Relative paths, against the working directory.
      {"other", "holvantis", kUser, Owners::kChangeable, "other", kOther, kOwner},
      {"own", "new/", kUser, Owners::kMissing, "own/new", 0, kOwner},
      {"root", "../sticky/other", kUser, Owners::kChangeable, "sticky/other", kOther, kOwner},
      {"root", ".", kUser, Owners::kSafe, "", 0, kOwner},
  };
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_NE(saved, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cwd == nullptr ? "" : c.cwd) + " | " + c.path + " | user " +
                 std::to_string(c.user));
    std::string path = c.path;
    std::string absolute = base + "/" + c.path;
    if (c.cwd != nullptr) {
      ASSERT_EQ(::chdir((base + "/" + c.cwd).c_str()), 0);
      absolute = base + "/" + c.cwd + "/" + c.path;
    } else {
      path = absolute;
    }
    while (absolute.back() == '/') absolute.pop_back();
    const Owners found = fileops::check_directory_owners(path, c.user);
    ASSERT_EQ(::chdir(saved), 0);
    EXPECT_EQ(found.verdict, c.verdict);
    EXPECT_EQ(found.absolute, absolute);
    if (c.verdict != Owners::kSafe) {
      EXPECT_EQ(found.level, base + "/" + c.level);
    }
    if (c.verdict == Owners::kChangeable) {
      EXPECT_EQ(found.owner, c.owner);
      EXPECT_EQ(found.reason, c.reason);
      if (c.reason == kGroup) {
        EXPECT_EQ(found.group, kOther);
      }
    }
  }
  std::free(saved);
}

TEST_F(DirectoryOwnersSandbox, UserNames) {
  EXPECT_EQ(fileops::user_name(0), "root");
  // No such user in the password database: the number.
  EXPECT_EQ(fileops::user_name(kOther), std::to_string(kOther));
  EXPECT_EQ(fileops::group_name(0), "root");
  EXPECT_EQ(fileops::group_name(kOther), std::to_string(kOther));
}

}  // namespace
