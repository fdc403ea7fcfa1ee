// The brief and full reads of the sources of installed packages, which
// report a progress step on the shared status record: inside the sandbox
// only. rpm reads a scratch database filled with the .rpm fixtures; dpkg
// reads this machine's real database (read only) and a scratch one; pkg_info
// is a stand-in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/tests/test_support.h"
#include "packages/deb_package.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "sources/source_sys.h"
#include "sources/tests/source_sys_test_support.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;
using core_test::thrown_error;
using source_sys_test::commandLines;
using source_sys_test::currentStep;
using source_sys_test::dependenciesOf;
using source_sys_test::ScratchDpkgDb;
using source_sys_test::ScratchRpmDb;
using source_sys_test::StandIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// Fixture shared by the tests below. The fatal assertion in SetUp makes googletest skip the test
// body, so outside the sandbox no database is read and nothing is planted in /tmp.
class InSandbox : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(core_test::in_sandbox()) << "runs only inside the test sandbox"; }
};

// getArch() may return null, and building a std::string from null is undefined, so a missing
// architecture becomes an empty field.
std::string archOf(const Package* package) { return package->getArch() != nullptr ? package->getArch() : ""; }

// "name|full version|arch|type|file name" of every package of `source`.
std::vector<std::string> rowsOf(const Repository& repository, const Source* source) {
  // Rows keep the order of pkgList(), so a caller that doesn't care about order has to compare
  // with an unordered matcher.
  std::vector<std::string> rows;
  for (const Package* package : repository.pkgList()) {
    // The repository can hold packages that don't come from this source, and they must not count
    // as its answer.
    if (package->getSource() != source) continue;
    std::ostringstream row;
    row << package->getName() << "|" << package->getVersion().getFullVersion() << "|" << archOf(package) << "|"
        << package->getType() << "|" << package->getFilename();
    rows.push_back(row.str());
  }
  return rows;
}

// ---------------------------------------------------------------------------
// SourceSysRPM

TEST_F(InSandbox, RpmBriefReadListsWhatRpmQaLists) {
  // Locals are destroyed in reverse order, so the source goes before the repository it points to,
  // and the scratch database outlives both.
  TempDir dir;
  ScratchRpmDb db;
  Repository repository;
  SourceSysRPM source(&repository, dir / "cache");
  LogTail tail;
  {
    // Only console lines reach the file: the step's text is one.
    core_test::FileThreshold console_only(0);
    repository.getBriefInfo();
  }
  EXPECT_THAT(tail.text(), HasSubstr("Checking for installed packages... \n"));
  EXPECT_EQ(currentStep(), std::make_pair(std::string("check_system_packages"),
                                          Messages::getMessage("check_system_packages")));
  // The query format builds the same five fields as rowsOf(), so the lists compare as plain text.
  // The EPOCH condition prints the epoch and its colon only when one is set. Epoch 2, version 1.5,
  // release 3 gives "alpha|2:1.5-3|x86_64|s|system_installed_brief_alpha-1.5-3.rpm". The brief
  // file name has no architecture, so only the arch field separates two builds of one version.
  const std::vector<std::string> expected = commandLines(
      "rpm -qa --queryformat '%{NAME}|%|EPOCH?{%{EPOCH}:}:{}|%{VERSION}-%{RELEASE}|%{ARCH}|s|"
      "system_installed_brief_%{NAME}-%{VERSION}-%{RELEASE}.rpm\\n'");
  // Two empty lists would also match each other; the fixed count shows that rpm really listed the
  // fixtures.
  EXPECT_EQ(expected.size(), 4u);
  EXPECT_THAT(rowsOf(repository, &source), UnorderedElementsAreArray(expected));
}

TEST_F(InSandbox, RpmFullReadReplacesTheBriefRecordsByWhatThePackageFilesHold) {
  TempDir dir;
  ScratchRpmDb db;
  Repository repository;
  const std::string cache = dir / "cache";
  SourceSysRPM source(&repository, cache);
  // The brief read comes first so that there are records to replace. A brief record left behind
  // would be an extra row and fail the comparison below.
  repository.getBriefInfo();
  LogTail tail;
  repository.getFullInfo();
  EXPECT_THAT(tail.text(), HasSubstr("read cache file\n"));
  EXPECT_EQ(currentStep(), std::make_pair(std::string("read_system_packages"),
                                          Messages::getMessage("read_system_packages")));

  // Each installed package once, the two builds of alpha as two packages.
  const std::vector<std::string> expected = commandLines(
      "rpm -qa --queryformat '%{NAME}|%|EPOCH?{%{EPOCH}:}:{}|%{VERSION}-%{RELEASE}|%{ARCH}|s|"
      "system_installed_%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm\\n'");
  EXPECT_THAT(rowsOf(repository, &source), UnorderedElementsAreArray(expected));
  // These two checks are on rpm's own answer: they make sure the fixtures really contain one
  // version built for two architectures, the case that a lookup by name and version alone would
  // confuse.
  EXPECT_THAT(expected, ::testing::Contains(HasSubstr("alpha|2:1.5-3|x86_64|")));
  EXPECT_THAT(expected, ::testing::Contains(HasSubstr("alpha|2:1.5-3|i686|")));

  // The dependencies are those the package files hold.
  std::map<std::string, const Package*> installed;
  // The key is name.arch, such as "alpha.i686". With the name alone, one build of alpha would
  // overwrite the other.
  for (const Package* package : repository.pkgList()) {
    installed[std::string(package->getName()) + "." + archOf(package)] = package;
  }
  for (const std::string& file : source_sys_test::rpmFixtures()) {
    // The name and version given here are placeholders. readInfo() must replace them with what the
    // file holds, or the key below would not be found among the installed packages.
    RPMPackage fromFile("fixture", "0");
    fromFile.setFilename(file);
    fromFile.readInfo();
    const std::string key = std::string(fromFile.getName()) + "." + archOf(&fromFile);
    // This has to be fatal: operator[] on a missing key would insert a null pointer, which the
    // next lines dereference.
    ASSERT_EQ(installed.count(key), 1u) << key;
    EXPECT_EQ(dependenciesOf(*installed[key]), dependenciesOf(fromFile)) << file;
    EXPECT_EQ(installed[key]->getBuildTime(), fromFile.getBuildTime()) << file;
  }

  // The cache file holds rpm's answer, for this process alone.
  struct stat st {};
  // lstat() doesn't follow links, so a symbolic link at this path would fail the regular file
  // check instead of passing on its target's type.
  ASSERT_EQ(::lstat(cache.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The mask drops the file type bits and keeps the permissions along with the setuid, setgid and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // An "X:" line closes one record and "F:" opens the next, so this match needs at least two
  // records in the file.
  EXPECT_THAT(core_test::read_file(cache), HasSubstr("\nX:\nF:system_installed_"));
  EXPECT_THAT(core_test::read_file(cache), HasSubstr("F:system_installed_alpha-1.5-3.i686.rpm\nN:alpha\nE:2\n"));
}

// A named cache file replaces a link planted at its name without following
// it; the default file goes into a private directory, so that a link or a
// directory planted at the default name neither redirects nor stops the read.
TEST_F(InSandbox, RpmCacheFileIsNeverRedirectedOrStoppedByAPlantedName) {
  TempDir dir;
  ScratchRpmDb db;
  enum Plant { kNothing, kLink, kDirectory };
  struct Case {
    std::string cache;
    Plant plant;
  };
  // In the sandbox /tmp is private, so the default name may be planted on.
  const std::string fixed = SourceSysRPM::kCacheFile;
  // One round uses a cache path given by name, and three use the default path: with a link, a
  // directory and nothing planted there.
  for (const Case& c : {Case{dir / "cache", kLink}, Case{fixed, kLink}, Case{fixed, kDirectory},
                        Case{fixed, kNothing}}) {
    // Written anew in each round, so damage found below belongs to the current case.
    const std::string victim = dir / "victim";
    core_test::write_file(victim, "precious\n");
    ::unlink(c.cache.c_str());
    ::rmdir(c.cache.c_str());
    // The unlink and rmdir above clear what the previous round left at the path; their results are
    // ignored because at most one of them can apply. Without them, the link left by the second
    // case would make mkdir in the third fail.
    if (c.plant == kLink) {
      ASSERT_EQ(::symlink(victim.c_str(), c.cache.c_str()), 0);
    } else if (c.plant == kDirectory) {
      ASSERT_EQ(::mkdir(c.cache.c_str(), 0777), 0);
    }

    Repository repository;
    // The default file is chosen by leaving the path out. A unique_ptr lets the source be
    // destroyed before the end of the round.
    std::unique_ptr<SourceSysRPM> source(c.cache == fixed ? new SourceSysRPM(&repository)
                                                          : new SourceSysRPM(&repository, c.cache));
    repository.getFullInfo();
    EXPECT_EQ(core_test::read_file(victim), "precious\n") << c.cache;
    const std::string used = source->cacheFile();
    if (c.cache == fixed) {
      // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
      EXPECT_EQ(used.rfind("/tmp/ziradizi_rpm_", 0), 0u) << used;
      EXPECT_EQ(used.substr(used.rfind('/')), "/ziradizi_system_packages.cache");
      struct stat dirStat {};
      ASSERT_EQ(::lstat(used.substr(0, used.rfind('/')).c_str(), &dirStat), 0);
      EXPECT_EQ(dirStat.st_mode & 07777, 0700u);
      struct stat planted {};
      // With nothing planted, this also checks that the read creates nothing at the default name.
      EXPECT_EQ(::lstat(fixed.c_str(), &planted) == 0, c.plant != kNothing) << "the planted name stays";
    } else {
      EXPECT_EQ(used, c.cache);
    }
    // In the named case a link stood at this path before the read, so finding a regular file here
    // shows that it was replaced.
    struct stat st {};
    ASSERT_EQ(::lstat(used.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << used;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << used;
    EXPECT_THAT(core_test::read_file(used), HasSubstr("F:system_installed_beta-0.9-1.noarch.rpm\n"));
    if (c.cache == fixed) {
      // The path was copied into a string beforehand, so it can still be checked once the source
      // is gone.
      source.reset();
      EXPECT_FALSE(core_test::lexists(used)) << "the private directory goes with the source";
    }
  }
}

TEST_F(InSandbox, RpmRefreshMakesTheNextFullReadAskRpmAgain) {
  TempDir dir;
  ScratchRpmDb db;
  Repository repository;
  SourceSysRPM source(&repository, dir / "cache");
  repository.getFullInfo();
  ASSERT_TRUE(source.isFullRead());

  // refresh() leaves the source in the state after a brief read: the full flag is cleared and the
  // list holds brief records again.
  source.refresh();
  EXPECT_TRUE(source.isBriefRead());
  EXPECT_FALSE(source.isFullRead());
  const std::vector<std::string> brief = rowsOf(repository, &source);
  EXPECT_EQ(brief.size(), 4u);
  for (const std::string& row : brief) EXPECT_THAT(row, HasSubstr("|system_installed_brief_"));

  LogTail tail;
  repository.getFullInfo();
  // This line in the log shows that the second full read went through the cache file again instead
  // of keeping earlier records.
  EXPECT_THAT(tail.text(), HasSubstr("read cache file\n"));
  const std::vector<std::string> full = rowsOf(repository, &source);
  // The loop below would pass on an empty list, so the count is checked first.
  EXPECT_EQ(full.size(), 4u);
  for (const std::string& row : full) EXPECT_THAT(row, ::testing::Not(HasSubstr("_brief_")));
}

TEST_F(InSandbox, RpmDatabaseThatCannotBeOpened) {
  TempDir dir;
  ScratchRpmDb db(/*broken=*/true);
  Repository repository;
  SourceSysRPM source(&repository, dir / "cache");
  auto e = thrown_error([&] { repository.getBriefInfo(); });
  ASSERT_TRUE(e);
  // The messages run from the specific cause at the front to the general failure at the back.
  EXPECT_EQ(e->getMessages().back(),
            "Unable to retrieve the information about the packages installed in the system:\n"
            "Failed to read output from the rpm utility.");
  EXPECT_EQ(e->getMessages().front(), "ziradizi: Error in execution of rpm");
  EXPECT_EQ(e->getClass(), 4);
  EXPECT_FALSE(source.isBriefRead());
  EXPECT_TRUE(rowsOf(repository, &source).empty());

  // Called on the source itself, not through the repository, to see the error of the full read
  // after the brief one has already failed.
  auto full = thrown_error([&] { source.doGetFull(); });
  ASSERT_TRUE(full);
  EXPECT_EQ(full->getMessages().back(),
            "Unable to retrieve the detailed information about the packages installed in the system:");
  EXPECT_EQ(full->getMessages().front(), "Command rpm exited with non-zero status (1).");
  EXPECT_EQ(core_test::codes(*full), (std::vector<int>{4, 1, 1, 2}));
}

// ---------------------------------------------------------------------------
// SourceSysDeb

const char* const kDebCommand =
    "dpkg-query --show '--showformat=s:${Status}\\nF:${Package}_installed.deb\\nN:${Package}\\n"
    "V:${Version}\\nA:${Architecture}\\nP:${Package} = ${Version}\\nX:\\n'";

TEST_F(InSandbox, DebBriefReadOfThisMachineListsWhatDpkgQueryListsAsInstalledOrHeld) {
  Repository repository;
  SourceSysDeb source(&repository);
  LogTail tail;
  repository.getBriefInfo();
  EXPECT_THAT(tail.text(), HasSubstr(std::string("DebRepository: readSystemPackagesBrief: execute ") + kDebCommand +
                                     "\n"));
  EXPECT_EQ(currentStep().first, "check_system_packages");

  // dpkg-query -l: the selection (i or h), the state, and the error flag
  // (blank: ok) in the first column; name[:arch], version, architecture.
  std::vector<std::string> expected;
  // dpkg-query fits its columns to the terminal width and cuts long names and versions; a large
  // COLUMNS keeps them whole.
  for (const std::string& line : commandLines("COLUMNS=1000 dpkg-query -l")) {
    // The length check comes first because line[2] is read afterwards. The heading lines start
    // with other characters and drop out here. "ii  bash" is kept and "rc  foo" is dropped, while
    // the state in line[1] is not tested, so an unpacked package counts too.
    if (line.size() < 4 || (line[0] != 'i' && line[0] != 'h') || line[2] != ' ') continue;
    std::istringstream fields(line);
    std::string flags, name, version, arch;
    fields >> flags >> name >> version >> arch;
    // "libc6:amd64" becomes "libc6". Without a colon find() returns npos, and substr keeps the
    // whole name.
    name = name.substr(0, name.find(':'));
    expected.push_back(name + "|" + version + "|" + arch + "|s|" + name + "_installed.deb");
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_THAT(rowsOf(repository, &source), UnorderedElementsAreArray(expected));
}

TEST_F(InSandbox, DebBriefReadOfAScratchDatabase) {
  // The status holds three words: selection, error flag and state. The empty line at the end
  // separates one stanza from the next.
  auto stanza = [](const std::string& name, const std::string& status, const std::string& version) {
    return "Package: " + name + "\nStatus: " + status +
           "\nPriority: optional\nSection: misc\nMaintainer: Test <test@example.org>\nArchitecture: all\n"
           "Version: " + version + "\nDescription: fixture\n\n";
  };
  // The selection decides, not the state: "purge" is left out although it is still installed,
  // while "unpacked" and "halfconf" stay because their selection is install.
  ScratchDpkgDb db(stanza("installed", "install ok installed", "1:2.0-3") +
                   stanza("held", "hold ok installed", "4.5-1") +
                   stanza("unpacked", "install ok unpacked", "1.0-1") +
                   stanza("halfconf", "install ok half-configured", "0.1") +
                   stanza("configfiles", "deinstall ok config-files", "3.0-1") +
                   stanza("purge", "purge ok installed", "9.9"));
  Repository repository;
  SourceSysDeb source(&repository);
  repository.getBriefInfo();
  EXPECT_THAT(rowsOf(repository, &source),
              UnorderedElementsAreArray({"installed|1:2.0-3|all|s|installed_installed.deb",
                                         "held|4.5-1|all|s|held_installed.deb",
                                         "unpacked|1.0-1|all|s|unpacked_installed.deb",
                                         "halfconf|0.1|all|s|halfconf_installed.deb"}));
  for (const Package* package : repository.pkgList()) {
    EXPECT_NE(dynamic_cast<const DebPackage*>(package), nullptr) << package->getName();
  }
  // A remover of a name finds the installed package of that name.
  const Package* remover = repository.addRemoverFor("held");
  // The result is a pair of iterators. The count must be asserted before the first one is
  // dereferenced, since an empty range has no element to look at.
  const Repository::pkg_range_t obsoleted = repository.getObsoletedBy(remover);
  ASSERT_EQ(1, std::distance(obsoleted.first, obsoleted.second));
  EXPECT_STREQ("held", obsoleted.first->second->getName());
  // Held and installed counts for the direct query; unpacked does not.
  EXPECT_EQ(source.getPkgVersionFromSystemDirectly("held"), "4.5");
  EXPECT_EQ(source.getPkgVersionFromSystemDirectly("unpacked"), "");
}

TEST_F(InSandbox, DebBriefReadFailsWhenNothingIsInstalledAndWithdrawsNothingLeft) {
  // The only package is removed with its configuration files left, so the read finds nothing to
  // list and treats that as a failure, not as an empty system.
  ScratchDpkgDb db("Package: gone\nStatus: deinstall ok config-files\nPriority: optional\nSection: misc\n"
                   "Maintainer: Test <test@example.org>\nArchitecture: all\nVersion: 1\nDescription: x\n\n");
  Repository repository;
  SourceSysDeb source(&repository);
  auto e = thrown_error([&] { repository.getBriefInfo(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getMessages().front(), "dpkg-query command failed");
  EXPECT_EQ(e->getMessages().back(), Messages::getMessage("err_deb_info_brief"));
  EXPECT_EQ(core_test::codes(*e), (std::vector<int>{4, 2, 2, 2}));
  EXPECT_FALSE(source.isBriefRead());
}

// A dpkg-query that fails is the brief read's failure, whatever it wrote
// before: no package of a partial answer stays. Stand-ins answer for
// dpkg-query, or the real one reads a scratch database it cannot parse.
TEST_F(InSandbox, DebBriefReadFailsWhenDpkgQueryFails) {
  // One complete record, closed by its "X:" line. The doubled backslashes reach the shell as \n,
  // which its printf turns into line breaks.
  const std::string block = "s:install ok installed\\nF:kept_installed.deb\\nN:kept\\nV:1.0-1\\nA:all\\nX:\\n";
  struct Case {
    const char* what;
    std::string standIn;  // body of the dpkg-query stand-in; empty: the real one
    std::string status;   // the scratch database's status file (real dpkg-query)
  };
  const Case cases[] = {
      {"it fails after a complete answer", "printf '" + block + "'\nexit 2\n", ""},
      {"it fails in the middle of a block",
       "printf '" + block + "s:install ok installed\\nF:half_installed.deb\\nN:half\\n'\nexit 2\n", ""},
      {"it is killed by a signal", "printf '" + block + "'\nkill -9 $$\n", ""},
      {"its database cannot be parsed", "", "Package: broken\nStatus: garbage\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<StandIn> dpkgQuery;
    std::optional<ScratchDpkgDb> db;
    if (!c.standIn.empty()) dpkgQuery.emplace("dpkg-query", c.standIn);
    if (!c.status.empty()) db.emplace(c.status);
    Repository repository;
    SourceSysDeb source(&repository);
    auto e = thrown_error([&] { repository.getBriefInfo(); });
    // A fatal assertion would end the whole test. This records the failure, avoids dereferencing
    // an empty result and goes on to the next case.
    if (!e) {
      ADD_FAILURE() << "the read succeeded";
      continue;
    }
    EXPECT_EQ(e->getMessages().front(), "dpkg-query command failed");
    EXPECT_EQ(e->getMessages().back(), Messages::getMessage("err_deb_info_brief"));
    EXPECT_EQ(core_test::codes(*e), (std::vector<int>{4, 2, 2, 2}));
    // The first three cases print a complete record for "kept" before failing, so an empty list
    // shows that records already read are dropped.
    EXPECT_THAT(rowsOf(repository, &source), ElementsAre());
    EXPECT_FALSE(source.isBriefRead());
  }
}

// ---------------------------------------------------------------------------
// SourceSysPkg

TEST_F(InSandbox, PkgBriefReadWithAStandInThatFails) {
  // Unlike dpkg-query above, a pkg_info that exits with status 3 does not fail the read: what it
  // printed is still used.
  StandIn pkg_info("pkg_info", "printf 'foo-bar-2.0_1 A tool\\nname-1.0,2 x\\n'\nexit 3\n");
  Repository repository;
  SourceSysPkg source(&repository);
  EXPECT_FALSE(thrown_error([&] { repository.getBriefInfo(); }));
  EXPECT_EQ(currentStep().first, "check_system_packages");
  // "foo-bar-2.0_1" splits at its last dash into name and version, and "_1" becomes the release:
  // 2.0-1. In "name-1.0,2" the part after the comma is the epoch and the missing release becomes
  // 0: 2:1.0-0. The file name leaves out the release but keeps the epoch, and the architecture
  // stays empty. ElementsAre also checks that the order of the output is kept.
  EXPECT_THAT(rowsOf(repository, &source),
              ElementsAre("foo-bar|2.0-1||s|foo-bar-2.0", "name|2:1.0-0||s|name-2:1.0"));
  EXPECT_TRUE(source.isBriefRead());
}

}  // namespace
