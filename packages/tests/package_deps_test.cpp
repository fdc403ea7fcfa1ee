// The package's dependency lists: adding from text, the self-provide, the
// kernel test, requirements resolved to other packages, and the file
// information of a real package file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/dependency.h"
#include "packages/intern.h"
#include "packages/package.h"

namespace {

using core_test::codes;
using core_test::thrown_error;

// Null gives an empty string, so a missing dependency shows as a failed comparison and not as a
// crash.
std::string printed(const Dependency* dependency) {
  std::ostringstream out;
  if (dependency != nullptr) out << *dependency;
  return out.str();
}

// The getter is passed in, so one helper serves the four lists. It stops at the first null, the
// index just past the end, and checks the owner of each entry on the way.
std::vector<std::string> list(const Package& package, Dependency* (Package::*get)(std::size_t) const) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; Dependency* dependency = (package.*get)(i); ++i) {
    EXPECT_EQ(dependency->getOwner(), &package) << printed(dependency);
    texts.push_back(printed(dependency));
  }
  return texts;
}

// A requirement added from a slice of a longer text is the one the slice's
// copy gives through the parser: the plain names take a shorter path, the
// rest (paths, relations, "rpmlib(", a zero byte, nothing) the usual one.
TEST(PackageDependencies, SliceRequirementsEqualThoseOfTheCopiedText) {
  struct Row {
    const char* text;
    std::size_t length;
  };
  // The length cuts each text: 4 bytes of "perl-5.8_1" are "perl", and 11 of "perl >= 5.8|tail"
  // are "perl >= 5.8". Six bytes of "rpmlib(" stop before the parenthesis, so code that looked
  // past the slice would take it for the dropped form. The text with the zero byte is 8 bytes
  // long, but its copy ends at "nul" once it is passed as a C string.
  const Row rows[] = {{"perl-5.8_1", 4},        {"p5-Foo-Bar-1.0", 10},    {"x", 1},
                      {"/bin/sh-1", 7},         {"perl >= 5.8|tail", 11},  {" lead-1", 5},
                      {"rpmlib(Feature)-1", 15}, {"rpmlib(", 6},            {"nul\0tail", 8},
                      {"", 0},                  {"a b-1", 3},              {"=> 2", 4}};
  Package sliced("deps-slices", "1.0");
  Package copied("deps-copies", "1.0");
  for (const Row& row : rows) {
    sliced.addRequire(row.text, row.length);
    copied.addRequire(std::string(row.text, row.length).c_str());
  }
  const std::vector<std::string> texts = list(copied, &Package::getRequire);
  // The lists must have the same length before the loop below reads both with one index, so this
  // check ends the test on failure.
  ASSERT_EQ(list(sliced, &Package::getRequire), texts);
  EXPECT_EQ(texts.front(), "perl") << "only the slice's bytes are read";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Binding references first lets typeid report the dynamic type, which shows whether the
    // shorter path built the same class as the parser.
    const Dependency& mine = *sliced.getRequire(i);
    const Dependency& theirs = *copied.getRequire(i);
    EXPECT_EQ(typeid(mine), typeid(theirs)) << texts[i];
    EXPECT_TRUE(mine.identical(theirs)) << texts[i];
  }
}

TEST(PackageDependencies, TextsAreFilteredAndGiveTheirKind) {
  Package package("deps-a", "1.0-1");
  package.addRequire("");
  package.addRequire(static_cast<const char*>(nullptr));
  package.addRequire("rpmlib(PayloadFilesHavePrefix) <= 4.0-1");
  package.addRequire("perl >= 5.8");
  package.addRequire("/bin/sh");
  package.addRequire(" rpmlib(x)");
  package.addProvide("");
  package.addProvide("deps-virtual = 2");
  package.addProvide("rpmlib(Provided)");  // only requirements drop these
  package.addConflict("");
  package.addConflict("other < 1");
  package.addObsolete("");
  package.addObsolete("old-a");

  // Three of the six requirements stay: the empty text, the null pointer and the one that starts
  // with "rpmlib(" are dropped. " rpmlib(x)" is kept because the prefix is looked for at the very
  // first character.
  EXPECT_EQ(list(package, &Package::getRequire), (std::vector<std::string>{"perl >= 5.8", "/bin/sh", " rpmlib(x)"}));
  EXPECT_EQ(list(package, &Package::getProvide), (std::vector<std::string>{"deps-virtual = 2", "rpmlib(Provided)"}));
  EXPECT_EQ(list(package, &Package::getConflict), (std::vector<std::string>{"other < 1"}));
  EXPECT_EQ(list(package, &Package::getObsolete), (std::vector<std::string>{"old-a"}));
  EXPECT_EQ(package.getRequire(3), nullptr) << "the index equal to the length gives null";

  EXPECT_NE(dynamic_cast<DependencyLogical*>(package.getRequire(0)), nullptr);
  auto* shell = dynamic_cast<DependencyFile*>(package.getRequire(1));
  // The shell pointer is dereferenced below, so a failed cast has to end the test here.
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->getMode(), 0);
  EXPECT_EQ(shell->getMd5OrLink(), "");
  EXPECT_NE(dynamic_cast<DependencyLogical*>(package.getRequire(2)), nullptr) << "a leading blank is no path";

  struct Row {
    const char* text;
    bool file;
  };
  // The first character decides: "/usr/bin/perl" is a file, while a leading blank or a relative
  // path makes the dependency logical.
  const Row rows[] = {{"/usr/bin/perl", true}, {"perl >= 5.8", false}, {" /usr/bin/perl", false}, {"usr/bin", false}};
  for (const Row& row : rows) {
    // The result belongs to the caller although its owner field names the package, so it is freed
    // at the end of each round.
    std::unique_ptr<Dependency> dependency(package.createDependency(row.text));
    EXPECT_EQ(dynamic_cast<DependencyFile*>(dependency.get()) != nullptr, row.file) << row.text;
    EXPECT_EQ(dependency->getOwner(), &package);
    EXPECT_EQ(package.getRequire(3), nullptr) << "createDependency adds to no list";
  }
}

TEST(PackageDependencies, RemoveRequireShiftsTheRestAndKeepsTheObject) {
  Package package("deps-remove", "1");
  for (const char* text : {"a", "b", "c"}) package.addRequire(text);
  // The pointer is fetched before the removal, because afterwards no index of the list leads to
  // the object.
  const Dependency* removed = package.getRequire(1);
  package.removeRequire(1);
  // The package still owns it (and frees it with itself).
  EXPECT_EQ(printed(removed), "b") << "the requirement is not deleted";
  EXPECT_EQ(removed->getOwner(), &package);
  EXPECT_EQ(list(package, &Package::getRequire), (std::vector<std::string>{"a", "c"}));
  package.removeRequire(2);
  package.removeRequire(99);
  // The list now has two entries, so index 2 is the first one outside. It and 99 are both ignored.
  EXPECT_EQ(list(package, &Package::getRequire), (std::vector<std::string>{"a", "c"}));
}

TEST(PackageDependencies, ReadyProvideIsTakenOver) {
  Package package("deps-ready", "1");
  auto* file = new DependencyFile("/usr/bin/ready", 0100755, std::string(32, 'e'), &package);
  package.addProvide(file);
  // The addresses are equal, so the list holds the very object passed in and not a copy. The test
  // must therefore not delete it.
  EXPECT_EQ(package.getProvide(0), file);
  EXPECT_EQ(package.getProvide(1), nullptr);
}

TEST(PackageDependencies, SelfProvideIsCreatedOnceAndOnlyIsSatisfiedByConsultsIt) {
  Package package("deps-self", "2:1.0-3");
  // The provide is made from the package's name and full version, and the second call returns the
  // same object.
  const Dependency* self = package.getSelfProvide();
  EXPECT_EQ(printed(self), "deps-self = 2:1.0-3");
  EXPECT_EQ(package.getSelfProvide(), self);
  EXPECT_EQ(self->getOwner(), &package);
  EXPECT_EQ(package.getProvide(0), nullptr) << "the self-provide is no list entry";

  DependencyLogical wanted("deps-self >= 2:1.0", nullptr);
  // provides() looks through the list alone, which is still empty, so it says no. isSatisfiedBy()
  // also compares with the self-provide, and 2:1.0-3 meets ">= 2:1.0".
  EXPECT_FALSE(package.provides(wanted));
  EXPECT_TRUE(wanted.isSatisfiedBy(package));
  // The limit is the package's own full version, and "greater than" excludes equality.
  DependencyLogical tooNew("deps-self > 2:1.0-3", nullptr);
  EXPECT_FALSE(tooNew.isSatisfiedBy(package));

  package.addProvide("deps-cap = 4");
  // This capability is in the list as version 4, so both ways of asking find it.
  DependencyLogical cap("deps-cap >= 3", nullptr);
  EXPECT_TRUE(package.provides(cap));
  EXPECT_TRUE(cap.isSatisfiedBy(package));
}

TEST(PackageDependencies, KernelIsRecognisedByNameOrProvide) {
  struct Row {
    const char* name;
    const char* version;
    const char* provide;  // null: none
    bool kernel;
  };
  // The name has to match in full: "kernel-devel" does not count for its beginning, nor does a
  // provide "kernel-devel-x". "kernel-smp" counts through its provide "kernel = 2.6.18".
  const Row rows[] = {
      {"kernel", "2.6.18-8.el5", nullptr, true},
      {"kernel", "1", nullptr, true},
      {"kernel-smp", "2.6.18", "kernel = 2.6.18", true},
      {"kernel-devel", "2.6.18", nullptr, false},
      {"kernel-devel", "2.6.18", "kernel-devel-x", false},
  };
  for (const Row& row : rows) {
    Package package(row.name, row.version);
    if (row.provide) package.addProvide(row.provide);
    EXPECT_EQ(package.isKernel(), row.kernel) << row.name;
  }
}

TEST(PackageDependencies, RequiresPackageLooksAtTheResolvedProvides) {
  Package requirer("deps-requirer", "1");
  Package provider("deps-provider", "1");
  Package bystander("deps-bystander", "1");
  requirer.addRequire("deps-cap");
  provider.addProvide("deps-cap = 1");
  // Matching texts are not enough. The answer depends on the links stored in the requirement,
  // which addResolved() sets and clearResolved() drops again.
  EXPECT_FALSE(requirer.requiresPackage(provider)) << "nothing resolved yet";
  requirer.getRequire(0)->addResolved(provider.getProvide(0));
  EXPECT_TRUE(requirer.requiresPackage(provider));
  EXPECT_FALSE(requirer.requiresPackage(bystander));
  // The relation has one direction: the provider has no requirement of its own.
  EXPECT_FALSE(provider.requiresPackage(requirer));
  requirer.getRequire(0)->clearResolved();
  EXPECT_FALSE(requirer.requiresPackage(provider));
}

class PackageFileInfo : public testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so each test works in its own directory.
  core_test::TempDir dir_;
};

TEST_F(PackageFileInfo, RealFileGivesTimeChecksumAndSize) {
  const std::string path = dir_ / "a-1.0-1.noarch.rpm";
  core_test::write_file(path, "hello\n");
  // The first entry is the access time, which UTIME_OMIT leaves alone. The second is the
  // modification time, the one that readFileInfo() takes as the install time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {3000000000, 0}};  // after 2038
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  Package package("a", "1.0-1");
  package.setFilename(path);
  package.readFileInfo();
  EXPECT_EQ(package.getInstallTime(), 3000000000LL);
  EXPECT_EQ(md5ToHex(package.getMd5()), "b1946ac92492d2347c6235b4d2611184");
  // Five letters and the newline make 6 bytes.
  EXPECT_EQ(package.getSize(), 6);
}

TEST_F(PackageFileInfo, EmptyFileIsReportedButNoFailure) {
  const std::string path = dir_ / "empty.rpm";
  core_test::write_file(path, "");
  Package package("empty", "1");
  package.setFilename(path);
  core_test::LogTail tail;
  package.readFileInfo();
  EXPECT_EQ(package.getSize(), 0);
  // An empty input has an MD5 digest too, so the checksum is set and is not zero even though the
  // size is reported as an error.
  EXPECT_EQ(md5ToHex(package.getMd5()), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_NE(tail.text().find("ERROR: Can't get size for " + path + "\n"), std::string::npos) << tail.text();
}

TEST_F(PackageFileInfo, UnreadableAndMissingFilesFail) {
  // A directory exists but cannot be read: the checksum fails after the
  // time was taken.
  const std::string directory = dir_ / "dir.rpm";
  ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
  Package package("dir", "1");
  package.setFilename(directory);
  const auto e = thrown_error([&] { package.readFileInfo(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
  EXPECT_EQ(e->getText(), "Unable to get MD5 checksum of " + directory + " file.\n");
  EXPECT_NE(package.getInstallTime(), 0) << "the time keeps its new value";
  // The failed call leaves a half-filled package: the time is new, but the checksum is still the
  // zero it started with.
  EXPECT_TRUE(package.getMd5().isZero());

  Package missing("missing", "1");
  missing.setFilename(dir_ / "missing.rpm");
  EXPECT_ANY_THROW(missing.readFileInfo());
}

}  // namespace
