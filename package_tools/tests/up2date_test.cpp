// The pure parts of the up2date classes: the release test of the Red Hat
// network check, the up2date command lines of the installer, and the
// configurator's script command and sources-file lines.

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "package_tools/up2date/install_up2date.h"
#include "package_tools/up2date/rhn_checker.h"
#include "package_tools/up2date/up2date_configurator.h"
#include "core/tests/test_support.h"
#include "packages/package.h"

namespace {

using core_test::codes;
using core_test::thrown_error;
using ::testing::ElementsAre;

TEST(RedHatVersionBefore5, TakesTheNumberAfterEl) {
  struct Case {
    const char* version;
    bool before5;
  };
  for (const Case& c : {Case{"el4", true}, Case{"el3.9", true}, Case{"el4.8", true},
                        Case{"el0", true}, Case{"el004", true}, Case{"el5", false},
                        Case{"el5.11", false}, Case{"el", false}, Case{"4.8", false},
                        Case{"el10", false}, Case{"el40", false}, Case{"el005", false},
                        Case{"elx4", false}, Case{"EL4", false}, Case{"", false},
                        Case{"el99999999999999999999999999", false}}) {
    EXPECT_EQ(c.before5, redHatVersionBefore5(c.version)) << c.version;
  }
}

TEST(Up2dateCommands, OrdinaryPackagesFirstThenUpdatesAndHotfixes) {
  std::vector<std::unique_ptr<Package>> packages;
  cpkgs_t list;
  for (const char* name : {"zt-boot", "zt-base", "trv-updates-zt", "zt-xtrv-updates",
                           "trv-hotfix-1", "trv-hotfixes", "zt odd'name"}) {
    packages.emplace_back(new Package(name, "1.0-1"));
    list.push_back(packages.back().get());
  }

  EXPECT_EQ("up2date-nox --nosig -- zt-boot zt-base zt-xtrv-updates 'zt odd'\\''name' ",
            up2dateCommand(up2datePackageArguments(list, false)));
  EXPECT_EQ("up2date-nox --nosig -- trv-updates-zt trv-hotfix-1 trv-hotfixes ",
            up2dateCommand(up2datePackageArguments(list, true)));
  EXPECT_EQ("", up2datePackageArguments(cpkgs_t(), false));
  EXPECT_EQ("", up2datePackageArguments(cpkgs_t(list.begin(), list.begin() + 2), true));
}

TEST(Up2dateConfigureCommand, ContainerThenDebug) {
  const std::string script = "/tmp/ziradizi_up2date_Ab12Cd/ziradizi_up2date_configure.py";
  EXPECT_EQ("python -E -s " + script, up2dateConfigureCommand(script, true, false, false));
  EXPECT_EQ("python -E " + script, up2dateConfigureCommand(script, false, false, false));
  EXPECT_EQ("python -E -s " + script + " debug", up2dateConfigureCommand(script, true, false, true));
  EXPECT_EQ("python -E -s " + script + " skip-dummy-selinux debug", up2dateConfigureCommand(script, true, true, true));
  EXPECT_EQ("python -E '/tmp/a b/s.py'", up2dateConfigureCommand("/tmp/a b/s.py", false, false, false));
}

TEST(Up2dateSourceLine, TypeLabelAndDirectory) {
  EXPECT_EQ("yum ZT_1_0-dist-rpms http://u.example/zt/1.0/dist/",
            up2dateSourceLine(false, "ZT_1_0", 'b', "http://u.example/zt/1.0/dist/"));
  EXPECT_EQ("dir ZT_1_0-thirdparty-rpms /mnt/src/zt/1.0/thirdparty/",
            up2dateSourceLine(true, "ZT_1_0", 't', "/mnt/src/zt/1.0/thirdparty/"));
}

TEST(Up2dateSourceLine, AControlByteFromTheUpdateSourceIsRefused) {
  struct Case {
    std::string releaseId;
    std::string url;
  };
  for (const Case& c : {Case{"ZT_1_0\nyum evil-rpms http://evil.example/", "http://u.example/d/"},
                        Case{"ZT_1_0", "http://user:secret@u.example/d/\ryum x http://e/"},
                        Case{"ZT\t1", "http://u.example/d/"}}) {
    const auto failure = thrown_error([&] { up2dateSourceLine(false, c.releaseId, 'b', c.url); });
    ASSERT_TRUE(failure) << c.releaseId;
    EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), codes(*failure));
    const std::string text = failure->getText();
    EXPECT_THAT(text, ::testing::StartsWith("Unable to configure sources to up2date: a source line "
                                            "holds a control character: \""));
    // One line, and no password.
    EXPECT_EQ(text.size() - 1, text.find('\n'));
    EXPECT_EQ(std::string::npos, text.find("secret"));
  }
  const auto kind = thrown_error([] { up2dateSourceLine(false, "ZT_1_0", 'u', "/d/"); });
  ASSERT_TRUE(kind);
  EXPECT_EQ(3, kind->getClass());
}

TEST(Up2dateSourcesFile, OnlyLinesTheFileLacksAreAppended) {
  std::istringstream file("up2date default\n  yum ZT_1_0-dist-rpms http://u/d/ \t\r\n\nlast");
  const std::set<std::string> existing = readUp2dateSourcesLines(file);
  EXPECT_THAT(existing, ElementsAre("", "last", "up2date default", "yum ZT_1_0-dist-rpms http://u/d/"));

  const std::vector<std::string> lines = up2dateNewLines(
      existing, {"yum ZT_1_0-dist-rpms http://u/d/", " yum ZT_1_0-thirdparty-rpms http://u/t/ ",
                 "yum ZT_1_0-thirdparty-rpms http://u/t/"});
  // Two equal new lines are both kept.
  EXPECT_THAT(lines, ElementsAre("yum ZT_1_0-thirdparty-rpms http://u/t/",
                                 "yum ZT_1_0-thirdparty-rpms http://u/t/"));
  EXPECT_EQ(
      "\n## This is temporary appended by Ziradizi in order to \n## specify source of product's "
      "packages for up2date.\nyum ZT_1_0-thirdparty-rpms http://u/t/\nyum ZT_1_0-thirdparty-rpms "
      "http://u/t/\n",
      up2dateSourcesBlock(lines));

  EXPECT_TRUE(up2dateNewLines(existing, {"yum ZT_1_0-dist-rpms http://u/d/"}).empty());
  EXPECT_EQ("", up2dateSourcesBlock({}));
}

}  // namespace
