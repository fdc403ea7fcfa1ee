// DebPackage::readInfo on .deb files that dpkg-deb builds at test time.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/shell_quote.h"
#include "core/tests/test_support.h"
#include "packages/deb_package.h"
#include "packages/tests/reader_test_support.h"

using core_test::codes;
using core_test::TempDir;
using core_test::thrown_error;

namespace {

// Builds `out` from a package tree whose DEBIAN/control is `control`.
// `nocheck` lets dpkg-deb accept a control without the mandatory fields.
void buildDeb(const TempDir& dir, const std::string& control, const std::string& out, bool nocheck = false) {
  const std::string root = dir / "root";
  // One test may build several packages in the same directory; a tree left by the previous call
  // would make mkdir fail.
  ASSERT_EQ(std::system(("rm -rf " + shell_quote(root)).c_str()), 0);
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/DEBIAN").c_str(), 0755), 0);
  // The umask can narrow the mode given to mkdir, and dpkg-deb refuses a control directory with
  // fewer permissions than 0755.
  ASSERT_EQ(::chmod((root + "/DEBIAN").c_str(), 0755), 0);
  core_test::write_file(root + "/DEBIAN/control", control);
  const std::string command = std::string("dpkg-deb ") + (nocheck ? "--nocheck " : "") + "--build " +
                              shell_quote(root) + " " + shell_quote(out) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Completes each test's control text, which must therefore end in a newline. The line that starts
// with a blank continues the Description field.
const char* const kTail = "Maintainer: Test <test@example.org>\nDescription: reader fixture\n more text\n";

// Runs a scope in another working directory.
class WorkingDirectory {
 public:
  // get_current_dir_name allocates the text with malloc, so this object owns it and the destructor
  // releases it with free.
  explicit WorkingDirectory(const std::string& path) : saved_(get_current_dir_name()) {
    // A constructor cannot use the ASSERT macros, because they return a value from the function on
    // failure.
    EXPECT_EQ(::chdir(path.c_str()), 0);
  }
  ~WorkingDirectory() {
    // A destructor cannot pass a failure on, and later tests would run in the wrong directory, so
    // the process ends here.
    if (::chdir(saved_) != 0) std::abort();
    std::free(saved_);
  }
  // A copy would free saved_ a second time.
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  char* saved_;
};

TEST(DebPackageReader, ControlFieldsAndFileInformation) {
  struct Case {
    std::string control;
    const char* name;
    const char* version;  // full text
    std::uint32_t epoch;
    const char* arch;
  };
  // The first version carries the epoch "1:", which must appear both in the full text and as the
  // number 1; the second has none and must give 0.
  const Case cases[] = {
      {"Package: hello-tool\nVersion: 1:2.0.1-3+deb11u1\nArchitecture: amd64\n", "hello-tool", "1:2.0.1-3+deb11u1",
       1, "amd64"},
      {"Package: data-files\nVersion: 0.9~rc1\nArchitecture: all\n", "data-files", "0.9~rc1", 0, "all"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string file = dir / (std::string(c.name) + ".deb");
    SCOPED_TRACE(file);
    buildDeb(dir, c.control + kTail, file);
    std::unique_ptr<Package> package(Package::createPackageObject("unread", "0.1", file));
    package->readInfo();

    EXPECT_STREQ(package->getName(), c.name);
    // The text checks alone would pass with a plain Version too, but that one orders by the RPM
    // rules, so the dynamic type is checked as well.
    ASSERT_NE(dynamic_cast<const DebVersion*>(&package->getVersion()), nullptr);
    EXPECT_EQ(package->getVersion().getFullVersion(), c.version);
    EXPECT_EQ(package->getVersion().getEpoch(), c.epoch);
    EXPECT_STREQ(package->getArch(), c.arch);
    EXPECT_EQ(package->getRequire(0), nullptr);
    // Unlike StdPackage, the reader adds no provide that names the package itself.
    EXPECT_EQ(package->getProvide(0), nullptr);

    const reader_test::FileFacts facts = reader_test::factsOf(file);
    EXPECT_EQ(package->getInstallTime(), facts.mtime);
    EXPECT_EQ(package->getSize(), facts.size);
    // The expected digest comes from a separate helper, not from the package's own getters.
    EXPECT_EQ(md5ToHex(package->getMd5()), reader_test::md5sumOf(file));
  }
}

TEST(DebPackageReader, WithoutAVersionFieldTheVersionIsKept) {
  TempDir dir;
  const std::string file = dir / "noversion.deb";
  // The control has no Version field, so dpkg-deb builds it only with --nocheck.
  buildDeb(dir, std::string("Package: noversion\nArchitecture: all\n") + kTail, file, true);

  std::unique_ptr<Package> package(Package::createPackageObject("unread", "7.7-2", file));
  package->readInfo();
  EXPECT_STREQ(package->getName(), "noversion");
  // The version given at creation survives, while the name is replaced by the one in the file.
  EXPECT_EQ(package->getVersion().getFullVersion(), "7.7-2");
  EXPECT_NE(dynamic_cast<const DebVersion*>(&package->getVersion()), nullptr);

  // A package that has no version at all cannot take one from this file.
  DebPackage bare("unread", static_cast<DebVersion*>(nullptr));
  bare.setFilename(file);
  const auto e = thrown_error([&] { bare.readInfo(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
  // The messages run from the cause to its context: the internal error is first, and "err_pkgread"
  // with the file name is last.
  ASSERT_EQ(e->getMessages().size(), 2u);
  EXPECT_THAT(e->getMessages().front(), ::testing::HasSubstr("An internal error occured"));
  EXPECT_EQ(e->getMessages().back(), core_test::catalogue("err_pkgread", file));
  // The name is already taken from the file when the missing version raises the error, so a failed
  // read can leave the package partly changed.
  EXPECT_STREQ(bare.getName(), "noversion");
}

// dpkg fails: its failure, completed with class 4, under "err_pkgread".
TEST(DebPackageReader, FilesDpkgCannotReadFail) {
  TempDir dir;
  const std::string text = dir / "junk.deb";
  core_test::write_file(text, "this is not a Debian package\n");
  // Covers both a file that exists but is no archive and a path that does not exist.
  for (const std::string& file : {text, dir / "missing.deb"}) {
    SCOPED_TRACE(file);
    std::unique_ptr<Package> package(Package::createPackageObject("unread", "0.1", file));
    const auto e = thrown_error([&] { package->readInfo(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getClass(), 4);
    EXPECT_EQ(e->getMessages().back(), core_test::catalogue("err_pkgread", file));
    EXPECT_THAT(e->getText(), ::testing::HasSubstr("Error in execution of dpkg"));
    // Here the failure comes before any field is set, so the name and version from creation
    // remain.
    EXPECT_STREQ(package->getName(), "unread");
    EXPECT_EQ(package->getVersion().getFullVersion(), "0.1");
  }
}

// The file name reaches the shell as one quoted word: a blank, ';' and a
// command substitution in it change nothing.
TEST(DebPackageReader, HostileFileNameIsOneWord) {
  TempDir dir;
  // Declared after dir, so it is destroyed first and the process has left the directory before
  // TempDir ends. A touch run by the shell would create its relative file here, where the last
  // checks look.
  WorkingDirectory cwd(dir.path());
  const std::string file = dir / "my pkg;$(touch marker) `touch marker2`.deb";
  buildDeb(dir, std::string("Package: hostile\nVersion: 3.0-1\nArchitecture: all\n") + kTail, file);

  std::unique_ptr<Package> package(Package::createPackageObject("unread", "0.1", file));
  package->readInfo();
  EXPECT_STREQ(package->getName(), "hostile");
  EXPECT_EQ(package->getVersion().getFullVersion(), "3.0-1");
  EXPECT_EQ(package->getSize(), reader_test::factsOf(file).size);
  // One marker belongs to the $( ) form and the other to backticks. The checks cover the build
  // command as well, since buildDeb passes the same name through the shell.
  EXPECT_FALSE(core_test::lexists(dir / "marker"));
  EXPECT_FALSE(core_test::lexists(dir / "marker2"));
}

}  // namespace
