// OS detection over small fixture roots (core/tests/fixtures/os/<case>/...)
// with a stand-in uname; the machine's own files are never read here.

#include "core/opsys.h"

#include <unistd.h>

#include <sstream>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "core/tests/test_support.h"
#include "log/log.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;
using core_test::write_file;

const std::string kFixtures = OS_FIXTURES_DIR;

Opsys::UnameSource fake_uname(const std::string& machine, int* calls = nullptr) {
  return [machine, calls]() {
    if (calls != nullptr) ++*calls;
    return Opsys::KernelNames{"Linux", machine};
  };
}

std::string detect(const std::string& root, const std::string& machine = "x86_64") {
  return Opsys(std::make_shared<const Opsys::opsys_detect>(root, fake_uname(machine))).toString();
}

// The OS overrides and the detected description are process-wide: every test
// starts and ends with the state of a fresh process.
class OpsysTest : public ::testing::Test {
 protected:
  void SetUp() override { Opsys::resetProcessState(); }
  void TearDown() override { Opsys::resetProcessState(); }
};

TEST_F(OpsysTest, FixtureRootsGiveTheirPrintedForms) {
  struct Case {
    const char* root;
    const char* machine;
    const char* printed;
  };
  const Case cases[] = {
      // A complete lsb-release wins; its debian_version ("squeeze/sid") would
      // turn the vendor into Debian if it were read.
      {"ubuntu", "x86_64", "'Ubuntu' 'Linux' '10.04' 'x86_64'"},
      // Only DISTRIB_ID: the release file replaces the vendor.
      {"lsb_id_debian", "x86_64", "'Debian' 'Linux' '5.0.8' 'x86_64'"},
      // Values as they stand, later lines replace earlier ones, a key runs to
      // the last '=' with a value after it ("DISTRIB_RELEASE=A=B" has the key
      // "DISTRIB_RELEASE=A"), "DISTRIB_ID=" is no assignment.
      {"lsb_lines", "x86_64", "'\"Ubuntu\"' 'Linux' '10.04' 'x86_64'"},
      {"lsb_value_with_equals", "x86_64", "'Mint=' 'Linux' '17 ' 'x86_64'"},
      // A code name without digits leaves the version as it was.
      {"debian_codename", "x86_64", "'Debian' 'Linux' '' 'x86_64'"},
      {"debian_codename_lsb", "x86_64", "'Debian' 'Linux' '6.0' 'x86_64'"},
      {"centos", "x86_64", "'CentOS' 'Linux' '5.5' 'x86_64'"},
      {"rhel", "x86_64", "'RedHat' 'Linux' 'el5.5' 'x86_64'"},
      {"cloudlinux", "x86_64", "'CloudLinux' 'Linux' '5.8' 'x86_64'"},
      // The first existing file of the list decides.
      {"cloudlinux_file", "x86_64", "'CloudLinux' 'Linux' '6.2' 'x86_64'"},
      {"suse", "x86_64", "'SuSE' 'Linux' 'es10' 'x86_64'"},
      {"fedora", "i686", "'FedoraCore' 'Linux' '6' 'i686'"},
      {"mandrake", "i586", "'Mandrake' 'Linux' '10.1' 'i586'"},
      // No number on the line: neither the version nor the CentOS vendor.
      {"centos_without_number", "x86_64", "'RedHat' 'Linux' '8' 'x86_64'"},
      // A release file that cannot be read (a directory) still names the vendor.
      {"unreadable_release", "x86_64", "'RedHat' 'Linux' '5.3' 'x86_64'"},
      // envID with any number means a container, before /dev/hdv1 is looked at.
      {"container", "i686", "'CentOS' 'Linux' '5.5' 'i686' under zb"},
      // envID lines that do not match as a whole, and a /dev/hdv1 of size 1.
      {"status_without_container", "x86_64", "'' 'Linux' '' 'x86_64'"},
      {"rezer", "x86_64", "'' 'Linux' '' 'x86_64' under rezer"},
      {"hdv1_directory", "x86_64", "'' 'Linux' '' 'x86_64'"},
      {"empty", "x86_64", "'' 'Linux' '' 'x86_64'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    ASSERT_TRUE(boost::filesystem::is_directory(kFixtures + "/" + c.root));
    EXPECT_EQ(detect(kFixtures + "/" + c.root, c.machine), c.printed);
  }
}

TEST_F(OpsysTest, FieldsOfADetection) {
  const Opsys os(std::make_shared<const Opsys::opsys_detect>(kFixtures + "/container",
                                                            fake_uname("i686")));
  EXPECT_EQ(os.getOsName(), "Linux");
  EXPECT_EQ(os.getVendor(), "CentOS");
  EXPECT_EQ(os.getVersion(), "5.5");
  EXPECT_EQ(os.getArch(), "i686");
  EXPECT_EQ(os.getEnvironment(), "zb");
}

TEST_F(OpsysTest, Hdv1IsFollowedThroughASymbolicLink) {
  TempDir root;
  boost::filesystem::create_directories(root / "dev");
  write_file(root / "empty", "");
  boost::filesystem::create_symlink(root / "empty", root / "dev/hdv1");
  EXPECT_EQ(detect(root.path()), "'' 'Linux' '' 'x86_64' under rezer");

  // A dangling link is no rezer host.
  boost::filesystem::remove(root / "empty");
  EXPECT_EQ(detect(root.path()), "'' 'Linux' '' 'x86_64'");
}

TEST_F(OpsysTest, FileSystemErrorOnAReleaseFileReachesTheCaller) {
  TempDir root;
  boost::filesystem::create_directories(root / "etc");
  // A link to itself: testing whether it exists fails with ELOOP.
  ASSERT_EQ(::symlink("debian_version", (root / "etc/debian_version").c_str()), 0);
  EXPECT_THROW(detect(root.path()), boost::filesystem::filesystem_error);

  Opsys::setDetectionSource(root.path(), fake_uname("x86_64"));
  EXPECT_THROW(Opsys(), boost::filesystem::filesystem_error);
  // Nothing was kept: once the file is readable the next call detects.
  boost::filesystem::remove(root / "etc/debian_version");
  write_file(root / "etc/debian_version", "12.8\n");
  EXPECT_EQ(Opsys().toString(), "'Debian' 'Linux' '12.8' 'x86_64'");
}

TEST_F(OpsysTest, OverridesReplaceDetectedFieldsLast) {
  Opsys::setOverrideVendor("RedHat");
  EXPECT_EQ(detect(kFixtures + "/centos"), "'RedHat' 'Linux' '5.5' 'x86_64'");

  // An empty override leaves its field alone.
  Opsys::setOverrideVendor("");
  Opsys::setOverrideVersion("5.8");
  EXPECT_EQ(detect(kFixtures + "/container", "i686"), "'CentOS' 'Linux' '5.8' 'i686' under zb");

  Opsys::setOverrideOsName("FreeBSD");
  Opsys::setOverrideVendor("Other");
  Opsys::setOverrideArch("amd64");
  Opsys::setOverrideEnvironment("rezer");
  EXPECT_EQ(detect(kFixtures + "/container", "i686"),
            "'Other' 'FreeBSD' '5.8' 'amd64' under rezer");
}

TEST_F(OpsysTest, MachineIsDetectedOncePerProcess) {
  int uname_calls = 0;
  Opsys::setDetectionSource(kFixtures + "/centos", fake_uname("x86_64", &uname_calls));
  Opsys::setOverrideArch("i686");
  const Opsys first;
  EXPECT_EQ(first.toString(), "'CentOS' 'Linux' '5.5' 'i686'");

  // Overrides set after the first call change nothing.
  Opsys::setOverrideVendor("RedHat");
  const Opsys second;
  EXPECT_EQ(second.rep(), first.rep());
  EXPECT_EQ(second.toString(), "'CentOS' 'Linux' '5.5' 'i686'");
  EXPECT_EQ(uname_calls, 1);

  const Opsys copy = second;
  EXPECT_EQ(copy.rep(), first.rep());
}

TEST_F(OpsysTest, ExplicitDescriptionHoldsExactlyItsArguments) {
  Opsys::setOverrideVendor("RedHat");
  Opsys::setOverrideEnvironment("zb");
  const Opsys os("FreeBSD", "", "8.1", "amd64", "");
  EXPECT_EQ(os.getOsName(), "FreeBSD");
  EXPECT_EQ(os.getVendor(), "");
  EXPECT_EQ(os.getVersion(), "8.1");
  EXPECT_EQ(os.getArch(), "amd64");
  EXPECT_EQ(os.getEnvironment(), "");
  EXPECT_EQ(os.toString(), "'' 'FreeBSD' '8.1' 'amd64'");
}

TEST_F(OpsysTest, PrintedFormOnStreamsAndLogLines) {
  const Opsys os("Linux", "CentOS", "5.5", "i686", "zb");
  std::ostringstream out;
  out << os;
  EXPECT_EQ(out.str(), "'CentOS' 'Linux' '5.5' 'i686' under zb");

  LogTail tail;
  LogStream(1) << "OS: " << os << std::endl;
  EXPECT_EQ(tail.text(), "OS: 'CentOS' 'Linux' '5.5' 'i686' under zb\n");
}

}  // namespace
