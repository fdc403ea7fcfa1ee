// The sources of installed packages, the parts that report no progress step
// (those run in source_sys_sandbox_test.cpp): SourceSysPkg's name splitting
// and refresh with a pkg_info stand-in, SourceSysCache, and the direct
// version queries against a scratch rpm database and a scratch dpkg
// database.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "sources/source_sys.h"
#include "sources/tests/source_sys_test_support.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;
using core_test::thrown_error;
using source_sys_test::ScratchDpkgDb;
using source_sys_test::ScratchRpmDb;
using source_sys_test::StandIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// "name version arch type" of every package of `source`, in list order.
std::vector<std::string> rowsOf(const Repository& repository, const Source* source) {
  std::vector<std::string> rows;
  for (const Package* package : repository.pkgList()) {
    if (package->getSource() != source) continue;
    std::ostringstream row;
    row << package->getName() << " " << package->getVersion().getFullVersion() << " "
        << (package->getArch() != nullptr ? package->getArch() : "") << " " << package->getType();
    rows.push_back(row.str());
  }
  return rows;
}

// ---------------------------------------------------------------------------
// SourceSysPkg

TEST(SourceSysPkg, SplitVersionTable) {
  Repository repository;
  SourceSysPkg source(&repository);
  struct Case {
    const char* pkgname;
    const char* version;  // from the returned start to the end
    unsigned long epoch;
    unsigned long long revision;
  };
  const Case cases[] = {
      {"name-1.2.3_4,1", "1.2.3", 1, 4},
      {"name-1.0,2", "1.0", 2, 0},
      {"name-1.0", "1.0", 0, 0},
      {"foo-bar-2.0_1", "2.0", 0, 1},
      {"p5-Some-Module-0.51_1,3", "0.51", 3, 1},
      // A ',' before the '_' belongs to the version.
      {"odd-1,5_2", "1,5", 0, 2},
      {"noversion", "noversion", 0, 0},
      {"big-1.0_18446744073709551615", "1.0", 0, 18446744073709551615ull},
  };
  for (const Case& c : cases) {
    const char* end = nullptr;
    unsigned long epoch = 99;
    unsigned long long revision = 99;
    const char* start = source.split_version(c.pkgname, &end, &epoch, &revision);
    EXPECT_EQ(std::string(start, end), c.version) << c.pkgname;
    EXPECT_EQ(epoch, c.epoch) << c.pkgname;
    EXPECT_EQ(revision, c.revision) << c.pkgname;
    // Null outputs are left alone; the start is the same.
    EXPECT_EQ(source.split_version(c.pkgname, nullptr, nullptr, nullptr), start) << c.pkgname;
  }
}

// A pkg_info stand-in that prints the file "out" beside it and exits with
// the number in the file "status".
class PkgInfoStandIn {
 public:
  PkgInfoStandIn() : tool_("pkg_info", "here=$(dirname \"$0\")\ncat \"$here/out\"\nexit $(cat \"$here/status\")\n") {}
  void answer(const std::string& lines, int status) {
    core_test::write_file(tool_.dir() / "out", lines);
    core_test::write_file(tool_.dir() / "status", std::to_string(status) + "\n");
  }

 private:
  StandIn tool_;
};

TEST(SourceSysPkg, RefreshReadsPkgInfoLinesAndReplacesThePackagesWithoutAProgressStep) {
  PkgInfoStandIn pkg_info;
  const std::string long_comment(6000, 'c');
  pkg_info.answer(
      "foo-bar-2.0_1 A tool\n"
      "name-1.2.3_4,1   epoch and revision\n"
      "other-1.0,2\tepoch only\n"
      "plain-1.0\n"
      "longline-3.1 " + long_comment + "\n",
      0);
  Repository repository;
  SourceSysPkg source(&repository);
  LogTail tail;
  source.refresh();
  // One package per line: the long line is not cut into pieces.
  EXPECT_THAT(rowsOf(repository, &source),
              ElementsAre("foo-bar 2.0-1  s", "name 1:1.2.3-4  s", "other 2:1.0-0  s", "plain 1.0-0  s",
                          "longline 3.1-0  s"));
  EXPECT_THAT(tail.text(), Not(HasSubstr(Messages::getMessage("check_system_packages"))));
  EXPECT_FALSE(source.isBriefRead());

  // A second refresh replaces them; a non-zero exit alone is no error.
  pkg_info.answer("foo-bar-2.1_0 newer\n", 1);
  EXPECT_FALSE(thrown_error([&] { source.refresh(); }));
  EXPECT_THAT(rowsOf(repository, &source), ElementsAre("foo-bar 2.1-0  s"));
  EXPECT_FALSE(source.isBriefRead());
  EXPECT_FALSE(source.isFullRead());
}

// ---------------------------------------------------------------------------
// SourceSysCache

const char* const kTwoBlocks =
    "F:a-1.0-1.x86_64.rpm\nN:a\nE:(none)\nV:1.0\nL:1\nA:x86_64\nf:100\nB:50\n"
    "R:b >= 2\nP:a = 1.0-1\nP:/usr/bin/a\nm:33261\n5:0123456789abcdef0123456789abcdef\nX:\n"
    "\n"
    "F:b-2.0-1.noarch.rpm\nN:b\nV:2.0\nL:1\nA:noarch\nX:\n";

TEST(SourceSysCache, ReadsEveryBlockOfTheFileWithItsRecords) {
  TempDir dir;
  core_test::write_file(dir / "cache", kTwoBlocks);
  Repository repository;
  SourceSysCache source(&repository, dir / "cache");
  repository.getBriefInfo();
  EXPECT_THAT(rowsOf(repository, &source), ElementsAre("a 1.0-1 x86_64 s", "b 2.0-1 noarch s"));
  const Package* a = repository.pkgList().front();
  ASSERT_NE(a->getRequire(0), nullptr);
  ASSERT_NE(a->getProvide(1), nullptr);
  EXPECT_EQ(a->getProvide(1)->name(), "/usr/bin/a");
  EXPECT_TRUE(source.isBriefRead());
}

TEST(SourceSysCache, MissingEmptyAndMalformedFiles) {
  TempDir dir;
  Repository repository;

  {  // Missing: the reason is logged, and the error names the path.
    const std::string path = dir / "missing";
    SourceSysCache source(&repository, path);
    LogTail tail;
    auto e = thrown_error([&] { repository.getBriefInfo(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(core_test::codes(*e), (std::vector<int>{4, 1, 1, 2}));
    EXPECT_EQ(e->getMessages().back(), "Failed to open the file " + path + ".");
    EXPECT_THAT(tail.text(), HasSubstr("Failed to open the file " + path + ".: No such file or directory"));
    EXPECT_FALSE(source.isBriefRead());
  }
  {  // Empty: nothing, and no error.
    core_test::write_file(dir / "empty", "");
    SourceSysCache source(&repository, dir / "empty");
    EXPECT_FALSE(thrown_error([&] { repository.getBriefInfo(); }));
    EXPECT_TRUE(rowsOf(repository, &source).empty());
    EXPECT_TRUE(source.isBriefRead());
  }
  {  // Malformed after two good blocks: those two are withdrawn, so that the
     // retry over the mended file does not double them.
    const std::string path = dir / "bad";
    core_test::write_file(path, std::string(kTwoBlocks) + "N:c\nV:1\nN:again\nX:\n");
    SourceSysCache source(&repository, path);
    LogTail tail;
    auto e = thrown_error([&] { repository.getBriefInfo(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(core_test::codes(*e), (std::vector<int>{4, 1, 1, 2}));
    EXPECT_EQ(e->getMessages().size(), 1u);
    EXPECT_EQ(e->getMessages().back(), "Failed to read a description of packages from the file " + path + ".");
    EXPECT_THAT(tail.text(), HasSubstr("Error: Error in Package::createFromCache: input line  "));
    EXPECT_THAT(tail.text(), HasSubstr(Messages::getMessage("err_cache_multitag")));
    EXPECT_TRUE(rowsOf(repository, &source).empty());

    core_test::write_file(path, kTwoBlocks);
    repository.getBriefInfo();
    EXPECT_EQ(rowsOf(repository, &source).size(), 2u);
  }
}

// ---------------------------------------------------------------------------
// The direct version queries

struct VersionCase {
  std::string name;
  std::string expected;
};

// Names that would run a command if the shell or the tool's option parser
// read them; each would create the marker.
std::vector<VersionCase> hostileNames(const std::string& marker) {
  return {{"$(touch " + marker + ")", ""},
          {"x; touch " + marker, ""},
          {"`touch " + marker + "`", ""},
          {"--eval=%(touch " + marker + ")", ""},
          {"--admindir=/nonexistent", ""}};
}

TEST(SourceSysRPMDirect, VersionsFromTheScratchDatabase) {
  TempDir dir;
  ScratchRpmDb db;
  Repository repository;
  SourceSysRPM source(&repository, dir / "cache");
  const std::string marker = dir / "marker";
  std::vector<VersionCase> cases = {
      {"beta", "0.9"},
      {"gamma", "2.0.1"},
      // Installed for x86_64 and i686: one version.
      {"alpha", "1.5"},
      {"not-installed", ""},
  };
  for (const VersionCase& c : hostileNames(marker)) cases.push_back(c);
  for (const VersionCase& c : cases) {
    LogTail tail;
    EXPECT_EQ(source.getPkgVersionFromSystemDirectly(c.name), c.expected) << c.name;
    const std::string line = "DEBUG: SourceSysRPM::getPkgVersionFromSystemDirectly " + c.name +
                             (c.expected.empty() ? " not installed in system\n"
                                                 : " version " + c.expected + " installed in system\n");
    EXPECT_THAT(tail.text(), HasSubstr(line));
  }
  EXPECT_FALSE(core_test::lexists(marker));
  // The repository asks the registered rpm source.
  EXPECT_EQ(repository.getPkgVersionFromSystemDirectly("alpha"), "1.5");
}

TEST(SourceSysRPMDirect, TwoDifferentVersionsGiveNothing) {
  Repository repository;
  SourceSysRPM source(&repository);
  StandIn rpm("rpm", "printf '1.0\\n2.0\\n'\n");
  EXPECT_EQ(source.getPkgVersionFromSystemDirectly("twice"), "");
  StandIn same("rpm", "printf '1.0\\n1.0\\n'\n");
  EXPECT_EQ(source.getPkgVersionFromSystemDirectly("twice"), "1.0");
}

std::string stanza(const std::string& name, const std::string& status, const std::string& arch,
                   const std::string& version, bool multiArch = false) {
  return "Package: " + name + "\nStatus: " + status + "\nPriority: optional\nSection: misc\n"
         "Maintainer: Test <test@example.org>\nArchitecture: " + arch + "\n" +
         (multiArch ? "Multi-Arch: same\n" : "") + "Version: " + version + "\nDescription: fixture\n\n";
}

// The scratch dpkg status of the dpkg tests.
std::string scratchStatus() {
  return stanza("epochpkg", "install ok installed", "all", "1:2.0-3") +
         stanza("heldpkg", "hold ok installed", "all", "4.5-1") +
         stanza("unpackedpkg", "install ok unpacked", "all", "1.0-1") +
         stanza("configpkg", "deinstall ok config-files", "all", "3.0-1") +
         stanza("dashpkg", "install ok installed", "all", "1.0-beta-2") +
         stanza("norevpkg", "install ok installed", "all", "7.1") +
         stanza("libsame", "install ok installed", "amd64", "2.2-1", true) +
         stanza("libsame", "install ok installed", "i386", "2.2-1", true) +
         stanza("libdiff", "install ok installed", "amd64", "3.0-1", true) +
         stanza("libdiff", "install ok installed", "i386", "3.1-1", true) +
         stanza("libleft", "install ok installed", "amd64", "5.0-1", true) +
         stanza("libleft", "deinstall ok config-files", "i386", "4.9-1", true);
}

TEST(SourceSysDebDirect, VersionsFromAScratchDatabase) {
  TempDir dir;
  ScratchDpkgDb db(scratchStatus());
  Repository repository;
  SourceSysDeb source(&repository);
  const std::string marker = dir / "marker";
  std::vector<VersionCase> cases = {
      // The Debian revision follows the last '-'.
      {"epochpkg", "1:2.0"},
      {"dashpkg", "1.0-beta"},
      {"norevpkg", "7.1"},
      {"heldpkg", "4.5"},
      // Only installed packages count.
      {"unpackedpkg", ""},
      {"configpkg", ""},
      {"not-known", ""},
      // One pair per architecture.
      {"libsame", "2.2"},
      {"libdiff", ""},
      // An architecture removed but for its configuration files.
      {"libleft", "5.0"},
  };
  for (const VersionCase& c : hostileNames(marker)) cases.push_back(c);
  for (const VersionCase& c : cases) {
    LogTail tail;
    EXPECT_EQ(source.getPkgVersionFromSystemDirectly(c.name), c.expected) << c.name;
    const std::string line = "DEBUG: SourceSysDeb::getPkgVersionFromSystemDirectly " + c.name +
                             (c.expected.empty() ? " not installed in system\n"
                                                 : " version " + c.expected + " installed in system\n");
    EXPECT_THAT(tail.text(), HasSubstr(line));
  }
  EXPECT_FALSE(core_test::lexists(marker));
  EXPECT_EQ(repository.getPkgVersionFromSystemDirectly("heldpkg"), "4.5");
}

}  // namespace
