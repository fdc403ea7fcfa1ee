// The yum configurator's and installer's pure parts, without yum: the
// repository file's text and sections, the "yum info" reader, the helper's
// command line and the names it is given, the solve answer's removals, and
// the embedded helper text.

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "core/error.h"
#include "package_tools/tests/tool_test_support.h"
#include "package_tools/yum/install_yum.h"
#include "package_tools/yum/yum_configurator.h"
#include "core/tests/test_support.h"
#include "loader/source_manager.h"
#include "loader/tests/product_test_support.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "packages/system_specific_configurator.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

using core_test::thrown_error;
using tool_test::description;
using tool_test::Sources;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kHeader =
    "\n## This is temporary appended by Holvantis from Lumrod for \n"
    "## specify source of product's packages for yum.\n";

std::string section(const std::string& id, const std::string& name, const std::string& url) {
  return "[" + id + "]\nname=Holvantis product " + name + "\nbaseurl=" + url +
         "\nenabled=0\ngpgcheck=0\n\n";
}

TEST(YumRepositoryFile, OneDisabledSectionPerProductDirectoryTheFirstSourceWinning) {
  Sources sources;
  // A build and a thirdparty source, then a second build source of the
  // same release (same id) and an updates source.
  sources.add("http://mirror.example/upd", "zt/1.0/a.build.inf3", description("dist", "tp", ""));
  sources.add("http://other.example/upd", "zt/1.0/b.build.inf3", description("dist", "", "up"));
  ASSERT_EQ(4u, sources.manager.sources.size());
  const YumRepositoryFile file = renderYumRepositoryFile(sources.manager.sources);
  EXPECT_EQ(kHeader +
                section("ZT_1_0-dist", "ZT_1_0 dist", "http://mirror.example/upd/zt/1.0/dist/") +
                section("ZT_1_0-thirdparty", "ZT_1_0 thirdparty",
                        "http://mirror.example/upd/zt/1.0/tp/"),
            file.text);
  EXPECT_THAT(file.ids, ElementsAre("ZT_1_0-dist", "ZT_1_0-thirdparty"));
  EXPECT_FALSE(file.credentials);
}

TEST(YumRepositoryFile, LocalDirectoriesCredentialsAndNothingToWrite) {
  struct Case {
    const char* name;
    std::string location;
    std::string text;  // the build description; "" adds no build
    std::string sections;
    bool credentials;
  };
  const std::vector<Case> cases = {
      {"a local build directory", "/mnt", description("build", "", ""),
       section("ZT_1_0-dist", "ZT_1_0 dist", "file:///mnt/repo/build/"), false},
      {"user and password", "http://user:secret@mirror.example", description("dist", "", ""),
       section("ZT_1_0-dist", "ZT_1_0 dist", "http://user:secret@mirror.example/repo/dist/"), true},
      {"an @ in the path only", "http://mirror.example/a@b", description("dist", "", ""),
       section("ZT_1_0-dist", "ZT_1_0 dist", "http://mirror.example/a@b/repo/dist/"), false},
      {"no product source", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sources sources;
    if (!c.text.empty()) sources.add(c.location, "repo/x.build.inf3", c.text);
    const YumRepositoryFile file = renderYumRepositoryFile(sources.manager.sources);
    EXPECT_EQ(kHeader + c.sections, file.text);
    EXPECT_EQ(c.credentials, file.credentials);
    EXPECT_EQ(c.sections.empty(), file.ids.empty());
  }
  // Updates directories alone give the header and no section.
  Sources updates;
  updates.add("http://mirror.example", "repo/x.build.inf3", description("dist", "", "up"));
  updates.manager.sources.erase(updates.manager.sources.begin());
  const YumRepositoryFile file = renderYumRepositoryFile(updates.manager.sources);
  EXPECT_EQ(kHeader, file.text);
  EXPECT_THAT(file.ids, IsEmpty());
}

TEST(YumInfo, TheLastVersionAndReleaseLinesGiveTheVersion) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string version;
  };
  const std::vector<Case> cases = {
      {"version and release", {"Name        : zt", "Version     : 1.2", "Release     : 3"}, "1.2-3"},
      {"version only", {"Version     : 1.2"}, "1.2"},
      {"installed, then available",
       {"Installed Packages", "Version     : 1.0", "Release     : 1", "Available Packages",
        "Version     : 1.2", "Release     : 3"},
       "1.2-3"},
      {"no version line", {"Release     : 3", "Loaded plugins: priorities"}, ""},
      {"not at the start of the line", {"x Version : 1.2"}, ""},
      {"a field name with a digit", {"Version2 : 1.2"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.version, yumInfoVersion(c.lines));
  }
  EXPECT_EQ("LANG=C LC_ALL=C yum info zt-base 2>/dev/null", yumInfoArguments("zt-base"));
  EXPECT_EQ("LANG=C LC_ALL=C yum info '$(touch /tmp/pwned)' 2>/dev/null",
            yumInfoArguments("$(touch /tmp/pwned)"));
}

TEST(YumVersions, WhatIsNoVersionIsBelowEveryVersion) {
  struct Case {
    const char* text;
    const char* lowest;
    bool below;
  };
  for (const Case& c : {Case{"3.2.19", "3.2.22", true}, Case{"3.2.22", "3.2.22", false},
                        Case{"3.2.29", "3.2.22", false}, Case{"3.2.22.1", "3.2.22", false},
                        Case{"5.5", "6.0", true}, Case{"6.2", "6.0", false},
                        Case{"", "3.2.22", true}, Case{"-1", "3.2.22", true}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.below, versionTextBelow(c.text, c.lowest));
  }
}

TEST(YumHelperCommand, SectionsModeLogAndNamesInOrder) {
  const std::set<std::string> ids = {"B-dist", "A-dist"};
  struct Case {
    const char* name;
    std::set<std::string> ids;
    std::string log;
    std::set<std::string> install;
    std::set<std::string> remove;
    std::string command;
  };
  const std::vector<Case> cases = {
      {"everything", ids, "/tmp/ziradizi3.log", {"zt-extra", "zt-base"}, {"zt-old"},
       "/usr/local/trv/bin/yum_install -e A-dist -e B-dist -s -l /tmp/ziradizi3.log -i zt-base "
       "-i zt-extra -r zt-old"},
      {"no sections", {}, "/tmp/ziradizi3.log", {"zt-base"}, {},
       "/usr/local/trv/bin/yum_install -s -l /tmp/ziradizi3.log -i zt-base"},
      {"no log file yet", ids, "", {"zt-base"}, {},
       "/usr/local/trv/bin/yum_install -e A-dist -e B-dist -s -i zt-base"},
      {"names that the shell would read", {"R;x-dist"}, "/tmp/my log", {"a b", "it's"}, {"$(x)"},
       "/usr/local/trv/bin/yum_install -e 'R;x-dist' -s -l '/tmp/my log' -i 'a b' -i 'it'\\''s' "
       "-r '$(x)'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.command, yumHelperCommand(c.ids, "-s", c.log, c.install, c.remove));
  }
}

TEST(YumHelperCommand, TheConfiguratorMustBeTheYumOne) {
  Repository repository;
  InstallYum withoutConfigurator(&repository, nullptr, nullptr, RunSettings());
  const auto null = thrown_error([&] { withoutConfigurator.makeHelperCommand("-s", {}, {}); });
  ASSERT_TRUE(null);
  EXPECT_THAT(null->getText(), ::testing::HasSubstr("Try of use NULL pointer"));

  auto_configurator::DummyConfigurator dummy;
  InstallYum withDummy(&repository, nullptr, &dummy, RunSettings());
  const auto other = thrown_error([&] { withDummy.makeHelperCommand("-s", {}, {}); });
  ASSERT_TRUE(other);
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 InstallYum, line 115.",
            other->getMessages().front());
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), core_test::codes(*other));

  // A fresh configurator has written no section yet.
  SourceManager sources(&repository, true);
  YumConfigurator yum("", &sources, &repository, RunSettings());
  InstallYum installer(&repository, nullptr, &yum, RunSettings());
  EXPECT_EQ(0u, installer.makeHelperCommand("-p", {"zt-base"}, {}).find(
                    "/usr/local/trv/bin/yum_install -p "));
}

TEST(YumNames, RemoversGiveRemovalsAndEveryOtherPackageItsNameOnce) {
  Repository repository;
  RPMPackage base("zt-base", "1.0-1");
  RPMPackage again("zt-base", "1.1-1");
  RPMPackage extra("zt-extra", "1.0-1");
  const cpkgs_t list = {&extra, &base, repository.addRemoverFor("zt-old"), &again};
  std::set<std::string> install;
  std::set<std::string> remove;
  InstallYum::splitPackageNames(list, install, remove);
  EXPECT_THAT(install, ElementsAre("zt-base", "zt-extra"));
  EXPECT_THAT(remove, ElementsAre("zt-old"));
}

TEST(YumSolveAnswer, OnlyDashBlankLinesNameRemovals) {
  EXPECT_THAT(yumSolveRemovals("+ zt-base\n+ zt-lib\n- zt-old\n-\n-zt-x\n"), ElementsAre("zt-old"));
  EXPECT_THAT(yumSolveRemovals("[zt-base], [zt-z]\n+ a\n\n- z\n- b\n- z"), ElementsAre("b", "z"));
  EXPECT_THAT(yumSolveRemovals("\n\n"), IsEmpty());
  EXPECT_THAT(yumSolveRemovals(" - indented\n+ - plus\n"), IsEmpty());
  // What cannot be a package name is passed over: nothing, a blank (a
  // dependency's relation would follow it), a control character.
  const core_test::LogTail log;
  EXPECT_THAT(yumSolveRemovals(std::string("- \n- a >= 1\n- a\tb\n- z\0x\n- ok\n", 29)),
              ElementsAre("ok"));
  EXPECT_THAT(log.text(), ::testing::HasSubstr("Warning: a removal line of the yum helper's answer "
                                               "names no package; it is passed over\n"));
}

}  // namespace
