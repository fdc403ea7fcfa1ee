// SelfUpgrade over a scratch cache directory (the cache seam) and a local
// update source: the download of a new executable into the cache with its
// checks, the sum file reader, the cache directory's creation, the
// restart's refusal of an unsafe cache, and start-up's refusal of a cached
// file that no acceptance record vouches for. The new executables are small
// scripts that answer the version query as the installer does and note each
// run in a marker file. Switching to a cached executable replaces the
// process, so start-up's switch itself is shown by the sandbox cases with the
// real programs (updates_cli.sh).

#include "self_upgrade/self_upgrade.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/build_identity.h"
#include "core/fileops.h"
#include "core/md5.h"
#include "core/opsys.h"
#include "core/system_cmd.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "log/log.h"
#include "messages/messages.h"
#include "self_upgrade/tests/centos_host.h"
#include "sources/source_url.h"

namespace {

using core_test::catalogue;
using core_test::LogTail;
using core_test::mode_of;
using core_test::read_file;
using core_test::TempDir;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

// The running OS as CentOS 5.6 on i686, so the cached name is known.
const char kCachedName[] = "zedeviduv_ozozirovi_CentOS_5_i386";
const char kOffered[] = "ziradizi-new";

// A program that answers the version query with `version`; with a
// `marker`, each run first appends the path it runs from to that file.
std::string versionScript(const std::string& version, const std::string& marker = "") {
  const std::string note = marker.empty() ? "" : "echo \"$0\" >>'" + marker + "'\n";
  return "#!/bin/sh\n" + note + "[ \"$1\" = --print-version-of-this-binary ] || exit 9\necho " +
         version + "\n";
}

// The random part of a staging directory's name in a text, made "XXXXXX".
std::string anyStaging(const std::string& text) {
  static const std::regex staging("/\\.staging-[A-Za-z0-9]{6}/");
  return std::regex_replace(text, staging, "/.staging-XXXXXX/");
}

std::vector<std::string> entries(const std::string& directory) {
  const std::string listing =
      core_test::command_output("cd '" + directory + "' && ls -A | sort");
  std::vector<std::string> names;
  std::string::size_type start = 0;
  while (start < listing.size()) {
    const std::string::size_type end = listing.find('\n', start);
    names.push_back(listing.substr(start, end - start));
    start = end == std::string::npos ? listing.size() : end + 1;
  }
  return names;
}

// A scratch cache (not created yet) and a local update source whose
// "Zedeviduv_Ozozirovi" directory offers `kOffered`; the requirement asks
// for 3.10.2 of it with the sum from the ".md5sum" file.
class SelfUpgradeDownload : public CentOsHost {
 protected:
  void SetUp() override {
    CentOsHost::SetUp();
    self_upgrade_testing::setCacheDir(cacheDir());
    ::mkdir((dir_ / "src").c_str(), 0755);
    ::mkdir(offerDir().c_str(), 0755);
    next_ = versionScript("3.10.2", marker());
    offer(next_);
    source_ = SourceUrl(dir_ / "src/products.inf3");
    SelfUpgrade::requirement() = {"3.10.2", "Zedeviduv_Ozozirovi", kOffered, ""};
  }
  void TearDown() override {
    self_upgrade_testing::setCacheDir("");
    CentOsHost::TearDown();
  }

  std::string cacheDir() const { return dir_ / "cache"; }
  std::string cached() const { return cacheDir() + "/" + kCachedName; }
  std::string offerDir() const { return dir_ / "src/Zedeviduv_Ozozirovi"; }
  std::string offered() const { return offerDir() + "/" + kOffered; }
  std::string record() const { return cached() + ".accepted"; }
  // The paths the offered programs ran from, one a line.
  std::string marker() const { return dir_ / "runs"; }
  std::string runs() const { return core_test::lexists(marker()) ? read_file(marker()) : ""; }

  // Offers `content` with its right sum beside it.
  void offer(const std::string& content) {
    write_file(offered(), content);
    write_file(offered() + ".md5sum", md5_file(offered()) + "  " + kOffered + "\n");
  }

  std::optional<error> download() {
    return thrown_error([&] { SelfUpgrade::getNewVersion(source_); });
  }

 protected:
  TempDir dir_;
  SourceUrl source_;
  std::string next_;  // the offered 3.10.2
};

TEST_F(SelfUpgradeDownload, ALocalOfferIsCopiedCheckedAndMadeExecutable) {
  const LogTail log;
  const std::optional<error> failure = download();
  ASSERT_FALSE(failure) << failure->getText();

  // The cache: 0700, the executable 0500 with the offered bytes and its
  // record (the version it printed, its sum), no staging directory left.
  EXPECT_EQ(0700u, mode_of(cacheDir()));
  EXPECT_EQ(std::vector<std::string>({kCachedName, std::string(kCachedName) + ".accepted"}),
            entries(cacheDir()));
  EXPECT_EQ(next_, read_file(cached()));
  EXPECT_EQ(0500u, mode_of(cached()));
  EXPECT_EQ("3.10.2\n" + md5_file(offered()) + "\n", read_file(record()));
  EXPECT_EQ(0600u, mode_of(record()));
  // The offer ran once, to tell its version, from its staging directory.
  EXPECT_EQ(cacheDir() + "/.staging-XXXXXX/" + kOffered + "\n", anyStaging(runs()));
  // The administrator's source keeps its file.
  EXPECT_EQ(next_, read_file(offered()));
  EXPECT_EQ(md5_file(offered()), SelfUpgrade::requirement().md5);

  const std::string text = log.text();
  EXPECT_EQ(0u, text.find("Getting new version of Holvantis Installer...\n")) << text;
  EXPECT_THAT(text, HasSubstr("DEBUG: SelfUpgrade: just downloaded version is satisfy requires "
                              "from product's config\n"));
  EXPECT_THAT(text, HasSubstr("Getting done, Holvantis Installer is ready to restart.\n"));
}

TEST_F(SelfUpgradeDownload, TheCataloguesSumNeedsNoSumFile) {
  SelfUpgrade::requirement().md5 = md5_file(offered());
  fileops::remove(offered() + ".md5sum");
  const std::optional<error> failure = download();
  ASSERT_FALSE(failure) << failure->getText();
  EXPECT_EQ(next_, read_file(cached()));
}

TEST_F(SelfUpgradeDownload, AnAcceptedCachedFileWithTheRightSumIsKeptWithoutRunningIt) {
  ASSERT_FALSE(download());
  ::chmod(cached().c_str(), 0700);
  fileops::remove(offered());
  const std::string once = runs();
  const std::optional<error> failure = download();
  ASSERT_FALSE(failure) << failure->getText();
  EXPECT_EQ(next_, read_file(cached()));
  EXPECT_EQ(0500u, mode_of(cached()));
  EXPECT_EQ(once, runs());

  // Without the offer, whatever does not vouch for the cached file makes the
  // download necessary, and so fail.
  const std::string accepted = read_file(record());
  for (const std::function<void()>& spoil : std::vector<std::function<void()>>{
           [&] { ::chmod(cached().c_str(), 0666); },
           [&] { fileops::remove(record()); },
           [&] { write_file(record(), "3.10.1\n" + md5_file(cached()) + "\n"); },
           [&] { write_file(record(), "3.10.2\n0123456789abcdef0123456789abcdef\n"); },
           [&] { ::chmod(record().c_str(), 0620); }}) {
    fileops::remove(cached());
    write_file(cached(), next_);
    ::chmod(cached().c_str(), 0500);
    write_file(record(), accepted);
    ::chmod(record().c_str(), 0600);
    spoil();
    const std::optional<error> refused = download();
    ASSERT_TRUE(refused);
    EXPECT_EQ(catalogue("err_misfile", offered()), refused->getMessages().front());
  }
  EXPECT_EQ(once, runs());
}

TEST_F(SelfUpgradeDownload, FailedOffers) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string cause;  // the innermost message, the staging directory as "XXXXXX"
    std::vector<int> codes;
    bool ranOnce;  // the offer ran once from its staging directory, else never
  };
  const std::string noVersion = Messages::getMessage("err_self_upgrade_no_version");
  const std::vector<Case> cases = {
      {"wrong sum",
       [&] { write_file(offered() + ".md5sum", "0123456789abcdef0123456789abcdef\n"); },
       catalogue("err_mk5check", cacheDir() + "/.staging-XXXXXX/" + kOffered), {4, 1, 1, 2},
       false},
      {"the running version offered", [&] { offer(versionScript("3.10.1", marker())); },
       catalogue("err_selfupg_avail_ver_too_low", "3.10.1"), {1, 1, 1, 3}, true},
      {"no version printed",
       [&] { offer("#!/bin/sh\necho \"$0\" >>'" + marker() + "'\nexit 0\n"); }, noVersion,
       {1, 1, 1, 3}, true},
      {"a version that is none", [&] { offer(versionScript("-1", marker())); }, noVersion,
       {1, 1, 1, 3}, true},
      {"empty sum file", [&] { write_file(offered() + ".md5sum", " \n"); },
       Messages::getMessage("err_self_upgrade_no_md5sum"), {1, 1, 1, 3}, false},
      {"no sum file", [&] { fileops::remove(offered() + ".md5sum"); },
       catalogue("err_misfile", offered() + ".md5sum"), {4, 2, 1, 1}, false},
      {"no executable", [&] { fileops::remove(offered()); },
       catalogue("err_misfile", offered()), {4, 2, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fileops::remove_all(cacheDir());
    fileops::remove_all(marker());
    offer(next_);
    SelfUpgrade::requirement().md5.clear();
    c.arrange();
    const std::optional<error> failure = download();
    ASSERT_TRUE(failure);
    ASSERT_EQ(2u, failure->getMessages().size()) << failure->getText();
    EXPECT_EQ(c.cause, anyStaging(failure->getMessages().front()));
    EXPECT_EQ(catalogue("err_unable_to_satisfy_version", "3.10.2"), failure->getMessages().back());
    EXPECT_EQ(c.codes, core_test::codes(*failure));
    // Nothing of the attempt stays: no executable, no record, no staging.
    EXPECT_TRUE(entries(cacheDir()).empty());
    EXPECT_EQ(c.ranOnce ? cacheDir() + "/.staging-XXXXXX/" + kOffered + "\n" : "",
              anyStaging(runs()));
  }
}

// An offer that does not answer the version query in time (here it sleeps,
// and so does a process it started, which holds its output) is stopped with
// its whole process group at the query's limit and fails as one that prints
// no version; nothing of it stays.
TEST_F(SelfUpgradeDownload, AnOfferThatSleepsIsStoppedAtTheVersionQueryLimit) {
  const std::string pids = dir_ / "pids";
  // Past the test's bound on the whole download, however long that is.
  const std::string sleep = "sleep " + std::to_string(core_test::time_bound(20));
  offer("#!/bin/sh\n" + sleep + " &\necho $$ $! >'" + pids + "'\n" + sleep + "\necho 3.10.2\n");
  self_upgrade_testing::setVersionQueryLimit(std::chrono::milliseconds{300});
  const LogTail log;
  const auto start = std::chrono::steady_clock::now();
  const std::optional<error> failure = download();
  const auto took = std::chrono::steady_clock::now() - start;
  self_upgrade_testing::setVersionQueryLimit(std::chrono::milliseconds{0});
  EXPECT_LT(took, core_test::time_bound(std::chrono::seconds{10}));
  ASSERT_TRUE(failure);
  EXPECT_EQ(Messages::getMessage("err_self_upgrade_no_version"), failure->getMessages().front());
  EXPECT_EQ(catalogue("err_unable_to_satisfy_version", "3.10.2"), failure->getMessages().back());
  EXPECT_TRUE(entries(cacheDir()).empty());
  EXPECT_THAT(log.text(), HasSubstr("did not end within 300 ms; its process group was stopped."));
  // The background sleep was in the offer's group: none of it is left.
  long leader = 0;
  long sleeper = 0;
  ASSERT_EQ(2, std::sscanf(read_file(pids).c_str(), "%ld %ld", &leader, &sleeper));
  EXPECT_NE(leader, sleeper);
  EXPECT_FALSE(child_exec::group_alive(static_cast<pid_t>(leader)));
}

// A rejected offer leaves an executable accepted earlier as it was.
TEST_F(SelfUpgradeDownload, ARejectedOfferLeavesTheAcceptedOneAlone) {
  ASSERT_FALSE(download());
  const std::string accepted = read_file(record());
  offer(versionScript("3.10.1", marker()));
  SelfUpgrade::requirement().md5.clear();
  const std::optional<error> failure = download();
  ASSERT_TRUE(failure);
  EXPECT_EQ(catalogue("err_selfupg_avail_ver_too_low", "3.10.1"), failure->getMessages().front());
  EXPECT_EQ(std::vector<std::string>({kCachedName, std::string(kCachedName) + ".accepted"}),
            entries(cacheDir()));
  EXPECT_EQ(next_, read_file(cached()));
  EXPECT_EQ(accepted, read_file(record()));
}

TEST_F(SelfUpgradeDownload, AnUnsafeCacheIsRefusedBeforeAnythingIsFetched) {
  const std::string unsafe = "The self-upgrade cache directory " + cacheDir() +
                             " is not owned by root or is writable by group or others.";
  for (const std::function<void()>& spoil : std::vector<std::function<void()>>{
           [&] { ::chmod(cacheDir().c_str(), 0770); },
           [&] { ::chmod(cacheDir().c_str(), 0702); },
           [&] {
             fileops::remove_all(cacheDir());
             ::mkdir((dir_ / "elsewhere").c_str(), 0700);
             ::symlink((dir_ / "elsewhere").c_str(), cacheDir().c_str());
           }}) {
    fileops::remove_all(cacheDir());
    ::mkdir(cacheDir().c_str(), 0700);
    spoil();
    const std::optional<error> failure = download();
    ASSERT_TRUE(failure);
    EXPECT_EQ(std::deque<std::string>({unsafe}), failure->getMessages());
    EXPECT_EQ(std::vector<int>({4, 1, 1, 2}), core_test::codes(*failure));
    EXPECT_TRUE(entries(cacheDir()).empty());
    fileops::remove(cacheDir());
  }
}

TEST_F(SelfUpgradeDownload, RestartRefusesAnUnsafeCache) {
  ::mkdir(cacheDir().c_str(), 0777);
  ::chmod(cacheDir().c_str(), 0777);
  std::vector<char*> argv = {const_cast<char*>("x"), nullptr};
  const std::optional<error> failure = thrown_error([&] { SelfUpgrade::restart(argv.data()); });
  ASSERT_TRUE(failure);
  EXPECT_THAT(failure->getText(), HasSubstr("The self-upgrade cache directory " + cacheDir()));

  ::chmod(cacheDir().c_str(), 0700);
  write_file(cached(), next_);
  ::chmod(cached().c_str(), 0777);
  const std::optional<error> file = thrown_error([&] { SelfUpgrade::restart(argv.data()); });
  ASSERT_TRUE(file);
  EXPECT_EQ("The self-upgrade cache file " + cached() +
                " is not owned by root or is writable by group or others.\n",
            file->getText());
}

TEST_F(SelfUpgradeDownload, TheCacheDirectoryIsMadePrivateWithoutTouchingTheUmask) {
  const std::string nested = dir_ / "var/cache/zedeviduv_ozozirovi";
  self_upgrade_testing::setCacheDir(nested);
  const mode_t before = ::umask(022);
  EXPECT_EQ(nested + "/", SelfUpgrade::getCacheDir());
  const mode_t after = ::umask(before);
  EXPECT_EQ(022u, after);
  EXPECT_EQ(0700u, mode_of(nested));
  EXPECT_EQ(0755u, mode_of(dir_ / "var/cache"));
  // An existing directory keeps its mode.
  ::chmod(nested.c_str(), 0750);
  EXPECT_EQ(nested + "/", SelfUpgrade::getCacheDir());
  EXPECT_EQ(0750u, mode_of(nested));
}

// Start-up over a cache that holds the marker-writing 3.10.2 under the
// cached name with a right record, which each case spoils. Start-up runs
// nothing it is not vouched for; it removes such a file and keeps its
// record.
TEST_F(SelfUpgradeDownload, StartUpRunsNoCachedFileWithoutARightRecord) {
  const std::string tooOld = std::string(build_identity::kVersion) + "\n";
  const std::string unsafeRecord = "its acceptance record " + record() +
                                   " is not a regular file of root's that only root may write";
  const std::string unreadable = "its acceptance record " + record() + " cannot be read";
  struct Case {
    const char* name;
    std::function<void(const std::string& sum)> spoil;
    std::string line;  // the log line
  };
  const std::vector<Case> cases = {
      {"no record", [&](const std::string&) { fileops::remove(record()); },
       "it has no acceptance record " + record()},
      {"another sum",
       [&](const std::string&) {
         write_file(record(), "3.10.2\n0123456789abcdef0123456789abcdef\n");
       },
       "its MD5 sum is not the one its acceptance record names"},
      {"record others may write", [&](const std::string&) { ::chmod(record().c_str(), 0602); },
       unsafeRecord},
      {"record a link",
       [&](const std::string&) {
         fileops::copy_file(record(), dir_ / "elsewhere");
         fileops::remove(record());
         ::symlink((dir_ / "elsewhere").c_str(), record().c_str());
       },
       unsafeRecord},
      {"one line", [&](const std::string&) { write_file(record(), "3.10.2\n"); }, unreadable},
      {"no line end",
       [&](const std::string& sum) { write_file(record(), "3.10.2\n" + sum); }, unreadable},
      {"no version",
       [&](const std::string& sum) { write_file(record(), "\n" + sum + "\n"); }, unreadable},
      {"a third line",
       [&](const std::string& sum) { write_file(record(), "3.10.2\n" + sum + "\nx\n"); },
       unreadable},
      {"short sum",
       [&](const std::string& sum) { write_file(record(), "3.10.2\n" + sum.substr(1) + "\n"); },
       unreadable},
      {"executable others may write", [&](const std::string&) { ::chmod(cached().c_str(), 0757); },
       "it is not a regular file of root's that only root may write"},
      {"accepted, not newer",
       [&](const std::string& sum) { write_file(record(), tooOld + sum + "\n"); },
       "DEBUG: SelfUpgrade: not execute from cache, clean it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fileops::remove_all(cacheDir());
    fileops::remove_all(dir_ / "elsewhere");
    ::mkdir(cacheDir().c_str(), 0700);
    write_file(cached(), next_);
    ::chmod(cached().c_str(), 0500);
    const std::string sum = md5_file(cached());
    write_file(record(), "3.10.2\n" + sum + "\n");
    ::chmod(record().c_str(), 0600);
    c.spoil(sum);
    const bool recorded = core_test::lexists(record());
    const LogTail log;
    SelfUpgrade::switchToCachedBinary();
    EXPECT_EQ("", runs());
    EXPECT_FALSE(core_test::lexists(cached()));
    EXPECT_EQ(recorded, core_test::lexists(record()));
    const std::string expected = c.line.compare(0, 6, "DEBUG:") == 0
                                     ? c.line
                                     : "SelfUpgrade: not executing the cached file " + cached() +
                                           ": " + c.line + "; removing it.";
    EXPECT_THAT(log.text(), HasSubstr(expected + "\n"));
  }
}

TEST(SelfUpgradeSumFile, TheFirstWord) {
  const TempDir dir;
  struct Case {
    std::string content;
    std::string word;
  };
  const std::vector<Case> cases = {
      {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
      {"0123456789abcdef0123456789abcdef  zedeviduv_ozozirovi_Debian_12_x86_64\n",
       "0123456789abcdef0123456789abcdef"},
      {" \t\n abc\tdef", "abc"},
      {"", ""},
      {" \n\t ", ""},
      {std::string("ab\0cd e", 7), std::string("ab\0cd", 5)},
  };
  for (const Case& c : cases) {
    write_file(dir / "sum", c.content);
    EXPECT_EQ(c.word, SelfUpgrade::readMd5sumFile(dir / "sum")) << c.content;
  }
  EXPECT_EQ("", SelfUpgrade::readMd5sumFile(dir / "missing"));
  EXPECT_EQ("", SelfUpgrade::readMd5sumFile(dir.path()));
}

TEST(SelfUpgradeBinaryVersion, TheFirstLineOfTheVersionAnswer) {
  const TempDir dir;
  // A name that the shell would split or expand reaches the program whole.
  const std::string program = dir / "next build $(touch pwned)";
  write_file(program, versionScript("3.10.2") + "echo second\n");
  ::chmod(program.c_str(), 0700);
  const LogTail log;
  EXPECT_EQ("3.10.2", SelfUpgrade::getBinaryVersion(program));
  EXPECT_FALSE(core_test::lexists(dir / "pwned"));
  EXPECT_THAT(log.text(), HasSubstr("DEBUG: SelfUpgrade: version is 3.10.2\n"));

  for (const std::string& content : {std::string("#!/bin/sh\nexit 0\n"),
                                     std::string("#!/bin/sh\necho 3.10.2\nexit 1\n")}) {
    write_file(program, content);
    const LogTail failed;
    EXPECT_EQ("", SelfUpgrade::getBinaryVersion(program)) << content;
    EXPECT_THAT(failed.text(),
                HasSubstr("Warning: unable to get version from RK executable " + program + "\n"));
  }
  EXPECT_EQ("", SelfUpgrade::getBinaryVersion(dir / "missing"));
}

}  // namespace
