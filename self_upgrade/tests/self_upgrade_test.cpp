// SelfUpgrade: the check of the installer version that a catalogue file
// demands, with its process-wide record, and the name of a new executable in
// the self-upgrade cache.

#include "self_upgrade/self_upgrade.h"

#include <tinyxml.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "messages/messages.h"
#include "self_upgrade/tests/centos_host.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;

const char kEntry[] = "DEBUG: SelfUpgrade::check_required_RK_version entry\n";
const char kOut[] = "DEBUG: SelfUpgrade::check_required_RK_version out\n";
const char kWontUpgrade[] =
    "Current ziradizi version '3.10.1', required = '3.10.2', but won't upgrade self due "
    "--disable-self-upgrade\n";

// The OS of CentOsHost, so that the default executable name is known. The
// requirement starts from a recognisable earlier record.
class SelfUpgradeCheck : public CentOsHost {
 protected:
  void SetUp() override {
    CentOsHost::SetUp();
    SelfUpgrade::requirement() = {"old-version", "old-dir", "old-name", "old-md5"};
  }

  // Checks the root element of `xml`; tells whether NeedSelfUpgrade came.
  static bool needs_upgrade(const std::string& xml, bool enabled = true) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    if (document.Error() || document.RootElement() == nullptr) {
      ADD_FAILURE() << "bad test document: " << xml;
      return false;
    }
    try {
      required_installer::check_required_RK_version(document.RootElement(), enabled);
    } catch (const SelfUpgrade::NeedSelfUpgrade&) {
      return true;
    }
    return false;
  }

  static std::vector<std::string> record() {
    const SelfUpgrade::Requirement& r = SelfUpgrade::requirement();
    return {r.version, r.binary_directory, r.binary_name, r.md5};
  }
};

TEST_F(SelfUpgradeCheck, RequiredVersionAgainstOwnVersion) {
  // out: the exit line is written, which happens when a version was read and
  // nothing was thrown.
  struct Case {
    std::string xml;
    bool enabled;
    bool upgrade;
    bool wont_upgrade_line;
    bool out;
  };
  const std::vector<Case> cases = {
      {"<vendors><required_ziradizi version='3.10.1'/></vendors>", true, false, false, true},
      {"<vendors><required_ziradizi version='3.10.2'/></vendors>", true, true, false, false},
      {"<vendors><required_ziradizi version='3.10.2'/></vendors>", false, false, true, true},
      {"<product><required_installer version='3.10.2'/></product>", true, true, false, false},
      {"<product><required_installer version='3.10.1'/></product>", true, false, false, true},
      // "required_ziradizi" wins wherever it stands.
      {"<build><required_installer version='3.10.2'/><required_ziradizi version='3.10.1'/>"
       "</build>",
       true, false, false, true},
      {"<build><required_ziradizi version='3.10.2'/><required_installer version='3.10.1'/>"
       "</build>",
       true, true, false, false},
      // Versions compare segment by segment, as numbers.
      {"<vendors><required_ziradizi version='3.9.9'/></vendors>", true, false, false, true},
      {"<vendors><required_ziradizi version='3.10.10'/></vendors>", true, true, false, false},
      {"<vendors><required_ziradizi version='3.10.1-2'/></vendors>", true, true, false, false},
      {"<vendors><required_ziradizi version='2:1.0'/></vendors>", true, true, false, false},
      // Nothing to compare: no element (only direct children of the root
      // count), or an empty version.
      {"<vendors><vendor><required_ziradizi version='9'/></vendor></vendors>", true, false, false,
       false},
      {"<vendors><required_ziradizi version=''/><required_installer version='9'/></vendors>",
       true, false, false, false},
  };
  for (const Case& c : cases) {
    const LogTail log;
    EXPECT_EQ(c.upgrade, needs_upgrade(c.xml, c.enabled)) << c.xml << " enabled=" << c.enabled;
    const std::string text = log.text();
    EXPECT_EQ(c.wont_upgrade_line, text.find(kWontUpgrade) != std::string::npos) << c.xml;
    EXPECT_EQ(0u, text.find(kEntry)) << text;
    const bool out = text.size() >= sizeof kOut - 1 &&
                     text.compare(text.size() - (sizeof kOut - 1), sizeof kOut - 1, kOut) == 0;
    EXPECT_EQ(c.out, out) << c.xml << "\n" << text;
  }
}

TEST_F(SelfUpgradeCheck, WontUpgradeLineGoesToTheNormalLog) {
  EXPECT_FALSE(needs_upgrade("<vendors><required_ziradizi version='3.10.2'/></vendors>", false));
  // The e-mail report keeps the levels 0 and 1 only.
  EXPECT_NE(std::string::npos, Log::getMailText().find(kWontUpgrade));
}

TEST_F(SelfUpgradeCheck, RequirementRecord) {
  struct Case {
    std::string xml;
    std::vector<std::string> record;
  };
  const std::string kCached = "zedeviduv_ozozirovi_CentOS_5_i386";
  const std::vector<Case> cases = {
      // No element: the earlier record stays whole.
      {"<vendors/>", {"old-version", "old-dir", "old-name", "old-md5"}},
      // An empty or missing version clears the version only.
      {"<vendors><required_ziradizi version='' binary_name='b' md5='m'/></vendors>",
       {"", "old-dir", "old-name", "old-md5"}},
      {"<vendors><required_ziradizi binary_name='b'/></vendors>",
       {"", "old-dir", "old-name", "old-md5"}},
      // The version is set: the other three follow the element, with defaults.
      {"<vendors><required_ziradizi version='3.10.1'/></vendors>",
       {"3.10.1", "Zedeviduv_Ozozirovi", kCached, ""}},
      {"<vendors><required_ziradizi version='3.10.1' binary_directory='' binary_name=''/>"
       "</vendors>",
       {"3.10.1", "Zedeviduv_Ozozirovi", kCached, ""}},
      {"<vendors><required_installer version='3.0' binary_directory='bin/' binary_name='zo' "
       "md5='0123456789abcdef0123456789abcdef'/></vendors>",
       {"3.0", "bin/", "zo", "0123456789abcdef0123456789abcdef"}},
  };
  for (const Case& c : cases) {
    SelfUpgrade::requirement() = {"old-version", "old-dir", "old-name", "old-md5"};
    needs_upgrade(c.xml);
    EXPECT_EQ(c.record, record()) << c.xml;
  }

  // The record is kept for the download when the upgrade is asked for, and
  // the last file that states a version wins.
  EXPECT_TRUE(needs_upgrade(
      "<vendors><required_ziradizi version='3.10.2' binary_name='new' md5='aa'/></vendors>"));
  EXPECT_EQ(std::vector<std::string>({"3.10.2", "Zedeviduv_Ozozirovi", "new", "aa"}), record());
  EXPECT_FALSE(needs_upgrade("<product><required_installer version='3.10.1'/></product>"));
  EXPECT_EQ(std::vector<std::string>({"3.10.1", "Zedeviduv_Ozozirovi", kCached, ""}), record());
}

TEST_F(SelfUpgradeCheck, ErrorsGetTheSelfUpgradeMessage) {
  TiXmlDocument document;
  document.Parse("<vendors><required_ziradizi version='-2'/></vendors>");
  const auto e = core_test::thrown_error(
      [&] { required_installer::check_required_RK_version(document.RootElement(), true); });
  ASSERT_TRUE(e);
  // The version's own error and codes, under the new newest message.
  ASSERT_EQ(2u, e->getMessages().size());
  EXPECT_EQ(Messages::getMessage("err_empty_version"), e->getMessages().front());
  EXPECT_EQ("Unable to obtain the latest version of Holvantis Products Installer: ",
            e->getMessages().back());
  EXPECT_EQ(std::vector<int>({1, 1, 1, 3}), core_test::codes(*e));
}

TEST(SelfUpgradeCachedName, FromTheOsDescription) {
  struct Case {
    std::string os_name, vendor, version, arch, name;
  };
  const std::vector<Case> cases = {
      {"Linux", "CentOS", "5.6", "i686", "CentOS_5_i386"},
      {"Linux", "Debian", "5.0.8", "x86_64", "Debian_5.0_x86_64"},
      {"Linux", "Ubuntu", "10.04", "x86_64", "Ubuntu_10.04_x86_64"},
      {"Linux", "Ubuntu", "10.04.3", "i586", "Ubuntu_10.04_i386"},
      {"Linux", "RedHat", "5", "i486", "RedHat_5_i386"},
      {"Linux", "CloudLinux", "6.2.1", "x86_64", "CloudLinux_6_x86_64"},
      {"Linux", "SuSE", "11.1.2", "i386", "SuSE_11.1.2_i386"},
      {"Linux", "Debian", "", "x86_64", "Debian__x86_64"},
      {"Linux", "CentOS", "5..6", "x86_64", "CentOS_5_x86_64"},
      {"FreeBSD", "FreeBSD", "8.2.1", "i686", "FreeBSD_8.2.1_i386"},
      {"Windows", "Debian", "5.0.8", "amd64", "Debian_5.0.8_amd64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ("zedeviduv_ozozirovi_" + c.name,
              SelfUpgrade::getCachedBinaryName(Opsys(c.os_name, c.vendor, c.version, c.arch, "")))
        << c.os_name << " " << c.vendor << " " << c.version << " " << c.arch;
  }
}

}  // namespace
