// StdPackage: a shell-script package read from its file name.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/tests/test_support.h"
#include "packages/std_package.h"
#include "packages/tests/reader_test_support.h"

using core_test::codes;
using core_test::TempDir;
using core_test::thrown_error;

namespace {

// Renders a dependency through its stream operator, so a whole relation such as "webtool =
// 4.5.1-42" can be compared as one string.
std::string text(const Dependency& dependency) {
  std::ostringstream out;
  out << dependency;
  return out.str();
}

TEST(StdPackageReader, NameVersionAndArchComeFromTheFileName) {
  struct Case {
    const char* file;
    const char* name;
    const char* version;  // full text
    const char* arch;
  };
  const Case cases[] = {
      {"webtool_v4.5.1_build42_os_CentOS_5_i386.sh", "webtool", "4.5.1-42", "i386"},
      // The longest OS part leaves one "_"-free architecture.
      {"p_v1_build1_os_a_b_c.sh", "p", "1-1", "c"},
      // The OS part Debian_5.0_x86 swallows the "x86" of x86_64.
      {"x_v1_build2_os_Debian_5.0_x86_64.sh", "x", "1-2", "x86_64"},
      // "64" after an OS part that does not end in "_x86" stays "64".
      {"y_v3_build4_os_Linux_2_64.sh", "y", "3-4", "64"},
      // The name may hold "_"; the dot before "sh" matches any character.
      {"my_tool_v2.0_build7_os_FreeBSD_13_amd64_sh", "my_tool", "2.0-7", "amd64"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string file = dir / c.file;
    SCOPED_TRACE(file);
    // The echoed name gives each row its own content, and so its own MD5 to check further down.
    core_test::write_file(file, std::string("#!/bin/sh\necho ") + c.name + "\n");
    // The constructor values are placeholders: a field that readInfo did not overwrite would show
    // up as "unread" or "9.9" in the checks below.
    auto package = std::make_unique<StdPackage>("unread", "9.9");
    package->setFilename(file);

    // Created before readInfo, so that the line it logs falls into the captured text.
    core_test::LogTail log;
    package->readInfo();
    EXPECT_THAT(log.text(), ::testing::HasSubstr("readInfo " + file + "\n"));

    EXPECT_STREQ(package->getName(), c.name);
    EXPECT_EQ(package->getVersion().getFullVersion(), c.version);
    EXPECT_STREQ(package->getArch(), c.arch);
    // The package provides just itself at its full version. Index 0 is the last entry, and asking
    // for the next one gives null instead of failing.
    ASSERT_NE(package->getProvide(0), nullptr);
    EXPECT_EQ(text(*package->getProvide(0)), std::string(c.name) + " = " + c.version);
    EXPECT_EQ(package->getProvide(1), nullptr);
    EXPECT_EQ(package->getRequire(0), nullptr);

    // Time, size and MD5 belong to the file on disk and not to its name, so the expected values
    // are taken from the written file.
    const reader_test::FileFacts facts = reader_test::factsOf(file);
    EXPECT_EQ(package->getInstallTime(), facts.mtime);
    EXPECT_EQ(package->getSize(), facts.size);
    EXPECT_EQ(md5ToHex(package->getMd5()), reader_test::md5sumOf(file));
  }
}

TEST(StdPackageReader, TheBuildNumberIsTheRelease) {
  TempDir dir;
  const std::string file = dir / "webtool_v4.5.1_build42_os_CentOS_5_i386.sh";
  core_test::write_file(file, "#!/bin/sh\n");
  // The factory gets the path as its only real information. The checks hold only if the object it
  // returns parses the file name, since the script is a bare "#!" line.
  std::unique_ptr<Package> package(Package::createPackageObject("unread", "9.9", file));
  package->readInfo();
  EXPECT_EQ(package->getVersion().getVersionPart(), "4.5.1");
  EXPECT_EQ(package->getVersion().getRelease(), "42");
  EXPECT_FALSE(package->getVersion().hasEpoch());
}

TEST(StdPackageReader, FileNamesOutsideTheRuleFail) {
  // The first name is one that the table above accepts once a directory stands in front of it, so
  // the rule covers the path and not just the base name.
  for (const char* file : {
           "p_v1_build1_os_a_b_c.sh",          // no directory
           "/d/p_v1_build1_os_a_b.sh",         // one OS part only
           "/d/p_v1_os_a_b_c.sh",              // no build number
           "/d/p_1_build1_os_a_b_c.sh",        // no "_v"
       }) {
    SCOPED_TRACE(file);
    StdPackage package("unread", "9.9");
    package.setFilename(file);
    const auto e = thrown_error([&] { package.readInfo(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), (std::vector<int>{1, 1, 1, 3}));
    EXPECT_EQ(e->getMessages().back(), core_test::catalogue("err_std_fn_not_match_re", file));
    // A failed read leaves the version from the constructor in place.
    EXPECT_EQ(package.getVersion().getFullVersion(), "9.9");
  }
}

}  // namespace
