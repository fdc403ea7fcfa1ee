// The directory source over copies of the .rpm fixtures of the packages
// tests, with rpm -qp itself as the oracle for the fields. Its reads report
// progress steps on the shared status record: inside the sandbox only, each
// case in a sandbox of its own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/tests/test_support.h"
#include "messages/messages.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "sources/download_stage.h"
#include "sources/source_directory.h"
#include "sources/tests/source_sys_test_support.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::TempDir;
using core_test::thrown_error;
using source_sys_test::commandLines;
using source_sys_test::commandOutput;
using source_sys_test::currentStep;
using source_sys_test::dependenciesOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class InSandbox : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(core_test::in_sandbox()) << "runs only inside the test sandbox"; }
};

// The fixture package whose file name starts with `name` + "-".
std::string fixture(const std::string& name) {
  for (const std::string& file : source_sys_test::rpmFixtures()) {
    if (file.find("/" + name) != std::string::npos) return file;
  }
  ADD_FAILURE() << "no fixture " << name;
  return std::string();
}

void copy(const std::string& from, const std::string& to) { core_test::write_file(to, core_test::read_file(from)); }

void mkdirs(const std::string& path) { commandOutput("mkdir -p " + shell_quote(path)); }

// "path|name|epoch|version|release|arch|build time" of every package of
// `source`, in the repository's order.
std::vector<std::string> rowsOf(const Repository& repository, const Source* source) {
  std::vector<std::string> rows;
  for (const Package* package : repository.pkgList()) {
    if (package->getSource() != source) continue;
    const Version& version = package->getVersion();
    std::ostringstream row;
    row << package->getFilename() << "|" << package->getName() << "|"
        << (version.hasEpoch() ? std::to_string(version.getEpoch()) : "") << "|" << version.getVersionPart() << "|"
        << version.getRelease() << "|" << package->getArch() << "|" << package->getBuildTime();
    rows.push_back(row.str());
  }
  return rows;
}

// The same rows as rpm prints them for the files that find lists below
// `directory`, in find's order (xargs hands rpm as many paths at a time as
// a command line takes).
std::vector<std::string> expectedRows(const std::string& directory) {
  const std::string find = "find -H " + shell_quote(directory) + " -type f -name '*.rpm'";
  const std::vector<std::string> paths = commandLines(find);
  const std::vector<std::string> fields = commandLines(
      find + " -print0 | xargs -0 rpm -qp --nomanifest --queryformat "
             "'%{NAME}|%|EPOCH?{%{EPOCH}}:{}||%{VERSION}|%{RELEASE}|%{ARCH}|%{BUILDTIME}\\n' 2>/dev/null");
  EXPECT_EQ(fields.size(), paths.size());
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < paths.size() && i < fields.size(); ++i) rows.push_back(paths[i] + "|" + fields[i]);
  return rows;
}

// A directory of every kind of entry: packages at depths 0, 1 and 2, a copy
// named "x.RPM", a symbolic link to a package, a README and an empty
// subdirectory.
void makeTree(const std::string& d) {
  mkdirs(d + "/sub/deeper");
  mkdirs(d + "/empty");
  copy(fixture("alpha-1.5-3.x86_64"), d + "/alpha-1.5-3.x86_64.rpm");
  copy(fixture("beta-"), d + "/sub/beta-0.9-1.noarch.rpm");
  copy(fixture("alpha-1.5-3.i686"), d + "/sub/alpha-1.5-3.i686.rpm");
  copy(fixture("gamma-"), d + "/sub/deeper/gamma.rpm");
  copy(fixture("beta-"), d + "/x.RPM");
  ASSERT_EQ(::symlink(fixture("gamma-").c_str(), (d + "/link.rpm").c_str()), 0);
  core_test::write_file(d + "/README", "not a package\n");
}

// The number of rpm commands the log shows.
std::size_t rpmCommands(const std::string& log) {
  std::size_t count = 0;
  const std::string started = std::string("ziradizi: read output of ") + SourceDirectory::kQuery;
  for (std::size_t at = log.find(started); at != std::string::npos; at = log.find(started, at + 1)) ++count;
  return count;
}

// Works in `directory` for a scope.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& directory) {
    char* old = ::getcwd(nullptr, 0);
    old_ = old != nullptr ? old : "/";
    std::free(old);
    EXPECT_EQ(::chdir(directory.c_str()), 0) << directory;
  }
  ~ScopedChdir() { EXPECT_EQ(::chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

// ---------------------------------------------------------------------------

TEST_F(InSandbox, BriefReadListsEveryRegularRpmFileAsRpmPrintsIt) {
  TempDir dir;
  const std::string d = dir / "packages";
  makeTree(d);
  Repository repository;
  SourceDirectory source(&repository, d);
  LogTail tail;
  repository.getBriefInfo();

  const std::string title = "Reading a list of packages from the directory " + d;
  EXPECT_THAT(tail.text(), HasSubstr(title + "\n"));
  EXPECT_EQ(currentStep(), std::make_pair(std::string("read_dir_pkglist"), title));

  const std::vector<std::string> expected = expectedRows(d);
  ASSERT_EQ(expected.size(), 4u) << "x.RPM, the link, README and the empty directory are no package files";
  EXPECT_EQ(rowsOf(repository, &source), expected);
  for (const Package* package : repository.pkgList()) {
    EXPECT_EQ(package->getType(), 'u');
    EXPECT_EQ(package->getInstallTime(), 0);
    EXPECT_EQ(dependenciesOf(*package), "") << package->getFilename();
  }
  // beta has no epoch: rpm prints "(none)" and the epoch stays empty.
  EXPECT_THAT(expected, ::testing::Contains(d + "/sub/beta-0.9-1.noarch.rpm|beta||0.9|1|noarch|" +
                                            commandOutput("rpm -qp --queryformat '%{BUILDTIME}' " +
                                                          shell_quote(fixture("beta-")))));
}

TEST_F(InSandbox, FullReadFillsTheListsFromTheFilesWhichAreNeverDownloaded) {
  TempDir dir;
  const std::string d = dir / "packages";
  makeTree(d);
  Repository repository;
  SourceDirectory source(&repository, d);
  repository.getBriefInfo();
  const std::vector<std::string> brief = rowsOf(repository, &source);

  LogTail tail;
  repository.getFullInfo();
  const std::string title = "Reading the information about the packages from the " + d + " directory...";
  EXPECT_THAT(tail.text(), HasSubstr(title + "\n"));
  EXPECT_EQ(currentStep(), std::make_pair(std::string("read_dir_pkginfo"), title));

  ASSERT_EQ(rowsOf(repository, &source), brief);
  for (const Package* package : repository.pkgList()) {
    RPMPackage fromFile("fixture", "0");
    fromFile.setFilename(package->getFilename());
    fromFile.readInfo();
    EXPECT_NE(dependenciesOf(fromFile), "");
    EXPECT_EQ(dependenciesOf(*package), dependenciesOf(fromFile)) << package->getFilename();
  }

  // The download stage passes over them: no download step, and the files
  // stay where they lie.
  cpkgs_t all(repository.pkgList().begin(), repository.pkgList().end());
  downloadPackages(all);
  {
    StatusShm shm;
    EXPECT_EQ(shm.record().step_count, 0u);
  }
  EXPECT_EQ(rowsOf(repository, &source), brief);
}

TEST_F(InSandbox, MissingDirectoryFailsAndEmptyDirectoryGivesNothing) {
  TempDir dir;
  {
    const std::string missing = dir / "missing";
    Repository repository;
    SourceDirectory source(&repository, missing);
    LogTail tail;
    const auto e = thrown_error([&] { repository.getBriefInfo(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getText(), "The directory " + missing + " was not found.\n");
    EXPECT_EQ(codes(*e), std::vector<int>({4, 1, 1, 2}));
    EXPECT_THAT(tail.text(), Not(HasSubstr("find ")));
    EXPECT_TRUE(repository.pkgList().empty());
    EXPECT_FALSE(source.isBriefRead());
  }
  {
    mkdirs(dir / "empty/sub");
    core_test::write_file(dir / "empty/sub/README", "no package here\n");
    Repository repository;
    SourceDirectory source(&repository, dir / "empty");
    repository.getBriefInfo();
    repository.getFullInfo();
    EXPECT_TRUE(source.isFullRead());
    EXPECT_TRUE(repository.pkgList().empty());
  }
}

TEST_F(InSandbox, FileRpmCannotReadFailsTheReadAndWithdrawsItsPackages) {
  struct Case {
    const char* name;
    const char* file;
    bool manifest;
  };
  // A text file, and one that holds the path of a good package: rpm would
  // read the latter as a manifest and answer for that package.
  for (const Case& c : {Case{"text", "bad.rpm", false}, Case{"manifest", "manifest.rpm", true}}) {
    for (const std::size_t batch : {SourceDirectory::kQueryBatch, std::size_t(1)}) {
      SCOPED_TRACE(std::string(c.name) + ", batch " + std::to_string(batch));
      TempDir dir;
      const std::string d = dir / "packages";
      mkdirs(d);
      copy(fixture("alpha-1.5-3.x86_64"), d + "/alpha.rpm");
      copy(fixture("beta-"), d + "/beta.rpm");
      copy(fixture("gamma-"), dir / "gamma-elsewhere.rpm");
      core_test::write_file(d + "/" + c.file, c.manifest ? dir / "gamma-elsewhere.rpm\n" : "not a package\n");
      copy(fixture("alpha-1.5-3.i686"), d + "/alpha-i686.rpm");

      Repository repository;
      SourceDirectory source(&repository, d, batch);
      LogTail tail;
      const auto e = thrown_error([&] { repository.getBriefInfo(); });
      ASSERT_TRUE(e);
      EXPECT_EQ(e->getText(), "Failed to read the " + d + "/" + c.file + " package file.\n");
      EXPECT_EQ(codes(*e), std::vector<int>({4, 1, 1, 2}));
      // The inner error: rpm answered nothing for the file.
      EXPECT_THAT(tail.text(), HasSubstr(Messages::getMessage("err_cache_unexpend")));
      EXPECT_TRUE(repository.pkgList().empty());

      // Without the file the next read lists each package once.
      ASSERT_EQ(::unlink((d + "/" + c.file).c_str()), 0);
      repository.getBriefInfo();
      EXPECT_EQ(rowsOf(repository, &source), expectedRows(d));
      EXPECT_EQ(repository.pkgList().size(), 3u);
    }
  }
}

TEST_F(InSandbox, HostileFileNamesAreQuotedAndRunNothing) {
  TempDir dir;
  const std::string work = dir / "work";
  mkdirs(work);
  ScopedChdir in_work(work);
  const std::string d = dir / "dir with blank";
  mkdirs(d);
  copy(fixture("alpha-1.5-3.x86_64"), d + "/a b.rpm");
  copy(fixture("beta-"), d + "/x;touch M.rpm");
  copy(fixture("gamma-"), d + "/$(touch M).rpm");
  {
    Repository repository;
    SourceDirectory source(&repository, d);
    LogTail tail;
    repository.getBriefInfo();
    repository.getFullInfo();
    EXPECT_EQ(rowsOf(repository, &source), expectedRows(d));
    EXPECT_EQ(repository.pkgList().size(), 3u);
    EXPECT_THAT(tail.text(), HasSubstr("find -H '" + d + "' -type f -name '*.rpm'"));
    for (const char* name : {"a b.rpm", "x;touch M.rpm", "$(touch M).rpm"}) {
      EXPECT_THAT(tail.text(), HasSubstr(" '" + d + "/" + name + "'"));
    }
  }
  // rpm drops the quote of this name itself and cannot open the file; the
  // read fails for that file alone.
  const std::string q = dir / "quote dir";
  mkdirs(q);
  copy(fixture("beta-"), q + "/q'uote.rpm");
  {
    Repository repository;
    SourceDirectory source(&repository, q);
    const auto e = thrown_error([&] { repository.getBriefInfo(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getText(), "Failed to read the " + q + "/q'uote.rpm package file.\n");
  }
  for (const std::string& place : {work, d, q, dir.path()}) {
    EXPECT_FALSE(core_test::lexists(place + "/M")) << place;
  }
}

TEST_F(InSandbox, DirectoryNamedThroughASymlinkIsListed) {
  TempDir dir;
  const std::string d = dir / "packages";
  makeTree(d);
  const std::string link = dir / "link";
  ASSERT_EQ(::symlink(d.c_str(), link.c_str()), 0);
  Repository repository;
  SourceDirectory source(&repository, link);
  repository.getBriefInfo();
  const std::vector<std::string> rows = rowsOf(repository, &source);
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows, expectedRows(link));
  for (const std::string& row : rows) EXPECT_EQ(row.rfind(link + "/", 0), 0u) << row;
}

TEST_F(InSandbox, BatchedQueriesGiveWhatOneQueryPerFileGives) {
  // rpm's own answer per file is the oracle (one query per file would take
  // minutes here); the small directories above compare the two procedures
  // directly, also for a file rpm cannot read.
  const std::vector<std::string> fixtures = source_sys_test::rpmFixtures();
  struct Case {
    const char* name;
    std::size_t files;
    std::size_t depth;  // directories of 200 characters above the files
    bool corrupt;       // file 347 is no package
    std::size_t maxCommands;
  };
  // 600 files make three full batches. 120 paths of about 1,250 characters
  // in one command would pass what the kernel takes for the command line of
  // /bin/sh: the batches are cut by length instead.
  for (const Case& c : {Case{"600 files", 600, 0, false, 3}, Case{"600 files, one corrupt", 600, 0, true, 600},
                        Case{"long paths", 120, 6, false, 4}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string d = dir / "packages";
    std::string parent = d;
    for (std::size_t level = 0; level < c.depth; ++level) parent += "/" + std::string(200, 'a' + level);
    mkdirs(parent);
    std::string corrupt;
    for (std::size_t i = 0; i < c.files; ++i) {
      const std::string& from = fixtures[i % fixtures.size()];
      const std::string path = parent + "/p" + std::to_string(i) + "-" + from.substr(from.rfind('/') + 1);
      if (c.corrupt && i == 347) {
        corrupt = path;
        core_test::write_file(path, std::string(4096, 'x'));
      } else {
        copy(from, path);
      }
    }

    Repository repository;
    SourceDirectory source(&repository, d);
    LogTail tail;
    const auto e = thrown_error([&] { repository.getBriefInfo(); });
    EXPECT_LE(rpmCommands(tail.text()), c.maxCommands);
    if (c.corrupt) {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->getText(), "Failed to read the " + corrupt + " package file.\n");
      EXPECT_THAT(tail.text(), HasSubstr(Messages::getMessage("err_cache_unexpend")));
      EXPECT_TRUE(repository.pkgList().empty());
    } else {
      EXPECT_FALSE(e) << e->getText();
      EXPECT_EQ(rowsOf(repository, &source), expectedRows(d));
    }
  }
}

TEST(SourceDirectoryAnswer, BatchIsTakenOnlyWhenItIsOneWellFormedBlockPerFile) {
  const std::string beta =
      "F:dummy_filename_in_SourceDirectory.rpm\nN:beta\nE:(none)\nV:0.9\nL:1\nA:noarch\nf:(none)\nB:1700000001\nX:\n";
  const std::string gamma =
      "F:dummy_filename_in_SourceDirectory.rpm\nN:gamma\nE:0\nV:2.0.1\nL:7.el8\nA:noarch\nf:(none)\nB:1700000002\nX:\n";
  {
    std::vector<std::unique_ptr<Package>> packages;
    ASSERT_TRUE(SourceDirectory::readQueryAnswer(beta + gamma, 2, packages));
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(packages[0]->getVersion().getFullVersion(), "0.9-1");
    EXPECT_FALSE(packages[0]->getVersion().hasEpoch());
    EXPECT_EQ(packages[0]->getInstallTime(), 0);
    EXPECT_EQ(packages[1]->getVersion().getFullVersion(), "0:2.0.1-7.el8");
    EXPECT_EQ(packages[1]->getBuildTime(), 1700000002u);
    EXPECT_EQ(packages[1]->getType(), 'n');
  }
  struct Case {
    const char* name;
    std::string answer;
    std::size_t count;
  };
  Messages::getLocale();  // the catalogue's first use logs the locale
  const std::string gammaBadTime = gamma.substr(0, gamma.find("B:")) + "B:17x\nX:\n";
  for (const Case& c : {
           Case{"fewer blocks than files", beta, 2},
           Case{"more blocks than files", beta + gamma, 1},
           Case{"no answer", "", 1},
           Case{"a line between blocks", beta + "warning: something\n" + gamma, 2},
           Case{"a block of another form", beta + "F:other.rpm\n" + gamma.substr(gamma.find("\n") + 1), 2},
           Case{"something after the end tag", beta.substr(0, beta.size() - 1) + "x\n", 1},
           Case{"no line end at the end", beta.substr(0, beta.size() - 1), 1},
           Case{"an empty version", gamma.substr(0, gamma.find("V:")) + "V:\n" + gamma.substr(gamma.find("L:")), 1},
           Case{"a build time that is no number", beta + gammaBadTime, 2},
       }) {
    std::vector<std::unique_ptr<Package>> packages;
    LogTail tail;
    EXPECT_FALSE(SourceDirectory::readQueryAnswer(c.answer, c.count, packages)) << c.name;
    EXPECT_TRUE(packages.empty()) << c.name;
    EXPECT_EQ(tail.text(), "") << c.name;
  }
}

}  // namespace
