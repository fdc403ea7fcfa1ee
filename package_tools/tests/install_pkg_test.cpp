// The FreeBSD ports INDEX loader over small inline INDEX files: which lines
// become packages and of which type, which are skipped with which warning,
// and which package of a name gets the self-provide and the requirements.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "package_tools/freebsd_ports/install_pkg.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "messages/messages.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

using ::testing::HasSubstr;
using core_test::thrown_error;

// One INDEX line with the 13 fields of the format; `rundeps` is field 12.
std::string line(const std::string& nameVersion, const std::string& directory,
                 const std::string& rundeps = "") {
  // The default run-depend field is empty, so a case that passes two arguments still has all 13
  // fields. The newline at the end lets cases join several lines with +. A '|' inside an argument
  // would shift the fields after it.
  return nameVersion + "|" + directory + "|/usr/local|A comment|" + directory +
         "/pkg-descr|ports@example.org|lang|b-deps|" + "r-deps|http://www.example.org/|e-deps|" +
         rundeps + "|f-deps\n";
}

// Each package of the repository, in list order, as
// "name-version type [provides] <requires>", one per line.
std::string summary(const Repository& repository) {
  // Cases compare this whole text at once, so package order, type, provides and requirements are
  // all checked together, and an empty repository gives an empty string.
  std::ostringstream out;
  for (const Package* package : repository.pkgList()) {
    out << package->getName() << "-" << package->getVersion().getFullVersion() << " "
        << package->getType() << " [";
    // The loop counts up until getProvide returns null, which marks the end of the list; the
    // requirements below are walked the same way.
    for (std::size_t i = 0; const Dependency* provide = package->getProvide(i); ++i) {
      out << (i == 0 ? "" : ", ");
      // A provide prints with its relation and version, as in "db = 4.2", while a requirement
      // below prints its name alone.
      provide->print(out);
    }
    out << "] <";
    for (std::size_t i = 0; const Dependency* require = package->getRequire(i); ++i) {
      out << (i == 0 ? "" : " ") << require->name();
    }
    out << ">\n";
  }
  return out.str();
}

// One row of the table. Rows are filled by position, so the order of the fields matters, and
// portsdir stands last because its default lets most rows leave it out.
struct IndexCase {
  // Becomes part of the gtest test name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string index;
  // An installed package (type 's', no provides) in the repository first.
  std::string installed;
  std::string installedVersion;
  std::string expected;                // summary() afterwards
  // A warning that is logged but not listed here does not fail the case.
  std::vector<std::string> warnings;   // each must be in the log
  std::string portsdir = "/usr/ports";
};

// Serves both the table and the two TEST_F cases below, which have no parameter and so must not
// call GetParam.
class PortsIndex : public ::testing::TestWithParam<IndexCase> {
 protected:
  void SetUp() override {
    Messages::createIfNeeded();
    // A cancel request is state outside the repository and would make a later load throw, so it is
    // cleared before each test and again after it.
    Progress::resetCancel();
  }
  void TearDown() override { Progress::resetCancel(); }
};

TEST_P(PortsIndex, Loads) {
  const IndexCase& c = GetParam();
  Repository repository;
  // An empty name means the load starts from an empty repository.
  if (!c.installed.empty()) {
    // The repository takes over the package, and the type is set through the pointer it hands
    // back.
    repository
        .adoptPackage(std::unique_ptr<Package>(new Package(c.installed, c.installedVersion)), nullptr)
        ->setType('s');
  }
  core_test::LogTail log;
  std::istringstream index(c.index);
  loadPortsIndex(index, c.portsdir, repository);
  // Compared after the load, so a package that was there before has to appear too, with its type
  // 's' unchanged.
  EXPECT_EQ(summary(repository), c.expected);
  // The added newline makes the warning end its log line, so text after "skip" would fail the
  // case.
  for (const std::string& warning : c.warnings) EXPECT_THAT(log.text(), HasSubstr(warning + "\n"));
}

// Names and versions part at the last dash: "p5-DBD-mysql-4.0_1" gives p5-DBD-mysql and 4.0_1. In
// the two-line db case, db-4.2 and db-4.1 both become packages, but only the newest, db-4.2, gets
// the provide, and its requirements are b and c from the later line, not a from its own. The name
// with a zero byte is built with its length, 8, because a plain literal would end at that byte.
// The lambda at the end turns each row's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Table, PortsIndex,
    ::testing::Values(
        IndexCase{"ShortLineSkipped",
                  "perl-5.8.9_3|/usr/ports/lang/perl5.8|a|b|c|d|e|f|g|h|i|j\n" +
                      line("ruby-1.8.7", "/usr/ports/lang/ruby18"),
                  "", "",
                  "ruby-1.8.7 u [ruby = 1.8.7] <>\n",
                  {"Warning: line 1 contains 12 fields, less than 13, skip it"}},
        IndexCase{"MoreFieldsThanThirteenRead",
                  "ruby-1.8.7|/usr/ports/lang/ruby18|a|b|c|d|e|f|g|h|i|perl-5.8|k|l|m\n",
                  "", "",
                  "ruby-1.8.7 u [ruby = 1.8.7] <perl>\n",
                  {}},
        IndexCase{"PortOutsideThePortsDirectorySkipped",
                  line("x-1.0", "/usr/local/ports/lang/x") +
                      line("old-1.0", "/usr/ports-old/x/y") + line("top-1.0", "/usr/ports"),
                  "", "", "",
                  {"Warning: ports dir of x-1.0 not in /usr/ports, skip",
                   "Warning: ports dir of old-1.0 not in /usr/ports, skip",
                   "Warning: ports dir of top-1.0 not in /usr/ports, skip"}},
        IndexCase{"TrailingSlashOfThePortsDirectoryIgnored",
                  line("x-1.0", "/srv/ports/lang/x"),
                  "", "",
                  "x-1.0 u [x = 1.0] <>\n",
                  {},
                  "/srv/ports//"},
        IndexCase{"BrokenNameVersionSkipped",
                  line("-1.0", "/usr/ports/a/b") + line("nodash", "/usr/ports/a/c") +
                      line("empty-", "/usr/ports/a/d"),
                  "", "", "",
                  {"Warning: line 1: name-ver field broken: -1.0, skip",
                   "Warning: line 2: name-ver field broken: nodash, skip",
                   "Warning: line 3: name-ver field broken: empty-, skip"}},
        IndexCase{"NameVersionWithABlankOrControlByteSkipped",
                  line("a b-1.0", "/usr/ports/a/b") + line(std::string("nu\0l-1.0", 8), "/usr/ports/a/c") +
                      line("ok-1.0", "/usr/ports/a/d"),
                  "", "",
                  "ok-1.0 u [ok = 1.0] <>\n",
                  {"Warning: line 1: name-ver field broken: a b-1.0, skip"}},
        IndexCase{"ProductPortsAreBuildPackagesOthersUpdates",
                  line("trv-base-9.5.4", "/usr/ports/lumrod/trv-base") +
                      line("lumrodx-1.0", "/usr/ports/lumrodx/y") +
                      line("p5-DBD-mysql-4.0_1", "/usr/ports/databases/p5-DBD-mysql"),
                  "", "",
                  "trv-base-9.5.4 b [trv-base = 9.5.4] <>\n"
                  "lumrodx-1.0 u [lumrodx = 1.0] <>\n"
                  "p5-DBD-mysql-4.0_1 u [p5-DBD-mysql = 4.0_1] <>\n",
                  {}},
        IndexCase{"TwoLinesOfOneNewNameNewestGetsTheLaterLine",
                  line("db-4.2", "/usr/ports/databases/db42", "a-1.0") +
                      line("db-4.1", "/usr/ports/databases/db41", "b-1.0 c-2"),
                  "", "",
                  "db-4.2 u [db = 4.2] <b c>\n"
                  "db-4.1 u [] <>\n",
                  {}},
        IndexCase{"KnownNameGetsProvideAndRequirementsNoNewPackage",
                  line("perl-5.8.9_3", "/usr/ports/lang/perl5.8", "gdbm-1.8.3_3"),
                  "perl", "5.8.9_3",
                  "perl-5.8.9_3 s [perl = 5.8.9_3] <gdbm>\n",
                  {}},
        IndexCase{"UnquotedEntriesSplitAtEveryBlank",
                  line("portupgrade-2.4.6,2", "/usr/ports/ports-mgmt/portupgrade",
                       " ruby-1.8.7.248_1,1\t\truby18-bdb-0.6.5_1  db\x01x-4.1 -2 \v"),
                  "", "",
                  "portupgrade-2.4.6,2 u [portupgrade = 2.4.6,2] <ruby ruby18-bdb>\n",
                  {"Warning: name-ver field in run-depend of portupgrade broken: db\x01x-4.1, skip",
                   "Warning: name-ver field in run-depend of portupgrade broken: -2, skip"}},
        IndexCase{"RunDependenciesDropVersionsBrokenEntriesSkipped",
                  line("ruby-bdb-0.6.5_1", "/usr/ports/databases/ruby-bdb",
                       "perl-5.8.9_3 nodash -1.0 'db41-4.1.25_4' \"a >= 1-2\""),
                  "", "",
                  "ruby-bdb-0.6.5_1 u [ruby-bdb = 0.6.5_1] <perl db41>\n",
                  {"Warning: name-ver field in run-depend of ruby-bdb broken: nodash, skip",
                   "Warning: name-ver field in run-depend of ruby-bdb broken: -1.0, skip",
                   "Warning: name-ver field in run-depend of ruby-bdb broken: a >= 1-2, skip"}}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST_F(PortsIndex, CancelBeforeALineLeavesTheRepositoryUnchanged) {
  Repository repository;
  std::istringstream index(line("x-1.0", "/usr/ports/a/x") + line("y-1.0", "/usr/ports/a/y"));
  // Requested before the load starts, so neither of the two well-formed lines may leave a package
  // behind. The 2 given here comes back as the class of the error.
  Progress::requestCancel(2);
  const auto failure = thrown_error([&] { loadPortsIndex(index, "/usr/ports", repository); });
  ASSERT_TRUE(failure.has_value());
  // The text comes from the message catalogue, so rewording the message does not break the test.
  EXPECT_EQ(failure->getText(), Messages::getMessage("user_canceled") + "\n");
  EXPECT_EQ(failure->getClass(), 2);
  EXPECT_TRUE(repository.pkgList().empty());
}

TEST_F(PortsIndex, EmptyPortsDirectoryIsAnInternalError) {
  Repository repository;
  // The line itself is well formed, so the error can only come from the empty ports directory.
  std::istringstream index(line("x-1.0", "/a/x"));
  const auto failure = thrown_error([&] { loadPortsIndex(index, "", repository); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_THAT(failure->getText(), HasSubstr("InstallPkg"));
  // The number is matched as text within the message, so changing it in the loader means changing
  // it here as well.
  EXPECT_THAT(failure->getText(), HasSubstr("342"));
  EXPECT_TRUE(repository.pkgList().empty());
}

}  // namespace
