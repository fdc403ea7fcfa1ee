// FileFetcher: local sources in place, remote files under the target
// directory with the MD5 rule, quiet copies, refused paths, and the mirror's
// two behaviours (downloads replacing the final file in one rename, names
// kept exactly).

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/md5.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "sources/downloader.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using download_test::HttpServer;

// Every ".part-" file below `dir`, as paths relative to it.
std::vector<std::string> part_files(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().find(".part-") != std::string::npos) {
      found.push_back(std::filesystem::relative(entry.path(), dir).string());
    }
  }
  return found;
}


class FileFetcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, ::mkdir((root_ / "a").c_str(), 0755));
    core_test::write_file(root_ / "a/foo-1:2.0-1.i386.rpm", core_test::pattern(5000));
    core_test::write_file(root_ / "products.inf3", "<vendors/>\n");
    md5_ = md5_file(root_ / "products.inf3");
  }

  core_test::TempDir root_;
  core_test::TempDir target_;
  std::string md5_;
};

TEST_F(FileFetcherTest, LocalSourceIsUsedInPlace) {
  core_test::LogTail log;
  FileFetcher fetcher(SourceUrl(root_.path()), target_.path());
  EXPECT_NE(std::string::npos, log.text().find("FileFetcher new object: target_dir=" + target_.path() +
                                               "/, main_source_url=" + root_.path() + "/\n"));
  fetcher.appendSubdirsOffset("");
  EXPECT_EQ("", fetcher.subdirsOffset);
  fetcher.appendSubdirsOffset("a");
  EXPECT_NE(std::string::npos, log.text().find("FileFetcher: current subdirs offset is a/\n"));

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(root_ / "a/foo-1:2.0-1.i386.rpm", fetcher.getFile("foo-1:2.0-1.i386.rpm", ""));
  // A path that leaves the source is read where it lies.
  EXPECT_EQ(root_ / "a/../products.inf3", fetcher.getFile("../products.inf3", md5_));
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  struct stat st {};
  EXPECT_NE(0, ::stat((target_ / "a").c_str(), &st)) << "nothing is copied";

  const std::optional<error> missing = core_test::thrown_error([&] { fetcher.getFile("none.rpm", ""); });
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ("The file " + root_ / "a/none.rpm" + " was not found.\n", missing->getText());
  EXPECT_EQ((std::vector<int>{4, 2, 1, 1}), codes(*missing));
}

TEST_F(FileFetcherTest, RemoteFileLandsUnderTheTargetWithItsLocalName) {
  HttpServer server(root_.path());
  FileFetcher fetcher(SourceUrl(server.url("/files/")), target_.path() + "/");
  EXPECT_EQ(target_.path() + "/", fetcher.targetDir);
  fetcher.appendSubdirsOffset("a");
  ::testing::internal::CaptureStderr();
  const std::string local = fetcher.getFile("foo-1:2.0-1.i386.rpm", "");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(target_ / "a/foo-1_2.0-1.i386.rpm", local);
  EXPECT_EQ(core_test::read_file(root_ / "a/foo-1:2.0-1.i386.rpm"), core_test::read_file(local));
  EXPECT_EQ(1, server.count("/files/a/foo-1:2.0-1.i386.rpm"));
  const std::string start = "File downloading a/foo-1:2.0-1.i386.rpm: ";
  EXPECT_EQ(start, printed.substr(0, start.size()));
  const std::string end = "100% was finished.\n";
  ASSERT_GE(printed.size(), end.size());
  EXPECT_EQ(end, printed.substr(printed.size() - end.size()));

  // Without an expected MD5 every fetch downloads again.
  fetcher.getFile("foo-1:2.0-1.i386.rpm", "");
  EXPECT_EQ(2, server.count("/files/a/foo-1:2.0-1.i386.rpm"));
}

TEST_F(FileFetcherTest, Md5DecidesBetweenTheLocalCopyAndTheServer) {
  HttpServer server(root_.path());
  FileFetcher fetcher(SourceUrl(server.url("/files/")), target_.path());
  const std::string local = target_ / "products.inf3";

  // A matching copy: no request; a stale copy is downloaded again over it.
  // An expected MD5 in capitals is the same digest.
  std::string upper = md5_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int requests = 0;
  for (const std::string& expected : {md5_, upper}) {
    SCOPED_TRACE(expected);
    core_test::write_file(local, "<vendors/>\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(local, fetcher.getFile("products.inf3", expected));
    EXPECT_EQ("File downloading products.inf3: completed.\n", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(requests, server.count("/files/products.inf3"));

    core_test::write_file(local, "stale, and longer than the real file\n");
    EXPECT_EQ(local, fetcher.getFile("products.inf3", expected));
    EXPECT_EQ("<vendors/>\n", core_test::read_file(local));
    EXPECT_EQ(++requests, server.count("/files/products.inf3"));
  }

  // A download that does not match stays on disk and fails the fetch.
  std::string wrong = upper;
  wrong[31] = wrong[31] == 'A' ? 'B' : 'A';
  for (const std::string& expected : {std::string(32, '0'), wrong}) {
    SCOPED_TRACE(expected);
    core_test::LogTail log;
    const int before = server.count("/files/products.inf3");
    const std::optional<error> e = core_test::thrown_error([&] { fetcher.getFile("products.inf3", expected); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(catalogue("err_mk5check", local) + "\n", e->getText());
    EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*e));
    EXPECT_EQ("<vendors/>\n", core_test::read_file(local));
    EXPECT_NE(std::string::npos, log.text().find("MD5 missmatch: " + md5_ + "\n"));
    EXPECT_EQ(before + 1, server.count("/files/products.inf3"));
  }
}

TEST_F(FileFetcherTest, QuietFetchPrintsOnlyCompleted) {
  HttpServer server(root_.path());
  FileFetcher fetcher(SourceUrl(server.url("/files/")), target_.path());
  fetcher.quiet = true;
  ::testing::internal::CaptureStderr();
  fetcher.getFile("products.inf3", md5_);
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  ::testing::internal::CaptureStderr();
  fetcher.getFile("products.inf3", md5_);
  EXPECT_EQ("completed.\n", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(1, server.count("/files/products.inf3"));
}

TEST_F(FileFetcherTest, RemotePathsThatLeaveTheTargetAreRefused) {
  HttpServer server(root_.path());
  FileFetcher fetcher(SourceUrl(server.url("/files/")), target_.path());
  for (const std::string rel : {"../../etc/x", "a/../../x", "..", "./../x"}) {
    SCOPED_TRACE(rel);
    const std::optional<error> e = core_test::thrown_error([&] { fetcher.getFile(rel, ""); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ("Refusing to store the file " + rel + " outside the target directory " + target_.path() + "/\n",
              e->getText());
    EXPECT_EQ((std::vector<int>{1, 1, 1, 2}), codes(*e));
  }
  EXPECT_TRUE(server.requests().empty());
  // Inside after normalisation: fetched under its normal name, asked as given.
  EXPECT_EQ(target_ / "products.inf3", fetcher.getFile("a/./../products.inf3", md5_));
  EXPECT_EQ(1, server.count("/files/a/./../products.inf3") + server.count("/files/products.inf3"));
}

TEST_F(FileFetcherTest, CredentialsAreUsedAndMasked) {
  HttpServer server(root_.path());
  core_test::LogTail log;
  const std::string source = "http://someone:hush@127.0.0.1:" + std::to_string(server.port()) + "/auth/";
  FileFetcher fetcher(SourceUrl(source), target_.path());
  EXPECT_NE(std::string::npos,
            log.text().find("main_source_url=http://someone:***@127.0.0.1:" + std::to_string(server.port()) +
                            "/auth/\n"));
  // The server wants other credentials: its 401 comes back unchanged, with
  // the password masked in the text only.
  try {
    fetcher.getFile("products.inf3", "");
    ADD_FAILURE() << "no error";
  } catch (const http_error& e) {
    EXPECT_EQ(401, e.code);
    EXPECT_EQ(source + "products.inf3", e.url);
    EXPECT_NE(std::string::npos, e.getText().find("someone:***@"));
    EXPECT_EQ(std::string::npos, e.getText().find("hush"));
  }

  FileFetcher authed(SourceUrl(server.url("/auth/")), target_.path());
  authed.user = "user";
  authed.password = "secret";
  EXPECT_EQ(target_ / "products.inf3", authed.getFile("products.inf3", md5_));
  EXPECT_NE(std::string::npos, log.text().find("FileFetcher: set auth for downloader: user=user\n"));
}

TEST_F(FileFetcherTest, AtomicFetchLeavesTheFinalNameWholeOrAsItWas) {
  HttpServer server(root_.path());
  const std::string earlier = "earlier copy\n";
  struct Row {
    std::string rel;
    std::string md5;
    bool earlierCopy;
    std::string error;  // "" for the catalogue's err_mk5check naming the final path
  };
  const std::vector<Row> rows = {
      {"gone.rpm", "", false, "404"},
      {"gone.rpm", "", true, "404"},
      {"products.inf3", std::string(32, '0'), false, ""},
      {"products.inf3", std::string(32, '0'), true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rel + (row.earlierCopy ? " over an earlier copy" : ""));
    for (const bool atomically : {false, true}) {
      SCOPED_TRACE(atomically ? "replacing atomically" : "in place");
      core_test::TempDir target;
      const std::string local = target / row.rel;
      if (row.earlierCopy) core_test::write_file(local, earlier);
      FileFetcher fetcher(SourceUrl(server.url("/files/")), target.path());
      fetcher.replaceAtomically = atomically;
      ::testing::internal::CaptureStderr();
      const std::optional<error> e = core_test::thrown_error([&] { fetcher.getFile(row.rel, row.md5); });
      ::testing::internal::GetCapturedStderr();
      ASSERT_TRUE(e.has_value());
      if (row.error.empty()) {
        EXPECT_EQ(catalogue("err_mk5check", local) + "\n", e->getText());
      } else {
        EXPECT_NE(std::string::npos, e->getText().find(row.error)) << e->getText();
      }
      if (atomically) {
        if (row.earlierCopy) {
          EXPECT_EQ(earlier, core_test::read_file(local));
        } else {
          EXPECT_FALSE(core_test::lexists(local));
        }
        EXPECT_EQ(std::vector<std::string>{}, part_files(target.path()));
      } else {
        // In place, the failed download has already replaced the earlier copy.
        ASSERT_TRUE(core_test::lexists(local));
        EXPECT_NE(earlier, core_test::read_file(local));
      }
    }
  }
}

TEST_F(FileFetcherTest, AtomicFetchGivesTheFileTheModeOfTheUmask) {
  HttpServer server(root_.path());
  FileFetcher fetcher(SourceUrl(server.url("/files/")), target_.path());
  fetcher.replaceAtomically = true;
  for (const mode_t mask : {022, 027}) {
    SCOPED_TRACE(mask);
    core_test::ScopedUmask scoped(mask);
    const std::string local = fetcher.getFile("a/foo-1:2.0-1.i386.rpm", "");
    EXPECT_EQ(target_ / "a/foo-1_2.0-1.i386.rpm", local);
    EXPECT_EQ(core_test::read_file(root_ / "a/foo-1:2.0-1.i386.rpm"), core_test::read_file(local));
    EXPECT_EQ(0666u & ~mask, core_test::mode_of(local));
  }
  // A matching copy is still used without a request.
  EXPECT_EQ(target_ / "products.inf3", fetcher.getFile("products.inf3", md5_));
  EXPECT_EQ(target_ / "products.inf3", fetcher.getFile("products.inf3", md5_));
  EXPECT_EQ(1, server.count("/files/products.inf3"));
  EXPECT_EQ(std::vector<std::string>{}, part_files(target_.path()));
}

TEST_F(FileFetcherTest, CancelledAtomicFetchRemovesItsTemporaryFile) {
  core_test::write_file(root_ / "a/slow.bin", core_test::pattern(20 * 1024));
  HttpServer server(root_.path());
  FileFetcher fetcher(SourceUrl(server.url("/slow/")), target_.path());
  fetcher.replaceAtomically = true;
  // Cancels once the download's temporary file shows, noting where it was.
  std::atomic<bool> stop{false};
  std::string seen;
  std::thread canceller([&] {
    while (!stop) {
      if (std::filesystem::is_directory(target_ / "a")) {
        const std::vector<std::string> parts = part_files(target_.path());
        if (!parts.empty()) {
          seen = parts.front();
          Progress::requestCancel(0);
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ::testing::internal::CaptureStderr();
  const std::optional<error> e = core_test::thrown_error([&] { fetcher.getFile("a/slow.bin", ""); });
  ::testing::internal::GetCapturedStderr();
  stop = true;
  canceller.join();
  Progress::resetCancel();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ("Interrupted by user\n", e->getText());
  EXPECT_EQ("a/.slow.bin.part-", seen.substr(0, seen.size() - 6)) << seen;
  EXPECT_FALSE(core_test::lexists(target_ / "a/slow.bin"));
  EXPECT_EQ(std::vector<std::string>{}, part_files(target_.path()));
}

TEST_F(FileFetcherTest, KeptSourceNamesStayInsideTheTarget) {
  HttpServer server(root_.path());
  ASSERT_EQ(0, ::mkdir((root_ / "pkgs").c_str(), 0755));
  core_test::write_file(root_ / "pkgs/zf-epoch-1:1.0-1.i386.rpm", "epoch\n");
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    core_test::TempDir target;
    FileFetcher fetcher(SourceUrl(server.url("/files/")), target.path());
    fetcher.keepSourceNames = keep;
    fetcher.replaceAtomically = true;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(target / (keep ? "pkgs/zf-epoch-1:1.0-1.i386.rpm" : "pkgs/zf-epoch-1_1.0-1.i386.rpm"),
              fetcher.getFile("pkgs/zf-epoch-1:1.0-1.i386.rpm", ""));
    ::testing::internal::GetCapturedStderr();
    const std::optional<error> e = core_test::thrown_error([&] { fetcher.getFile("pkgs/../../x:y", ""); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ("Refusing to store the file pkgs/../../x:y outside the target directory " + target.path() + "/\n",
              e->getText());
  }
  EXPECT_EQ(2, server.count("/files/pkgs/zf-epoch-1:1.0-1.i386.rpm"));
}

// The name of the user running the tests, as the refusal names an owner.
std::string running_user() {
  const struct passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr ? entry->pw_name : std::to_string(::geteuid());
}

// The name of the group that the files the tests make get.
std::string running_group() {
  const struct group* entry = ::getgrgid(::getegid());
  return entry != nullptr ? entry->gr_name : std::to_string(::getegid());
}

// A target that others could change is refused before the server is asked
// or a local copy is trusted, and nothing is made in it or below it: a
// directory writable by group or others (sticky or not), or a missing
// target below a non-sticky directory that others may write. The error
// names the target as an absolute path, the level, its owner and who may
// write it.
TEST_F(FileFetcherTest, ChangeableTargetIsRefusedBeforeAnything) {
  HttpServer server(root_.path());
  struct Case {
    const char* what;
    mode_t mode;         // of target_ / "dir"
    const char* target;  // below target_, or relative to target_ / "dir"
    bool relative;
    const char* level;   // below target_
    bool groupOnly;      // only its group may write the level
  };
  const Case cases[] = {
      {"other-writable target", 0757, "dir", false, "dir", false},
      {"group-writable target", 0775, "dir/", false, "dir", true},
      {"sticky target", 01777, "dir", false, "dir", false},
      {"missing target below a writable directory", 0777, "dir/new/deeper", false, "dir", false},
      {"relative target in a writable directory", 0777, "holvantis", true, "dir", false},
  };
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_NE(saved, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = target_ / "dir";
    ASSERT_EQ(0, ::mkdir(dir.c_str(), 0700));
    ASSERT_EQ(0, ::chmod(dir.c_str(), c.mode));
    // A copy with the expected MD5, which a safe target would serve.
    core_test::write_file(dir + "/products.inf3", "<vendors/>\n");
    std::string absolute = c.relative ? dir + "/" + c.target : target_ / c.target;
    while (absolute.back() == '/') absolute.pop_back();
    if (c.relative) {
      ASSERT_EQ(0, ::chdir(dir.c_str()));
    }
    FileFetcher fetcher(SourceUrl(server.url("/files/")), c.relative ? c.target : target_ / c.target);
    ::testing::internal::CaptureStderr();
    const std::optional<error> e = core_test::thrown_error([&] { fetcher.getFile("products.inf3", md5_); });
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(0, ::chdir(saved));
    ASSERT_TRUE(e.has_value());
    const std::string why = c.groupOnly ? catalogue("err_download_dir_group_writable", running_group())
                                        : catalogue("err_download_dir_others_writable");
    EXPECT_EQ(catalogue("err_download_dir_unsafe", absolute, target_ / c.level, running_user(), why) + "\n",
              e->getText());
    EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*e));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().string());
    EXPECT_EQ(std::vector<std::string>{dir + "/products.inf3"}, left) << "nothing made in the target";
    std::filesystem::remove_all(dir);
  }
  std::free(saved);
  EXPECT_TRUE(server.requests().empty());
}

// Missing levels of a target below a safe directory are made, as the
// fetcher's own, and the file lands there.
TEST_F(FileFetcherTest, MissingTargetLevelsAreMade) {
  HttpServer server(root_.path());
  FileFetcher fetcher(SourceUrl(server.url("/files/")), target_ / "new/deeper");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(target_ / "new/deeper/products.inf3", fetcher.getFile("products.inf3", md5_));
  ::testing::internal::GetCapturedStderr();
  for (const char* level : {"new", "new/deeper"}) {
    struct stat st {};
    ASSERT_EQ(0, ::stat((target_ / level).c_str(), &st)) << level;
    EXPECT_EQ(::geteuid(), st.st_uid) << level;
    EXPECT_EQ(0u, st.st_mode & (S_IWGRP | S_IWOTH)) << level;
  }
  EXPECT_EQ(1, server.count("/files/products.inf3"));
}

}  // namespace
