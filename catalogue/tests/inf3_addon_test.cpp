// The addon inf3 file reader: addons with their compatibility entries and
// builds, and the faults that end the reading of the file with one log line.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/release.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;

// The values marked "ignored" must not show up in the result: the root element's id, and the
// second compatibility_info of a release, of which only the first is read. The second release
// repeats the id, has no name and has no builds, to show that none of this is a fault.
const char kBackup[] = R"(<?xml version="1.0"?>
<addon id="ignored">
  <release id="backup-1.0" name="Backup" version="1.0">
    <compatibility_info>
      <compatible product_id="tarvo" from_version="9.0" to_version="9.9"/>
      <compatible product_id="pagecrafter" from_version="10.0" to_version="10.1"/>
    </compatibility_info>
    <compatibility_info>
      <compatible product_id="ignored" from_version="1" to_version="2"/>
    </compatibility_info>
    <build os_name="Linux" os_vendor="Debian" os_version="12" os_arch="x86_64"
           config="1.0/debian-12-x86_64.build.inf3" patches="1.0/p.inf3"/>
    <build os_name="Linux" os_vendor="CentOS" os_version="5" os_arch="i386"
           environment="zb" config="1.0/centos-5-i386.build.inf3" deprecated="true"/>
  </release>
  <release id="backup-1.0" version="1.1">
    <compatibility_info><compatible product_id="tarvo" from_version="9.5" to_version="9.5"/></compatibility_info>
  </release>
</addon>
)";

TEST(AddonInf3, ReadsAddonsWithCompatibilityAndBuilds) {
  const TempDir dir;
  const std::string path = dir / "backup.inf3";
  core_test::write_file(path, kBackup);
  const LogTail tail;
  BuildManager catalogue{BuildManager::ReleaseList()};
  // The file is read from path, while the entry's own "addons/backup.inf3" supplies the directory
  // put before the paths in the file: "1.0/p.inf3" becomes "addons/1.0/p.inf3".
  catalogue.parseAddon(BuildManager::CatalogueEntry("backup", "Backup", "addons/backup.inf3"), path);

  EXPECT_EQ(path, catalogue.currentFile);
  EXPECT_TRUE(catalogue.releases.empty());
  ASSERT_EQ(2u, catalogue.addons.size());
  const Addon& first = *catalogue.addons[0];
  EXPECT_EQ("backup-1.0", first.id);
  EXPECT_EQ("Backup", first.name);
  EXPECT_EQ("1.0", first.version);
  EXPECT_FALSE(first.lazy);
  // Two and not three, since the entry from the second compatibility_info block is left out.
  ASSERT_EQ(2u, first.compatible.size());
  EXPECT_EQ("tarvo", first.compatible[0].product_id);
  EXPECT_EQ(Version("9.0"), first.compatible[0].from);
  EXPECT_EQ(Version("9.9"), first.compatible[0].to);
  EXPECT_EQ("pagecrafter", first.compatible[1].product_id);

  ASSERT_EQ(2u, first.builds.size());
  const Build& debian = *first.builds[0];
  EXPECT_EQ("addons/1.0/debian-12-x86_64.build.inf3", debian.config);
  EXPECT_EQ("addons", debian.base_dir);
  EXPECT_EQ(std::vector<std::string>{"addons/1.0/p.inf3"}, debian.patches);
  // A build read for an addon has no release, so code that follows this link must expect null.
  EXPECT_FALSE(debian.release.lock());
  EXPECT_FALSE(debian.deprecated);
  EXPECT_TRUE(first.builds[1]->deprecated);
  EXPECT_EQ("zb", first.builds[1]->environment);

  const Addon& second = *catalogue.addons[1];
  EXPECT_EQ("backup-1.0", second.id);
  // A missing name is read as an empty string and doesn't stop the reading.
  EXPECT_EQ("", second.name);
  EXPECT_EQ("1.1", second.version);
  EXPECT_TRUE(second.builds.empty());

  const std::string log = tail.text();
  EXPECT_NE(std::string::npos, log.find("DEBUG: BuildManager::parseAddon: " + path + "\n")) << log;
  // The two build lines are searched as one string, so they must follow each other directly in
  // file order. The "under zb" part appears only for the build that names an environment.
  EXPECT_NE(std::string::npos,
            log.find("Addon add build build for Linux Debian 12 x86_64 "
                     "(addons/1.0/debian-12-x86_64.build.inf3)\n"
                     "Addon add build build for Linux CentOS 5 i386 under zb "
                     "(addons/1.0/centos-5-i386.build.inf3)\n"))
      << log;
  // An addon without builds is mentioned in the log but kept in the catalogue, and it is not
  // reported as a parse error.
  EXPECT_NE(std::string::npos, log.find("In Addon backup-1.0 no builds\n")) << log;
  EXPECT_EQ(std::string::npos, log.find("Error in parse")) << log;
}

TEST(AddonInf3, LazyFlagComesFromTheEntry) {
  const TempDir dir;
  const std::string path = dir / "backup.inf3";
  core_test::write_file(path, kBackup);
  // Nothing reads this object; it only has to exist while the files are parsed.
  const LogTail open_the_scratch_log;
  BuildManager catalogue{BuildManager::ReleaseList()};
  BuildManager::CatalogueEntry lazy("backup", "Backup", "backup.inf3");
  lazy.lazy = true;
  catalogue.parseAddon(lazy, path);
  // A second read appends to the addons already there, even with the same ids, so the first two
  // come from the lazy entry and the last two from the plain one. The flag goes to both addons of
  // a file.
  catalogue.parseAddon(BuildManager::CatalogueEntry("backup", "Backup", "backup.inf3"), path);
  ASSERT_EQ(4u, catalogue.addons.size());
  EXPECT_TRUE(catalogue.addons[0]->lazy);
  EXPECT_TRUE(catalogue.addons[1]->lazy);
  EXPECT_FALSE(catalogue.addons[2]->lazy);
  EXPECT_FALSE(catalogue.addons[3]->lazy);
  // This entry's path has no directory, so the config stays as written in the file and base_dir is
  // empty.
  EXPECT_EQ("1.0/debian-12-x86_64.build.inf3", catalogue.addons[0]->builds[0]->config);
  EXPECT_EQ("", catalogue.addons[0]->builds[0]->base_dir);
}

const char kCompat[] =
    "<compatibility_info><compatible product_id=\"tarvo\" from_version=\"9.0\" "
    "to_version=\"9.9\"/></compatibility_info>";
const char kDebian[] =
    "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" "
    "config=\"d\"/>";

// The first fault ends the file: addons finished before it stay, nothing after it is read, and
// parseAddon logs the fault instead of throwing.
TEST(AddonInf3, FaultsEndTheFileWithOneLogLine) {
  struct Case {
    std::string label;
    std::optional<std::string> xml;  // none: the file does not exist
    // The text after "Error in parse <path>: ", <F> standing for the path;
    // "" when nothing is to be logged.
    std::string logged;
    // Per addon that stays: its id and its number of builds.
    std::vector<std::pair<std::string, std::size_t>> addons;
  };
  // Placed both before and after a faulty release in the table, so that a single "a1" in the
  // result proves the reading stopped at the fault.
  const std::string good = std::string("<release id=\"a1\">") + kCompat + kDebian + "</release>";
  // An addon joins the catalogue once its compatibility entries are read and before its builds
  // are. So a2 is absent when those entries are missing, but stays with two builds when its third
  // build lacks os_name; the fourth is not read. The line break before that third build is what
  // puts it at row 2, column 1. A missing to_version is read as empty and fails as a version.
  const std::vector<Case> cases = {
      {"missing file", std::nullopt, "File <F> not exists", {}},
      {"not well formed", std::string("<addon><release></addon>"), "Error reading end tag.", {}},
      {"wrong root", "<product>" + good + "</product>", "Root element name not match", {}},
      {"no release", std::string("<addon><other/></addon>"), "", {}},
      {"release without compatibility_info",
       "<addon>" + good + "<release id=\"a2\">" + kDebian + "</release>" + good + "</addon>",
       "Absent compatibility_info in addon\n", {{"a1", 1}}},
      {"compatibility_info without compatible",
       "<addon>" + good + "<release id=\"a2\"><compatibility_info/></release>" + good + "</addon>",
       "Absent compatible info in addon a2\n", {{"a1", 1}}},
      {"empty to_version",
       std::string("<addon><release id=\"a1\"><compatibility_info><compatible product_id=\"tarvo\" "
                   "from_version=\"9.0\"/></compatibility_info></release></addon>"),
       "Wrong addon's compat info: tarvo  from 9.0 to \n" +
           Messages::getMessage("err_empty_version") + "\n",
       {}},
      {"second release with a build missing os_name",
       "<addon>" + good + "<release id=\"a2\">" + kCompat + kDebian + kDebian +
           "\n<build os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" config=\"x\"/>" +
           kDebian + "</release>" + good + "</addon>",
       "The 'os_name' build attribute was not found in file <F>, at  (<F>: row 2, col 1)\n",
       {{"a1", 1}, {"a2", 2}}},
      {"two releases with the same id", "<addon>" + good + good + "</addon>", "",
       {{"a1", 1}, {"a1", 1}}},
  };

  const LogTail open_the_scratch_log;
  for (const Case& c : cases) {
    const TempDir dir;
    const std::string path = dir / "a.inf3";
    // Without xml the path is left uncreated, which is the missing file case.
    if (c.xml) core_test::write_file(path, *c.xml);
    BuildManager catalogue{BuildManager::ReleaseList()};
    const LogTail tail;
    catalogue.parseAddon(BuildManager::CatalogueEntry("a", "A", "a.inf3"), path);

    std::vector<std::pair<std::string, std::size_t>> addons;
    for (const auto& addon : catalogue.addons) addons.emplace_back(addon->id, addon->builds.size());
    EXPECT_EQ(c.addons, addons) << c.label;

    const std::string log = tail.text();
    std::string expected = c.logged;
    // Replaces all the markers, as the os_name message holds the path twice. The loop ends only
    // because the path itself contains no "<F>".
    for (std::string::size_type at; (at = expected.find("<F>")) != std::string::npos;) {
      expected.replace(at, 3, path);
    }
    if (expected.empty()) {
      EXPECT_EQ(std::string::npos, log.find("Error in parse")) << c.label << "\n" << log;
    } else {
      // The line break added here comes on top of the one some messages already end with, so for
      // those the log must show an empty line after the text.
      EXPECT_NE(std::string::npos, log.find("Error in parse " + path + ": " + expected + "\n"))
          << c.label << "\n" << log;
    }
  }
}

}  // namespace
