/*
 * Runs the fileops functions and FileHandle against a real file system, mostly inside a TempDir of
 * the test's own, and checks both the resulting files and what is logged or raised. Errors caught
 * by thrown_error are compared by their code list and their last message, while failures passed on
 * from Boost are caught as fs::filesystem_error. Some tests change state that the whole process
 * shares, such as the umask, the working directory, the log threshold or the file size limit, so
 * they count on running one after another and on each change being undone. The fsync defined here
 * stands in for the C library's, which lets a backup test see which paths were flushed.
 */
#include "core/fileops.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/descriptor.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "log/log.h"

// Every fsync of this program, recorded while `recordSyncs` is set by the
// path of its descriptor, then done by the C library's own fsync.
namespace {
// Neither this flag nor the list below is locked, so recording assumes that fsync is called from
// one thread at a time while the flag is set.
bool recordSyncs = false;
// The list grows until a test clears it, and holds paths as the kernel resolves them, so a test
// must compare against a canonical path.
std::vector<std::string> syncedPaths;
}  // namespace

// C linkage and the library's own signature make calls to fsync in this program bind here. A flush
// made by another call, such as fdatasync, would not be recorded.
extern "C" int fsync(int fd) {
  if (recordSyncs) {
    char target[4096];
    // readlink does not end its text with a null byte, so the string is built from the returned
    // length. If it fails, "?" is recorded, and the call still leaves an entry in the list.
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    syncedPaths.push_back(length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?");
  }
  // RTLD_NEXT finds the next definition after this one in the search order; calling fsync by name
  // here would recurse without end. The static makes the lookup happen once, at the first call.
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  // The real call comes last, so the errno that the caller sees is its own and not one left by
  // readlink. The FIFO case of copy_file_synced depends on this for its "Invalid argument".
  return real(fd);
}

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::read_file;
using core_test::TempDir;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = boost::filesystem;

// Code lists that raised errors are compared with; the two differ in the second number alone. The
// tests expect the second list from copy_file_synced and create_empty_file, and the first from the
// other operations whose codes they check.
const std::vector<int> kSystemError = {4, 1, 1, 2};
const std::vector<int> kSystemErrorRetry = {4, 2, 1, 2};

// Runs with the working directory changed, restoring it afterwards.
class ScopedChdir {
 public:
  // The old directory is read in the initialiser, before the body changes it. If the change
  // throws, the object was never built and there is nothing to restore. Declare the guard after
  // the TempDir it enters, so that the process leaves that directory before the TempDir is
  // destroyed.
  explicit ScopedChdir(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedChdir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// ---- Path text

TEST(FileopsPath, BasenameAndDirname) {
  struct Case {
    std::string path, base, dir;
  };
  // The cut is made at the last slash, which belongs to neither part. "a//b" is cut at its second
  // slash, giving "b" and "a/", and "/a/b/" leaves an empty name with "/a/b" before it. Note that
  // the directory of "/a" is the empty string, not "/".
  const Case cases[] = {
      {"/a/b/", "", "/a/b"}, {"name", "name", ""}, {"/a", "a", ""},   {"a/b/c", "c", "a/b"},
      {"/", "", ""},         {"", "", ""},         {"a//b", "b", "a/"}, {"/a/b", "b", "/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileops::basename(c.path), c.base);
    // The second pair of names must give the same answers as basename and dirname in every case,
    // the empty path included.
    EXPECT_EQ(fileops::get_file_name(c.path), c.base);
    EXPECT_EQ(fileops::dirname(c.path), c.dir);
    EXPECT_EQ(fileops::get_dir_name(c.path), c.dir);
  }
}

TEST(FileopsPath, StripAndEnsureTrailing) {
  struct Case {
    std::string text;
    char c;
    std::string stripped, ensured;
  };
  // Stripping removes every trailing copy of the character, so "a///" becomes "a" and "///"
  // becomes empty. Ensuring adds one copy unless the text already ends in it: "a///" keeps its
  // three slashes and "" becomes "/". In the last row 'a' occurs in "/a/" but not at its end, so
  // nothing is stripped and one is appended.
  const Case cases[] = {
      {"a///", '/', "a", "a///"}, {"///", '/', "", "///"}, {"", '/', "", "/"},
      {"a", '/', "a", "a/"},      {"a/b", '/', "a/b", "a/b/"}, {"x..", '.', "x", "x.."},
      {"/a/", 'a', "/a/", "/a/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both functions change their argument in place, so each gets a fresh copy of the input.
    std::string stripped = c.text;
    fileops::strip_trailing(stripped, c.c);
    EXPECT_EQ(stripped, c.stripped);
    std::string ensured = c.text;
    fileops::ensure_trailing(ensured, c.c);
    EXPECT_EQ(ensured, c.ensured);
  }
}

// ---- Queries

// A directory holding one of each kind of entry the queries must tell apart.
class FileopsQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "file", "content");
    fs::create_directory(dir / "dir");
    fs::create_symlink(dir / "dir", dir / "link-to-dir");
    fs::create_symlink(dir / "file", dir / "link-to-file");
    fs::create_symlink(dir / "missing", dir / "dangling");
    // The two links point at each other, so resolving either fails with ELOOP. That is a failing
    // query, unlike the plain "not there" of the dangling link. The first link may be made before
    // its target exists, since creating a link does not check it.
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    // A fatal failure in SetUp makes the framework skip the test body, so no query runs on an
    // incomplete tree.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  }

  TempDir dir;
};

TEST_F(FileopsQuery, KindsOfEntries) {
  struct Case {
    std::string name;
    bool exists, is_file, is_directory;
  };
  // The queries follow links, so a link takes the kind of its target and a dangling one does not
  // exist. is_file is true for whatever exists and is not a directory, which is why the FIFO
  // counts. A path below a regular file is answered with no, and so is the loop, whose error must
  // not escape.
  const Case cases[] = {
      {"file", true, true, false},          {"dir", true, false, true},
      {"link-to-dir", true, false, true},   {"link-to-file", true, true, false},
      {"fifo", true, true, false},          {"dangling", false, false, false},
      {"missing", false, false, false},     {"file/below-a-file", false, false, false},
      {"loop-a", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    EXPECT_EQ(fileops::exists(path), c.exists);
    EXPECT_EQ(fileops::is_file(path), c.is_file);
    EXPECT_EQ(fileops::is_directory(path), c.is_directory);
  }
}

TEST_F(FileopsQuery, ExistsLogsItsAnswer) {
  LogTail log;
  fileops::exists(dir / "file");
  fileops::exists(dir / "missing");
  fileops::exists(dir / "loop-a");
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("fileops::exists: " + (dir / "file") + " - yes\n"));
  EXPECT_THAT(text, HasSubstr("fileops::exists: " + (dir / "missing") + " - no\n"));
  // A failing query logs the library's error text behind " -  ".
  EXPECT_THAT(text, HasSubstr("fileops::exists: " + (dir / "loop-a") + " -  "));
  // The system's text for ELOOP, which shows that the failure was logged with its reason and not
  // turned into a plain "no".
  EXPECT_THAT(text, HasSubstr("Too many levels of symbolic links"));
}

TEST_F(FileopsQuery, QueryFailuresAreLoggedNotThrown) {
  LogTail log;
  EXPECT_NO_THROW(fileops::is_file(dir / "loop-a"));
  // The other end of the loop is used here so that each name in the log can be traced to its own
  // query.
  EXPECT_NO_THROW(fileops::is_directory(dir / "loop-b"));
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr(dir / "loop-a"));
  EXPECT_THAT(text, HasSubstr(dir / "loop-b"));
}

TEST_F(FileopsQuery, ExistsLineIsDebugLevel) {
  LogTail log;
  // At threshold 2 the line that ExistsLogsItsAnswer finds must disappear, so lowering the level
  // of that message or raising it breaks one of the two tests.
  Log::setFileThreshold(2);
  fileops::exists(dir / "file");
  // The threshold belongs to Log and outlives this test, so it is put back before the assertions;
  // later tests look for lines of the same level.
  Log::setFileThreshold(3);
  EXPECT_THAT(log.text(), Not(HasSubstr("fileops::exists")));
  EXPECT_THAT(Log::getMailText(), Not(HasSubstr("fileops::exists")));
}

// Remote locations are recognised by their exact lower-case scheme only.
// Directories named like the scheme prove which texts reach the file system.
TEST(FileopsExists, OnlyLowerCaseHttpAndFtpAreRemote) {
  TempDir dir;
  for (const char* scheme : {"http:", "ftp:", "https:", "HTTP:"}) {
    fs::create_directories(dir / scheme + "/host");
  }
  // Declared after dir, so the working directory is restored before the temporary one goes away.
  ScopedChdir inside(dir.path());
  LogTail log;
  // The directory exists under this name, so the answer false shows that the disk was not asked.
  // For "https:" and "HTTP:" the answer true shows the opposite.
  EXPECT_FALSE(fileops::exists("http://host"));
  EXPECT_FALSE(fileops::exists("ftp://host"));
  EXPECT_TRUE(fileops::exists("https://host"));
  EXPECT_TRUE(fileops::exists("HTTP://host"));
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("fileops::exists: http://hostno (not local)\n"));
  EXPECT_THAT(text, HasSubstr("fileops::exists: ftp://hostno (not local)\n"));
  EXPECT_THAT(text, HasSubstr("fileops::exists: https://host - yes\n"));
}

TEST(FileopsQuerySize, SizeAndTimeAre64Bit) {
  TempDir dir;
  const std::string sparse = dir / "sparse";
  // 5 GiB is 5368709120 bytes. Cut to 32 bits it would be 1073741824, so a narrowed size cannot
  // pass by chance.
  const std::uint64_t five_gib = std::uint64_t(5) << 30;
  write_file(sparse, "");
  // Extending the file by truncate leaves a hole, so the test does not need 5 GiB of disk space.
  ASSERT_EQ(::truncate(sparse.c_str(), static_cast<off_t>(five_gib)), 0);
  EXPECT_EQ(fileops::file_size(sparse), five_gib);

  // 2100-01-01, past the 32-bit end of time.
  const std::int64_t late = 4102444800LL;
  // utimes takes the access time first and the modification time second. The value is above
  // 2147483647, the largest signed 32-bit number, so a narrowed result would differ.
  struct timeval times[2] = {{static_cast<time_t>(late), 0}, {static_cast<time_t>(late), 0}};
  ASSERT_EQ(::utimes(sparse.c_str(), times), 0);
  EXPECT_EQ(fileops::last_write_time(sparse), late);
}

TEST(FileopsQuerySize, FailuresRaiseTheLibraryError) {
  TempDir dir;
  EXPECT_THROW(fileops::file_size(dir / "missing"), fs::filesystem_error);
  // A directory exists but has no file size, and this too is raised and not answered with a
  // number.
  EXPECT_THROW(fileops::file_size(dir.path()), fs::filesystem_error);
  EXPECT_THROW(fileops::last_write_time(dir / "missing"), fs::filesystem_error);
}

// ---- rename, remove, remove_all

TEST(FileopsRename, NeverReplacesAnExistingTarget) {
  TempDir dir;
  write_file(dir / "from", "new");
  write_file(dir / "file", "old");
  fs::create_directory(dir / "dir");
  fs::create_symlink(dir / "file", dir / "link-to-file");
  // The link counts as existing because its target does; the next test shows that a dangling link
  // does not hold the place. Plain rename(2) would replace a file without a word, so EEXIST has to
  // come from a check for the target.
  for (const char* target : {"file", "dir", "link-to-file"}) {
    SCOPED_TRACE(target);
    try {
      fileops::rename(dir / "from", dir / target);
      ADD_FAILURE() << "the rename went through";
    } catch (const fs::filesystem_error& e) {
      EXPECT_EQ(e.code().value(), EEXIST);
    }
    // The source must survive each refusal, also because the next round uses it again.
    EXPECT_EQ(read_file(dir / "from"), "new");
  }
  EXPECT_EQ(read_file(dir / "file"), "old");
  EXPECT_TRUE(fs::is_symlink(dir / "link-to-file"));
}

TEST(FileopsRename, ReplacesADanglingLinkAndLogs) {
  TempDir dir;
  write_file(dir / "from", "data");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  LogTail log;
  // The check for an existing target follows the link and finds nothing. The rename itself then
  // works on the link's own name, so the link is replaced and its target is not created.
  fileops::rename(dir / "from", dir / "dangling");
  EXPECT_FALSE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(read_file(dir / "dangling"), "data");
  EXPECT_FALSE(core_test::lexists(dir / "from"));
  EXPECT_FALSE(core_test::lexists(dir / "nowhere"));  // not written through the link
  EXPECT_THAT(log.text(),
              HasSubstr("fileops::rename(" + (dir / "from") + ", " + (dir / "dangling") + ")\n"));
}

TEST(FileopsRename, MovesAndReportsAMissingSource) {
  TempDir dir;
  write_file(dir / "a", "data");
  fileops::rename(dir / "a", dir / "b");
  EXPECT_EQ(read_file(dir / "b"), "data");
  EXPECT_FALSE(core_test::lexists(dir / "a"));
  try {
    // The first rename has already moved "a" away, so this is the missing source.
    fileops::rename(dir / "a", dir / "c");
    ADD_FAILURE() << "a missing source was renamed";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
  }
}

TEST(FileopsReplace, ReplacesAnExistingTargetAndReportsFailures) {
  TempDir dir;
  write_file(dir / "backup", "saved");
  write_file(dir / "list", "changed");
  LogTail log;
  // Unlike rename, replace accepts an existing target. The file that was moved is gone from its
  // old name afterwards.
  fileops::replace(dir / "backup", dir / "list");
  EXPECT_EQ(read_file(dir / "list"), "saved");
  EXPECT_FALSE(core_test::lexists(dir / "backup"));
  EXPECT_THAT(log.text(),
              HasSubstr("fileops::replace(" + (dir / "backup") + ", " + (dir / "list") + ")\n"));
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    int err;
  };
  fs::create_directory(dir / "full");
  write_file(dir / "full/x", "x");
  // "backup" was moved away by the first call, which makes it the missing source. "list" still
  // exists and is moved onto a directory, which the system refuses with EISDIR.
  const Case cases[] = {{"missing source", dir / "backup", dir / "list", ENOENT},
                        {"a non-empty directory in the way", dir / "list", dir / "full", EISDIR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      fileops::replace(c.from, c.to);
      ADD_FAILURE() << "the rename went through";
    } catch (const fs::filesystem_error& e) {
      EXPECT_EQ(e.code().value(), c.err);
    }
  }
  // "list" was the target of one failed call and the source of the other, so both must have left
  // it in place.
  EXPECT_EQ(read_file(dir / "list"), "saved");
}

// The whole new content or the old one, with the mode asked for whatever
// the umask; a link at the path is replaced, its target left alone; a
// failure leaves the path and the directory as they were.
TEST(FileopsReplaceAtomically, WritesWholeFilesAndLeavesNothingOnFailure) {
  TempDir dir;
  const core_test::ScopedUmask umask(077);
  write_file(dir / "victim", "victim");
  ASSERT_EQ(0, ::symlink((dir / "victim").c_str(), (dir / "file").c_str()));
  // The umask 077 would cut 0751 down to 0700. Finding 0751 afterwards therefore shows that the
  // mode was set explicitly and not just passed to open.
  ASSERT_TRUE(fileops::replace_file_atomically(dir / "file", "new", 0751));
  EXPECT_EQ("new", read_file(dir / "file"));
  EXPECT_EQ(0751u, core_test::mode_of(dir / "file"));
  EXPECT_EQ("victim", read_file(dir / "victim"));

  fs::create_directory(dir / "directory");
  write_file(dir / "directory/file", "old");
  struct Case {
    const char* what;
    std::string path;
    int err;
  };
  const Case cases[] = {{"a missing directory", dir / "missing/file", ENOENT},
                        {"a directory in the way", dir / "directory", EISDIR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This function reports failure by returning false and leaving the reason in errno. Clearing
    // errno first keeps the value of an earlier call from passing for this one's.
    errno = 0;
    EXPECT_FALSE(fileops::replace_file_atomically(c.path, "lost"));
    EXPECT_EQ(c.err, errno);
  }
  EXPECT_EQ("old", read_file(dir / "directory/file"));
  // ls -A also lists names that begin with a dot, so a left-over temporary file would show. tr
  // turns each line end into a blank, hence the blank after the last name.
  EXPECT_EQ("directory file victim ",
            core_test::command_output("cd '" + dir.path() + "' && ls -A | sort | tr '\\n' ' '"));
}

// The names that a replacement made beside `path` in its directory, as
// inotify saw them created.
std::vector<std::string> names_made_by_replacing(const std::string& directory, const std::string& path) {
  // Non-blocking, so that the reading loop ends with EAGAIN once the queue is empty instead of
  // waiting for another event.
  const Descriptor watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  EXPECT_TRUE(watch.valid());
  // The watch must be in place before the replacement starts, or its names are missed. IN_CREATE
  // reports names that are created, not a file that is renamed into place.
  EXPECT_GE(::inotify_add_watch(watch.get(), directory.c_str(), IN_CREATE), 0);
  EXPECT_TRUE(fileops::replace_file_atomically(path, "first", 0644));
  std::vector<std::string> names;
  // The bytes are read through inotify_event pointers, so the buffer needs that type's alignment.
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = ::read(watch.get(), buffer, sizeof buffer);
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0) names.emplace_back(event->name);
      // Events vary in length: a fixed head followed by len bytes of name with its padding.
      // Stepping by the head alone would land inside the name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return names;
}

// The temporary file is made anew under a name nobody could have planted
// at: links planted at the names that an earlier replacement used beside
// the path are neither followed nor replaced.
TEST(FileopsReplaceAtomically, NeverWritesThroughALinkBesideThePath) {
  TempDir dir;
  const std::vector<std::string> used = names_made_by_replacing(dir.path(), dir / "file");
  // With no names the loops below would plant and check nothing, and the test would pass without
  // proving anything.
  ASSERT_FALSE(used.empty());
  write_file(dir / "victim", "victim");
  // A mode set through a planted link would change the victim even if its content stayed, so both
  // are compared.
  const unsigned victimMode = core_test::mode_of(dir / "victim");
  for (const std::string& name : used) {
    ASSERT_EQ(0, ::symlink((dir / "victim").c_str(), (dir / name).c_str())) << name;
  }
  // This must succeed although the earlier names are taken, so a fixed temporary name would fail
  // here.
  ASSERT_TRUE(fileops::replace_file_atomically(dir / "file", "second", 0600));
  EXPECT_EQ("second", read_file(dir / "file"));
  EXPECT_EQ("victim", read_file(dir / "victim"));
  EXPECT_EQ(victimMode, core_test::mode_of(dir / "victim"));
  for (const std::string& name : used) {
    // lstat looks at the link itself; stat would report on the victim and hide a replaced link.
    struct stat st;
    EXPECT_TRUE(::lstat((dir / name).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << name;
  }
}

TEST(FileopsRemove, WhatStaysAndWhatGoes) {
  TempDir dir;
  write_file(dir / "file", "x");
  write_file(dir / "target", "x");
  fs::create_directory(dir / "empty");
  fs::create_symlink(dir / "target", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  struct Case {
    std::string name;
    bool gone;
  };
  // Removal first asks whether the path exists, and that question follows links. A dangling link
  // therefore counts as missing and is left alone, while a link with a live target is removed
  // itself. A missing path is no error.
  const Case cases[] = {{"file", true}, {"empty", true}, {"link", true}, {"dangling", false}, {"missing", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NO_THROW(fileops::remove(dir / c.name));
    if (c.gone) {
      EXPECT_FALSE(core_test::lexists(dir / c.name));
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));    // left alone
  EXPECT_EQ(read_file(dir / "target"), "x");        // only the link went
}

TEST(FileopsRemove, NonEmptyDirectoryRaisesAndLogs) {
  TempDir dir;
  fs::create_directory(dir / "full");
  write_file(dir / "full/inside", "x");
  LogTail log;
  // thrown_error hands back the raised error for inspection, and the next assertion fails if
  // nothing was raised.
  auto e = thrown_error([&] { fileops::remove(dir / "full"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), kSystemError);
  EXPECT_EQ(e->getMessages().back(), "Unable to delete the file " + (dir / "full") + ": Directory not empty");
  EXPECT_TRUE(fs::exists(dir / "full/inside"));
  EXPECT_THAT(log.text(), HasSubstr("fileops::remove(" + (dir / "full") + ")\n"));
}

TEST(FileopsRemove, FailingExistenceQueryPassesTheLibraryError) {
  TempDir dir;
  fs::create_symlink(dir / "b", dir / "a");
  fs::create_symlink(dir / "a", dir / "b");
  // The existence check fails with ELOOP before anything is deleted. That error is passed on as
  // Boost raised it, unlike the failed deletion above, which becomes the program's own error.
  EXPECT_THROW(fileops::remove(dir / "a"), fs::filesystem_error);
}

TEST(FileopsRemoveAll, CountsRemovedEntries) {
  TempDir dir;
  fs::create_directories(dir / "tree/sub");
  write_file(dir / "tree/one", "1");
  write_file(dir / "tree/sub/two", "2");
  LogTail log;
  // Four entries: tree, sub, one and two. The directories count as well as the files.
  EXPECT_EQ(fileops::remove_all(dir / "tree"), 4u);
  EXPECT_FALSE(core_test::lexists(dir / "tree"));
  // A tree that is already gone gives zero and no error.
  EXPECT_EQ(fileops::remove_all(dir / "tree"), 0u);
  EXPECT_THAT(log.text(), HasSubstr("fileops::remove_all(" + (dir / "tree") + ")\n"));
}

// ---- copy_file

TEST(FileopsCopy, ReplacesTheTargetWithoutWaiting) {
  TempDir dir;
  const std::string content = core_test::pattern(300 * 1024 + 7);  // several blocks and a tail
  write_file(dir / "from", content);
  // 512000 bytes against the new 307207. If the target were overwritten without being cut, the old
  // tail of 204793 bytes would remain and the comparison would fail.
  write_file(dir / "to", std::string(500 * 1024, 'o'));  // longer than the new content
  core_test::ScopedUmask mask(022);
  LogTail log;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) fileops::copy_file(dir / "from", dir / "to");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(read_file(dir / "to"), content);
  EXPECT_EQ(core_test::mode_of(dir / "to"), 0644u);
  // Ten copies of a small file: far below ten waits of 100 ms.
  EXPECT_LT(elapsed, core_test::time_bound(std::chrono::milliseconds(800)));
  EXPECT_THAT(log.text(), HasSubstr("fileops::copy_file(" + (dir / "from") + ", " + (dir / "to") + ")\n"));
}

TEST(FileopsCopy, RefusalsLeaveEverythingAsItWas) {
  TempDir dir;
  write_file(dir / "file", "source");
  write_file(dir / "target", "old");
  fs::create_directory(dir / "dir");
  write_file(dir / "dir/inside", "kept");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  // A second name for the same file. Comparing path texts would not notice it, and emptying the
  // target would then empty the source.
  fs::create_hard_link(dir / "file", dir / "file-link");
  struct Case {
    std::string from, to, message;
  };
  // The key tells the refusals apart: err_copy1 for a missing source, err_copy2 when either end is
  // a directory, err_copy3 for a dangling link or the source itself. All cases share one tree, so
  // the checks after the loop cover every refusal together.
  const Case cases[] = {
      {dir / "missing", dir / "target", catalogue("err_copy1", dir / "missing")},
      {dir / "dir", dir / "target", catalogue("err_copy2", dir / "dir", dir / "target")},
      {dir / "file", dir / "dir", catalogue("err_copy2", dir / "file", dir / "dir")},
      // A dangling link at the target is not written through.
      {dir / "file", dir / "dangling", catalogue("err_copy3", dir / "file", dir / "dangling")},
      {dir / "file", dir / "no/such/dir", catalogue("err_filewrite1", dir / "no/such/dir", "No such file or directory")},
      // Onto itself, by its own name or another link: the source survives.
      {dir / "file", dir / "file", catalogue("err_copy3", dir / "file", dir / "file")},
      {dir / "file", dir / "file-link", catalogue("err_copy3", dir / "file", dir / "file-link")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    auto e = thrown_error([&] { fileops::copy_file(c.from, c.to); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), kSystemError);
    EXPECT_EQ(e->getMessages().back(), c.message);
  }
  EXPECT_EQ(read_file(dir / "target"), "old");
  EXPECT_EQ(read_file(dir / "file"), "source");
  EXPECT_EQ(read_file(dir / "dir/inside"), "kept");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_FALSE(core_test::lexists(dir / "nowhere"));
}

TEST(FileopsCopyAsBackup, TheCopyKeepsTheFilesMode) {
  TempDir dir;
  write_file(dir / "sources", "line\n");
  ::chmod((dir / "sources").c_str(), 0640);
  // Under this umask a file made in the ordinary way gets 0644, so the 0640 found below must have
  // been taken over from the source.
  core_test::ScopedUmask mask(022);
  fileops::copy_file_as_backup(dir / "sources", dir / "sources.bak");
  EXPECT_EQ(read_file(dir / "sources.bak"), "line\n");
  EXPECT_EQ(core_test::mode_of(dir / "sources.bak"), 0640u);
  // copy_file's refusals are its own.
  auto e = thrown_error([&] { fileops::copy_file_as_backup(dir / "missing", dir / "b"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getMessages().back(), catalogue("err_copy1", dir / "missing"));
}

// The original changes right after its backup is made: the backup and the
// directory entry that names it reach the disk first.
TEST(FileopsCopyAsBackup, TheCopyAndItsDirectoryAreOnTheDiskBeforeItReturns) {
  TempDir dir;
  write_file(dir / "sources", "line\n");
  // /proc/self/fd shows paths with links resolved, so a temporary directory reached through a link
  // would not match its unresolved name.
  const std::string real = fs::canonical(dir.path()).string();
  syncedPaths.clear();
  // Recording covers just the one call, so flushes made while preparing the files cannot satisfy
  // the checks.
  recordSyncs = true;
  fileops::copy_file_as_backup(dir / "sources", dir / "sources.bak");
  recordSyncs = false;
  EXPECT_THAT(syncedPaths, ::testing::Contains(real + "/sources.bak"));
  // Contains needs an equal element, so the entry for the backup below this directory does not
  // count; the directory itself must have been flushed.
  EXPECT_THAT(syncedPaths, ::testing::Contains(real));
}

// ---- copy_file_synced

TEST(FileopsCopySynced, CopiesExactly) {
  TempDir dir;
  write_file(dir / "empty", "");
  // An empty source gives no data to write, yet the target must still be created.
  fileops::copy_file_synced(dir / "empty", dir / "empty-copy");
  EXPECT_TRUE(fs::is_regular_file(dir / "empty-copy"));
  EXPECT_EQ(fs::file_size(dir / "empty-copy"), 0u);

  // 262145 bytes, one past a round 256 KiB, so the last piece of the copy is a short one.
  const std::string content = core_test::pattern(256 * 1024 + 1);
  write_file(dir / "big", content);
  write_file(dir / "big-copy", std::string(400 * 1024, 'o'));  // truncated first
  fileops::copy_file_synced(dir / "big", dir / "big-copy");
  EXPECT_EQ(read_file(dir / "big-copy"), content);
}

// Drains a FIFO so that a writer can open it; fsync on a FIFO fails.
class FifoReader {
 public:
  // The path is captured by value, because the thread may still need it after the constructor's
  // argument is gone. Opening the FIFO blocks the thread until a writer comes.
  explicit FifoReader(const std::string& path)
      : thread_([path] {
          int fd = ::open(path.c_str(), O_RDONLY);
          char buffer[4096];
          // The data is thrown away. read returns 0 once the last writer has closed, which ends
          // the loop.
          while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
          }
          if (fd >= 0) ::close(fd);
        }) {}
  // Waits for the thread to end, which needs a writer to have opened and closed the FIFO. Without
  // one this would wait forever, so the reader is built for just the case that writes to it.
  ~FifoReader() { thread_.join(); }

 private:
  std::thread thread_;
};

// Into a descriptor, the data goes where the descriptor points, even when
// the name it was opened under now leads somewhere else.
TEST(FileopsCopySynced, IntoADescriptorNeverReopensTheName) {
  TempDir dir;
  write_file(dir / "source", "new content");
  write_file(dir / "victim", "precious");
  const std::string name = dir / "temporary";
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  // The descriptor goes on referring to the file after its name is removed. The name is then given
  // to a link, so a copy that opened it again would overwrite the victim.
  ASSERT_EQ(::unlink(name.c_str()), 0);
  ASSERT_EQ(::symlink((dir / "victim").c_str(), name.c_str()), 0);

  fileops::copy_file_synced(dir / "source", fd, name);

  EXPECT_EQ(read_file(dir / "victim"), "precious");
  char buffer[32] = {};
  // The copy leaves the descriptor's offset behind the data, so pread reads from position 0
  // explicitly. "new content" is 11 bytes long. The read also shows that the descriptor is still
  // open and remains the caller's to close.
  ASSERT_EQ(::pread(fd, buffer, sizeof buffer, 0), 11);
  EXPECT_EQ(std::string(buffer, 11), "new content");
  ::close(fd);

  // The source is opened before the target is touched: the error is about reading the missing
  // file, not about the descriptor -1.
  auto e = thrown_error([&] { fileops::copy_file_synced(dir / "missing", -1, name); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getMessages().back(), catalogue("err_fileread1", dir / "missing", "No such file or directory"));
}

TEST(FileopsCopySynced, FailuresCloseEveryDescriptor) {
  TempDir dir;
  write_file(dir / "source", "data");
  fs::create_directory(dir / "dir");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Taken after the setup, so that any difference later comes from the copies alone.
  const int before = core_test::open_descriptor_count();
  struct Case {
    std::string from, to, message;
  };
  // The cases fail at successive stages: opening the source, opening the target, reading, and
  // flushing. A directory can be opened for reading but not read, hence err_fileread2, and by then
  // there are descriptors to close.
  const Case cases[] = {
      {dir / "missing", dir / "t1", catalogue("err_fileread1", dir / "missing", "No such file or directory")},
      {dir / "source", dir / "no/dir", catalogue("err_filewrite1", dir / "no/dir", "No such file or directory")},
      {dir / "dir", dir / "t2", catalogue("err_fileread2", dir / "dir", "Is a directory")},
      {dir / "source", dir / "fifo",
       "[fsync] " + catalogue("err_filewrite2", dir / "fifo", "Invalid argument")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::optional<FifoReader> reader;
    // Opening a FIFO for writing waits for a reader, so without this one the copy would hang
    // before it reached fsync.
    if (c.to == dir / "fifo") reader.emplace(c.to);
    auto e = thrown_error([&] { fileops::copy_file_synced(c.from, c.to); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), kSystemErrorRetry);
    EXPECT_EQ(e->getMessages().back(), c.message);
    reader.reset();  // the reader's own descriptor is closed when it ends
    EXPECT_EQ(core_test::open_descriptor_count(), before);
  }
}

// ---- create_directory

TEST(FileopsCreateDirectory, CreatesMissingParentsOnce) {
  TempDir dir;
  fs::create_directory(dir / "a");
  // With no umask the modes below are exactly those that create_directory asks for.
  core_test::ScopedUmask mask(0);
  LogTail log;
  EXPECT_TRUE(fileops::create_directory(dir / "a/b/c"));
  EXPECT_EQ(core_test::mode_of(dir / "a/b"), 0755u);
  EXPECT_EQ(core_test::mode_of(dir / "a/b/c"), 0755u);
  // False means that the path was there already; it is an answer, not a failure.
  EXPECT_FALSE(fileops::create_directory(dir / "a/b/c"));
  EXPECT_THAT(log.text(), HasSubstr("fileops::create_directory(" + (dir / "a/b/c") + ")\n"));

  // Repeated and trailing slashes add no extra directories.
  EXPECT_TRUE(fileops::create_directory(dir / "d//e/"));
  EXPECT_TRUE(fs::is_directory(dir / "d/e"));
  // An empty path names nothing to create, and the answer is true.
  EXPECT_TRUE(fileops::create_directory(""));
}

TEST(FileopsCreateDirectory, ExistingFileIsAnswerFalse) {
  TempDir dir;
  write_file(dir / "file", "x");
  // A file at the path itself gives false, just as an existing directory does. The next test shows
  // that a file further up the path raises instead.
  EXPECT_FALSE(fileops::create_directory(dir / "file"));
  EXPECT_EQ(read_file(dir / "file"), "x");
}

TEST(FileopsCreateDirectory, FileInTheWayRaisesAndLogs) {
  TempDir dir;
  fs::create_directory(dir / "a");
  write_file(dir / "a/b", "x");
  const std::string path = dir / "a/b/c";
  // The raised message names the whole path that was asked for, while the log line also names the
  // component at which it stopped, here "a/b".
  auto e = thrown_error([&] { fileops::create_directory(path); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), kSystemError);
  EXPECT_EQ(e->getMessages().back(), "Failed to create the directory " + path + ": File exists");
  // Level 1: it reaches the e-mail report.
  EXPECT_THAT(Log::getMailText(),
              HasSubstr("Can't create directory " + path + ": error in create " + (dir / "a/b") + ": File exists\n"));
}

// ---- create_state_directory

// Created owner-only whatever the umask, with the missing parents as
// create_directory makes them; what stands at the path already is left as
// it is.
TEST(FileopsStateDirectory, CreatedOwnerOnlyAndOnlyWhenMissing) {
  // Three masks, because the state directory must come out as 0700 under each, while its parent's
  // mode does depend on the mask.
  for (mode_t umask : {mode_t(0), mode_t(022), mode_t(077)}) {
    SCOPED_TRACE(umask);
    TempDir dir;
    core_test::ScopedUmask mask(umask);
    LogTail log;
    const std::string path = fileops::create_state_directory(dir / "home");
    EXPECT_EQ(dir / "home/.ziradizi", path);
    EXPECT_EQ(0700u, core_test::mode_of(path));
    // The parent gets 0755 less the umask: 0755 for the masks 0 and 022, and 0700 for 077.
    EXPECT_EQ(0777u & ~umask & 0755u, core_test::mode_of(dir / "home"));
    EXPECT_THAT(log.text(), HasSubstr("fileops::create_state_directory(" + path + ")\n"));
  }

  TempDir dir;
  ASSERT_EQ(0, ::mkdir((dir / ".ziradizi").c_str(), 0755));
  // mkdir's mode is reduced by the umask of the environment, so chmod settles it. The later check
  // for 0755 shows that an existing directory is not narrowed to 0700.
  ASSERT_EQ(0, ::chmod((dir / ".ziradizi").c_str(), 0755));
  EXPECT_EQ(dir / ".ziradizi", fileops::create_state_directory(dir.path()));
  EXPECT_EQ(0755u, core_test::mode_of(dir / ".ziradizi"));

  TempDir other;
  write_file(other / ".ziradizi", "x");
  // A regular file at the path is also left as it is, and its path is returned without an error.
  EXPECT_EQ(other / ".ziradizi", fileops::create_state_directory(other.path()));
  EXPECT_EQ("x", read_file(other / ".ziradizi"));

  // A file in place of the home directory.
  const std::string home = other / ".ziradizi";
  // The file made above now serves as the home directory, so creating an entry below it fails with
  // ENOTDIR.
  auto e = thrown_error([&] { fileops::create_state_directory(home); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), kSystemError);
  EXPECT_EQ(e->getMessages().back(),
            "Failed to create the directory " + home + "/.ziradizi: Not a directory");
}

// ---- FileHandle and create_empty_file

TEST(FileopsFileHandle, OpenFailuresNameTheFile) {
  TempDir dir;
  struct Case {
    std::string path;
    const char* mode;
    bool for_write;
    const char* key;
  };
  const Case cases[] = {
      {dir / "missing", "r", false, "err_fileread1"},
      {dir / "no/dir/file", "w", true, "err_filewrite1"},
      {dir / "no/dir/file", "wb", true, "err_filewrite1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The constructor itself raises, so a FileHandle that exists has been opened.
    auto e = thrown_error([&] { FileHandle handle(c.path, c.mode, c.for_write); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), kSystemError);
    EXPECT_EQ(e->getMessages().back(), catalogue(c.key, c.path, "No such file or directory"));
  }
}

TEST(FileopsFileHandle, WritesReadsAndClosesOnce) {
  TempDir dir;
  FileHandle out(dir / "f", "w", true);
  ASSERT_NE(out.get(), nullptr);
  // Commands started by the installer must not inherit the stream.
  EXPECT_TRUE(::fcntl(::fileno(out.get()), F_GETFD) & FD_CLOEXEC);
  std::fputs("line\n", out.get());
  out.close();
  // A null stream marks the handle as closed, and closing it again does nothing.
  EXPECT_EQ(out.get(), nullptr);
  EXPECT_NO_THROW(out.close());
  EXPECT_EQ(read_file(dir / "f"), "line\n");
}

// The descriptor is closed behind the stream's back, so that fclose fails
// with EBADF: the explicit close raises, the destructor only logs.
TEST(FileopsFileHandle, FailedCloseRaisesOrIsLogged) {
  TempDir dir;
  write_file(dir / "f", "x");
  for (bool for_write : {false, true}) {
    SCOPED_TRACE(for_write);
    const char* key = for_write ? "err_filewrite2" : "err_fileread2";
    const std::string expected = catalogue(key, dir / "f", "Bad file descriptor");

    FileHandle handle(dir / "f", for_write ? "w" : "r", for_write);
    // Bytes still in the buffer make fclose attempt a write on the closed descriptor, so the write
    // case also covers a failing flush.
    if (for_write) std::fputs("pending", handle.get());
    ::close(::fileno(handle.get()));
    // This has to happen before the next handle is opened. That one may get the same descriptor
    // number, and a late fclose here would then close it.
    auto e = thrown_error([&] { handle.close(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), kSystemError);
    EXPECT_EQ(e->getMessages().back(), expected);

    // The report's length now lets the comparison below look at what the destructor adds and
    // nothing else: exactly one message and its line end.
    const std::size_t mail_before = Log::getMailText().size();
    {
      FileHandle quiet(dir / "f", for_write ? "w" : "r", for_write);
      if (for_write) std::fputs("pending", quiet.get());
      ::close(::fileno(quiet.get()));
    }  // must not throw
    EXPECT_EQ(Log::getMailText().substr(mail_before), expected + "\n");
  }
}

TEST(FileopsFileHandle, WriteReportsAShortWrite) {
  TempDir dir;
  FileHandle out(dir / "f", "w", true);
  out.write("one ");
  out.write("two\n");
  // The text may sit in the stream's buffer until the close, so the file is read afterwards.
  out.close();
  EXPECT_EQ(read_file(dir / "f"), "one two\n");

  // /dev/full takes no byte; a block larger than the stream's buffer
  // reaches it at once.
  FileHandle full("/dev/full", "w", true);
  auto e = thrown_error([&] { full.write(std::string(1 << 20, 'x')); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), kSystemError);
  EXPECT_EQ(e->getMessages().back(), catalogue("err_filewrite2", "/dev/full", "No space left on device"));
}

TEST(FileopsCreateEmptyFile, EmptiesOrCreatesWithOwnerOnlyMode) {
  TempDir dir;
  write_file(dir / "full", "content");
  // With no umask a plain fopen would create the file as 0666, so 0600 must be the mode asked for.
  core_test::ScopedUmask mask(0);
  fileops::create_empty_file(dir / "full");
  fileops::create_empty_file(dir / "new");
  EXPECT_EQ(read_file(dir / "full"), "");
  EXPECT_EQ(read_file(dir / "new"), "");
  EXPECT_EQ(core_test::mode_of(dir / "new"), 0600u);

  auto e = thrown_error([&] { fileops::create_empty_file(dir / "no/dir"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), kSystemErrorRetry);
  EXPECT_EQ(e->getMessages().back(), catalogue("err_filewrite1", dir / "no/dir", "No such file or directory"));
}

// ---- create_private_file and write_private_file

TEST(FileopsPrivateFile, MadeAnewWhateverStoodAtThePath) {
  TempDir dir;
  // Without a umask, 0600 can come only from the function itself.
  core_test::ScopedUmask mask(0);
  write_file(dir / "victim", "precious\n");
  write_file(dir / "old", "old content\n");
  ::chmod((dir / "old").c_str(), 0666);
  fs::create_symlink(dir / "victim", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  // The four starting points are no file, a file open to everyone, a link with a live target and a
  // dangling link. Each must end as a new regular file with the same content and mode.
  for (const char* name : {"new", "old", "link", "dangling"}) {
    SCOPED_TRACE(name);
    fileops::write_private_file(dir / name, "private\n");
    EXPECT_FALSE(fs::is_symlink(dir / name));
    EXPECT_EQ(read_file(dir / name), "private\n");
    // "old" began as 0666, so keeping that file and just emptying it would show here.
    EXPECT_EQ(core_test::mode_of(dir / name), 0600u);
  }
  EXPECT_EQ(read_file(dir / "victim"), "precious\n");
  EXPECT_FALSE(core_test::lexists(dir / "nowhere"));

  // The mode asked for, whatever the umask.
  {
    core_test::ScopedUmask strict(077);
    fileops::write_private_file(dir / "shared", "x", 0644);
    // Under the umask 077, passing 0644 to open would give 0600.
    EXPECT_EQ(core_test::mode_of(dir / "shared"), 0644u);
  }
  // The descriptor is the caller's, open for writing and not inherited.
  const int fd = fileops::create_private_file(dir / "fd");
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(::write(fd, "ab", 2), 2);
  ::close(fd);
  EXPECT_EQ(read_file(dir / "fd"), "ab");
}

TEST(FileopsPrivateFile, ADirectoryOrAMissingParentFailsTheCreation) {
  TempDir dir;
  fs::create_directory(dir / "dir");
  struct Case {
    std::string path;
    const char* reason;
  };
  // The directory is empty and could therefore be removed, so this case also checks that it is not
  // deleted to make room for the file.
  for (const Case& c : {Case{dir / "dir", "File exists"},
                        Case{dir / "no/such", "No such file or directory"}}) {
    SCOPED_TRACE(c.path);
    auto e = thrown_error([&] { fileops::write_private_file(c.path, "x"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), kSystemError);
    EXPECT_EQ(e->getMessages().back(), catalogue("err_filewrite1", c.path, c.reason));
  }
  EXPECT_TRUE(fs::is_directory(dir / "dir"));
}

// A write that fails part way (here past the file size limit) leaves no
// part of the file behind.
TEST(FileopsPrivateFile, AFailedWriteLeavesNoFile) {
  TempDir dir;
  rlimit saved{};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
  // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit fails
  // with EFBIG and can be reported.
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The soft limit alone is lowered, so that the process may raise it again afterwards. Of the
  // 10000 bytes just 4096 fit, which makes the write fail after a part of the file exists.
  small.rlim_cur = 4096;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  auto e = thrown_error([&] { fileops::write_private_file(dir / "cut", std::string(10000, 's')); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and signal handler are restored before the first assertion, since a failing ASSERT
  // returns at once and would leave both in force for later tests.
  std::signal(SIGXFSZ, handler);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getMessages().back(), catalogue("err_filewrite2", dir / "cut", "File too large"));
  EXPECT_FALSE(core_test::lexists(dir / "cut"));
}

// ---- read_own_file

// A file of this user's own that nobody else may write is read; anything
// else is refused with a warning of the reason, a FIFO without blocking. A
// link is followed, or refused as not a regular file where the name is one
// that others may plant at.
TEST(FileopsReadOwnFile, ReadsOnlyWhatMaySteerTheProgram) {
  TempDir dir;
  write_file(dir / "own", "text\n");
  write_file(dir / "shared", "text\n");
  ASSERT_EQ(0, ::chmod((dir / "shared").c_str(), 0664));
  write_file(dir / "everyones", "text\n");
  // 0646 lets others write but not the group, and 0664 above the reverse, so each of the two
  // permission bits is tested alone.
  ASSERT_EQ(0, ::chmod((dir / "everyones").c_str(), 0646));
  ASSERT_EQ(0, ::symlink((dir / "own").c_str(), (dir / "link").c_str()));
  ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
  using fileops::AtLink;
  using fileops::OwnFile;
  struct Row {
    const char* name;
    AtLink link;
    OwnFile found;
    const char* refusal;  // the catalogue key of the warning's reason, or null
  };
  // The choice about links matters just for the name "link"; the plain file is read either way. A
  // missing file is a result of its own and draws no warning.
  const std::vector<Row> rows = {
      {"own", AtLink::kFollow, OwnFile::kRead, nullptr},
      {"own", AtLink::kRefuse, OwnFile::kRead, nullptr},
      {"link", AtLink::kFollow, OwnFile::kRead, nullptr},
      {"link", AtLink::kRefuse, OwnFile::kRefused, "file_not_regular"},
      {"shared", AtLink::kRefuse, OwnFile::kRefused, "file_writable_by_others"},
      {"everyones", AtLink::kFollow, OwnFile::kRefused, "file_writable_by_others"},
      {"fifo", AtLink::kFollow, OwnFile::kRefused, "file_not_regular"},
      {"missing", AtLink::kRefuse, OwnFile::kMissing, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.link == AtLink::kRefuse ? ", links refused" : ""));
    // A new LogTail for each row, so that the warning of an earlier row is not taken for this
    // one's.
    const LogTail log;
    // The old content must be gone afterwards, so that a caller who overlooks the result does not
    // go on with stale text.
    std::string text = "old";
    EXPECT_EQ(row.found, fileops::read_own_file(dir / row.name, text, row.link));
    EXPECT_EQ(row.found == OwnFile::kRead ? "text\n" : "", text);
    if (row.refusal != nullptr) {
      EXPECT_THAT(log.text(), HasSubstr(catalogue("warn_file_not_read", dir / row.name,
                                                  Messages::getMessage(row.refusal))));
    } else {
      EXPECT_THAT(log.text(), Not(HasSubstr("is not read")));
    }
  }
}

}  // namespace
