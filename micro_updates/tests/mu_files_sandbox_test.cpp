// File items on the file system: the owner, group and mode a replaced or
// created file gets, symbolic links and missing directories, replacements
// that fail on a read-only or full file system (no temporary file left, the
// target as it was), a directory swapped for a link before the rename,
// restorecon with a target holding blanks, and the installed micro-updates
// file on a read-only file system. The tests chown to other users and mount
// file systems below /tmp, so they run only in the test sandbox
// (tests/sandbox/run-in-sandbox).

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/md5.h"
#include "core/tests/test_support.h"
#include "micro_updates/mu_installed_db.h"
#include "micro_updates/mu_patch.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

using core_test::read_file;
using core_test::TempDir;
using core_test::thrown_error;
using core_test::write_file;

// "<uid>:<gid> <mode in octal>" of a path, links not followed, and "link"
// for a symbolic link.
std::string ownerMode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link";
  char text[64];
  std::snprintf(text, sizeof text, "%u:%u %o", st.st_uid, st.st_gid, st.st_mode & 07777);
  return text;
}

// The files left whose name starts as the replacement's temporary files do.
std::string temporaries(const std::string& dir) {
  return core_test::command_output("find " + dir + " -name 'update[^.]*' -o -name 'mudb[^.]*'");
}

class FileItems : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core_test::in_sandbox()) << "these tests chown and mount: run them inside "
                                            "tests/sandbox/run-in-sandbox";
    write_file(source_ / "new.conf", "new\n");
    md5_ = md5_file(source_ / "new.conf");
  }
  void TearDown() override {
    for (const std::string& point : mounted_) ::umount2(point.c_str(), MNT_DETACH);
    MUEntityFile::setRestoreconPaths(nullptr);
  }

  // A file item of the test source's "new.conf" onto `target`, prepared and
  // applied; the error of either, if any.
  std::optional<error> replace(const std::string& target, bool createNew, int owner, int group,
                               int mode, MUEntity::State* state = nullptr) {
    MUEntityFile item(&fetcher_, "new.conf", target, md5_, createNew);
    item.setPermissions(owner, group, mode);
    const std::optional<error> failure = thrown_error([&] {
      item.prepare();
      item.apply();
    });
    if (state != nullptr) *state = item.state();
    return failure;
  }

  void oldFile(const std::string& path, unsigned mode = 0600) {
    write_file(path, "old\n");
    ASSERT_EQ(0, ::chown(path.c_str(), 2001, 2002));
    ASSERT_EQ(0, ::chmod(path.c_str(), mode));
  }

  void mount(const std::string& source, const std::string& point, const char* type,
             unsigned long flags, const char* options) {
    ASSERT_EQ(0, ::mount(source.c_str(), point.c_str(), type, flags, options)) << point;
    mounted_.push_back(point);
  }

  TempDir source_;
  TempDir target_;
  TempDir dir_;
  FileFetcher fetcher_{SourceUrl(source_.path()), target_.path()};
  std::string md5_;
  std::vector<std::string> mounted_;
  const std::vector<std::string> noRestorecon_;
};

// What a replaced or created file becomes: ids left unset are the target's
// own (what a link points to), given ids and the mode are set, a link is
// replaced by the file and what it pointed to stays, a missing file or
// directory skips the item.
TEST_F(FileItems, OwnersAndModesOfReplacedAndCreatedFiles) {
  MUEntityFile::setRestoreconPaths(&noRestorecon_);
  struct Case {
    const char* what;
    std::string target;  // below dir_
    bool createNew;
    int owner, group, mode;
    std::string result;  // ownerMode of the target afterwards
    std::string content;  // of the target afterwards ("" when missing)
    MUEntity::State state;
  };
  oldFile(dir_ / "plain");
  oldFile(dir_ / "explicit");
  oldFile(dir_ / "pointed");
  ASSERT_EQ(0, ::symlink((dir_ / "pointed").c_str(), (dir_ / "link").c_str()));
  ASSERT_EQ(0, ::symlink((dir_ / "gone").c_str(), (dir_ / "dangling").c_str()));
  ASSERT_EQ(0, ::symlink((dir_ / "gone2").c_str(), (dir_ / "dangling-new").c_str()));
  const Case cases[] = {
      {"no permissions over a user's file", "plain", false, -1, -1, 0644, "2001:2002 644", "new\n",
       MUEntity::APPLIED},
      {"an owner given, the group kept", "explicit", false, 0, -1, 0640, "0:2002 640", "new\n",
       MUEntity::APPLIED},
      {"a link: replaced by a file with the ids of what it pointed to", "link", false, -1, -1,
       0644, "2001:2002 644", "new\n", MUEntity::APPLIED},
      {"a dangling link without create_new: skipped", "dangling", false, -1, -1, 0644, "link", "",
       MUEntity::SKIPPED},
      {"a dangling link with create_new: a new root file", "dangling-new", true, -1, -1, 0644,
       "0:0 644", "new\n", MUEntity::APPLIED},
      {"create_new in a missing directory: skipped", "missing/tool", true, 2001, 2002, 0750,
       "missing", "", MUEntity::SKIPPED},
      {"create_new with ids and mode", "tool", true, 2001, 2002, 0750, "2001:2002 750", "new\n",
       MUEntity::APPLIED},
      {"a set-id and sticky mode", "plain", false, -1, -1, 07755, "2001:2002 7755", "new\n",
       MUEntity::APPLIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir_ / c.target;
    MUEntity::State state = MUEntity::NEW;
    const std::optional<error> failure = replace(target, c.createNew, c.owner, c.group, c.mode, &state);
    ASSERT_FALSE(failure.has_value()) << failure->getText();
    EXPECT_EQ(c.state, state);
    EXPECT_EQ(c.result, ownerMode(target));
    if (!c.content.empty()) {
      EXPECT_EQ(c.content, read_file(target));
    }
  }
  EXPECT_EQ("old\n", read_file(dir_ / "pointed"));
  EXPECT_EQ("2001:2002 600", ownerMode(dir_ / "pointed"));
  EXPECT_FALSE(core_test::lexists(dir_ / "missing"));
  EXPECT_EQ("", temporaries(dir_.path()));
}

// A replacement that fails leaves the target as it was and no temporary
// file: mkstemp on a read-only file system, the copy on a full one.
TEST_F(FileItems, FailedReplacementsLeaveNothingBehind) {
  MUEntityFile::setRestoreconPaths(&noRestorecon_);
  const std::string ro = dir_ / "ro";
  const std::string full = dir_ / "full";
  ASSERT_EQ(0, ::mkdir((dir_ / "ro-source").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(ro.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(full.c_str(), 0755));
  oldFile(dir_ / "ro-source/ro.conf");
  mount(dir_ / "ro-source", ro, nullptr, MS_BIND, nullptr);
  ASSERT_EQ(0, ::mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr));
  mount("mu-test-full", full, "tmpfs", 0, "size=64k,mode=0755");
  oldFile(full + "/full.conf");
  // Content larger than the room left once the filler took the rest.
  write_file(source_ / "new.conf", core_test::pattern(128 * 1024));
  md5_ = md5_file(source_ / "new.conf");
  {
    FILE* filler = std::fopen((full + "/filler").c_str(), "w");
    ASSERT_NE(nullptr, filler);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }

  struct Case {
    const char* what;
    std::string target;
    std::string failure;  // the error's text, or a part of it
    bool whole;
  };
  const Case cases[] = {
      {"read-only", ro + "/ro.conf",
       "Can't generate unique file name with mkstemp: Read-only file system\n", true},
      // The copy fails at a write or at the flush, as the file system
      // decides; either way with the system's text.
      {"full after mkstemp", full + "/full.conf", "No space left on device", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<error> failure = replace(c.target, false, -1, -1, 0644);
    ASSERT_TRUE(failure.has_value());
    if (c.whole) {
      EXPECT_EQ(c.failure, failure->getText());
      EXPECT_EQ((std::vector<int>{4, 2, 2, 2}), core_test::codes(*failure));
    } else {
      EXPECT_NE(std::string::npos, failure->getText().find(c.failure)) << failure->getText();
    }
    EXPECT_EQ("old\n", read_file(c.target));
    EXPECT_EQ("2001:2002 600", ownerMode(c.target));
  }
  EXPECT_EQ("", temporaries(dir_.path()));
}

// A link of another user's that names root's directory fails the item with
// the target and the link, whether it stood there when the item was
// prepared or was swapped in before it was applied; root's file behind it
// stays as it was.
TEST_F(FileItems, AnotherUsersLinkToRootsDirectoryFailsTheItem) {
  MUEntityFile::setRestoreconPaths(&noRestorecon_);
  const std::string user = dir_ / "user";
  const std::string rootDir = dir_ / "root-etc";
  ASSERT_EQ(0, ::mkdir(user.c_str(), 0755));
  ASSERT_EQ(0, ::chown(user.c_str(), 2001, 2002));
  ASSERT_EQ(0, ::mkdir(rootDir.c_str(), 0755));
  write_file(rootDir + "/app.conf", "root\n");
  for (const bool afterPrepare : {false, true}) {
    SCOPED_TRACE(afterPrepare ? "swapped in after prepare" : "there before prepare");
    const std::string etc = user + (afterPrepare ? "/etc-late" : "/etc-early");
    ASSERT_EQ(0, ::mkdir(etc.c_str(), 0755));
    ASSERT_EQ(0, ::chown(etc.c_str(), 2001, 2002));
    oldFile(etc + "/app.conf");
    const auto plantLink = [&] {
      ASSERT_EQ(0, ::unlink((etc + "/app.conf").c_str()));
      ASSERT_EQ(0, ::rmdir(etc.c_str()));
      ASSERT_EQ(0, ::symlink(rootDir.c_str(), etc.c_str()));
      ASSERT_EQ(0, ::lchown(etc.c_str(), 2001, 2002));
    };
    if (!afterPrepare) plantLink();
    MUEntityFile item(&fetcher_, "new.conf", etc + "/app.conf", md5_, false);
    item.setPermissions(-1, -1, 0644);
    const std::optional<error> failure = thrown_error([&] {
      item.prepare();
      if (afterPrepare) plantLink();
      item.apply();
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ("Unable to change the file " + etc + "/app.conf: the symbolic link " + etc +
                  " is not followed because it belongs to a user who does not own what it points "
                  "to.\n",
              failure->getText());
    EXPECT_EQ((std::vector<int>{4, 2, 2, 2}), core_test::codes(*failure));
    EXPECT_EQ("root\n", read_file(rootDir + "/app.conf"));
    EXPECT_EQ("0:0 644", ownerMode(rootDir + "/app.conf"));
  }
  EXPECT_EQ("", temporaries(dir_.path()));
}

// The user swaps the target's directory for a link to a directory that
// everyone may write (sticky, as /tmp) where root's file of the same name
// lies, and moves the temporary file there, once it exists and before the
// rename: the rename stays in the directory reached, so it fails, and
// root's file stays as it was. The copy reads a FIFO, so the planter, a
// child of the user's ids, acts while the item waits for the content.
TEST_F(FileItems, TheRenameStaysInTheDirectoryReachedWhenItIsSwappedForALink) {
  MUEntityFile::setRestoreconPaths(&noRestorecon_);
  const std::string shared = dir_ / "shared";
  const std::string user = dir_ / "user";
  const std::string etc = user + "/etc";
  ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(shared.c_str(), 0755));
  ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
  write_file(shared + "/app.conf", "root\n");
  for (const std::string& dir : {user, etc}) {
    ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
    ASSERT_EQ(0, ::chown(dir.c_str(), 2001, 2002));
  }
  oldFile(etc + "/app.conf");

  MUEntityFile item(&fetcher_, "new.conf", etc + "/app.conf", md5_, false);
  item.setPermissions(-1, -1, 0644);
  ASSERT_FALSE(thrown_error([&] { item.prepare(); }).has_value());
  const std::string fifo = item.localPath();
  ASSERT_EQ(0, ::unlink(fifo.c_str()));
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));

  const pid_t planter = ::fork();
  ASSERT_LE(0, planter);
  if (planter == 0) {
    ::alarm(60);
    // The open returns once the item opened the FIFO to copy, which it does
    // with the temporary file made.
    const int content = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (content < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(2002) != 0 || ::setuid(2001) != 0) {
      ::_exit(2);
    }
    std::string temporary;
    if (DIR* listing = ::opendir(etc.c_str())) {
      while (const dirent* entry = ::readdir(listing)) {
        if (std::string(entry->d_name).rfind("update", 0) == 0) temporary = entry->d_name;
      }
      ::closedir(listing);
    }
    if (temporary.empty()) ::_exit(3);
    if (::rename((etc + "/" + temporary).c_str(), (shared + "/" + temporary).c_str()) != 0 ||
        ::rename(etc.c_str(), (user + "/etc.moved").c_str()) != 0 ||
        ::symlink(shared.c_str(), etc.c_str()) != 0) {
      ::_exit(4);
    }
    const bool written = ::write(content, "new\n", 4) == 4;
    ::_exit(written && ::close(content) == 0 ? 0 : 5);
  }
  const std::optional<error> failure = thrown_error([&] { item.apply(); });
  // A planter still waiting at the FIFO (the item failed before its copy)
  // is let go.
  const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int status = 0;
  ASSERT_EQ(planter, ::waitpid(planter, &status, 0));
  if (unblock >= 0) ::close(unblock);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ("root\n", read_file(shared + "/app.conf"));
  EXPECT_EQ("0:0 644", ownerMode(shared + "/app.conf"));
  EXPECT_EQ("old\n", read_file(user + "/etc.moved/app.conf"));
  EXPECT_EQ("2001:2002 600", ownerMode(user + "/etc.moved/app.conf"));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ("Can't overwrite " + etc + "/app.conf: No such file or directory\n", failure->getText());
  EXPECT_EQ((std::vector<int>{4, 2, 2, 2}), core_test::codes(*failure));
}

// restorecon gets each replaced target as one argument, whatever it holds.
TEST_F(FileItems, RestoreconGetsTheTargetAsOneArgument) {
  const std::vector<std::string> standIn{ZIRADIZI_STANDINS "/restorecon"};
  MUEntityFile::setRestoreconPaths(&standIn);
  ::unlink("/tmp/restorecon.calls");
  ASSERT_EQ(0, ::mkdir((dir_ / "a dir").c_str(), 0755));
  const std::string odd = dir_ / "a dir/it's $(touch x); b.conf";
  oldFile(odd);
  const std::optional<error> failure = replace(odd, false, -1, -1, 0644);
  ASSERT_FALSE(failure.has_value()) << failure->getText();
  EXPECT_EQ(odd + "\n", read_file("/tmp/restorecon.calls"));
  EXPECT_FALSE(core_test::lexists("x"));
}

// The installed micro-updates file beside a read-only mount: the save fails
// at mkstemp with (4, 2, 2, 2), the old file stays whole and no temporary
// file is left.
TEST_F(FileItems, TheInstalledFileOnAReadOnlyFileSystem) {
  const std::string state = dir_ / "home/.ziradizi";
  ASSERT_EQ(0, ::mkdir((dir_ / "home").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(state.c_str(), 0700));
  write_file(state + "/microupdates.xml", "old record");
  MUInstalledDB::setDbPath(dir_ / "none.xml");
  MUInstalledDB db;
  db.setInstalled(MUPatch("tarvo", "1.0", "2", "t"));
  mount(state, state, nullptr, MS_BIND, nullptr);
  ASSERT_EQ(0, ::mount(nullptr, state.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr));
  const std::optional<error> failure =
      thrown_error([&] { db.save_db_to_file(state + "/microupdates.xml"); });
  MUInstalledDB::setDbPath("");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ("Can't generate unique file name with mkstemp: Read-only file system\n", failure->getText());
  EXPECT_EQ((std::vector<int>{4, 2, 2, 2}), core_test::codes(*failure));
  EXPECT_EQ("old record", read_file(state + "/microupdates.xml"));
  EXPECT_EQ("", temporaries(dir_.path()));
}

}  // namespace
