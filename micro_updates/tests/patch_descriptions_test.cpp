// The reading of patch descriptions into the manager's patch table: which
// patches a description adds, the items and permissions they carry, and
// what a bad description logs and keeps.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/build_owner.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "micro_updates/micro_update_manager.h"
#include "micro_updates/mu_installed_db.h"
#include "micro_updates/mu_patch.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

// A build of tarvo 1.0 for Debian 12 x86_64; the pointer keeps its release.
boost::shared_ptr<Build> tarvoBuild(const std::vector<std::string>& patches = {}) {
  boost::shared_ptr<Product> product(new Product("tarvo", "Tarvo"));
  boost::shared_ptr<Release> release(new Release(product, "TARVO_1_0", "Tarvo 1.0", "1.0", "0.1"));
  boost::shared_ptr<Build> build(
      new Build(release, "Linux", "Debian", "12", "x86_64", "", "", "x.build.inf3", ""));
  build->patches = patches;
  return catalogue_test::holdingRelease(build);
}

std::string octal(int mode) {
  std::ostringstream text;
  text << "0" << std::oct << mode;
  return text.str();
}

// The table as text: one line per entry, "<id>-<version>:" and each patch
// as "<patch id> [<timestamp>]" followed by its items.
std::string tableText(const MicroUpdateManager& manager) {
  std::ostringstream text;
  for (const MicroUpdateManager::ProductEntry& entry : manager.patchTable()) {
    text << entry.productId << "-" << entry.productVersion << ":";
    for (const boost::shared_ptr<MUPatch>& patch : entry.patches) {
      text << " " << patch->id() << " [" << patch->timestamp() << "]";
      for (const boost::shared_ptr<MUEntity>& entity : patch->entities()) {
        if (const MUEntityFile* file = dynamic_cast<const MUEntityFile*>(entity.get())) {
          text << " {file " << file->sourcePath() << " > " << file->target()
               << (file->createNew() ? " new" : "") << " " << file->owner() << ":"
               << file->group() << " " << octal(file->mode()) << "}";
        } else if (const MUEntityCmd* cmd = dynamic_cast<const MUEntityCmd*>(entity.get())) {
          text << " {shell " << cmd->command() << "}";
        }
      }
    }
    text << "\n";
  }
  return text.str();
}

class PatchDescriptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The destructor of every manager looks at the installed micro-updates
    // file: the one of this test, never the machine's.
    MUInstalledDB::setDbPath(home_ / "microupdates.xml");
    ASSERT_EQ(0, ::mkdir((source_ / "p").c_str(), 0755));
  }
  void TearDown() override { MUInstalledDB::setDbPath(""); }

  // Reads the description text (as "p/desc.xml" of the source) into a new
  // manager of the tarvo 1.0 build; returns the table as text.
  std::string read(const std::string& description) {
    core_test::write_file(source_ / "p/desc.xml", description);
    manager_.reset(new MicroUpdateManager(&fetcher_, nullptr, RunSettings()));
    manager_->parseUrl(build_, "p/desc.xml");
    return tableText(*manager_);
  }

  core_test::TempDir source_;
  core_test::TempDir target_;
  core_test::TempDir home_;
  FileFetcher fetcher_{SourceUrl(source_.path()), target_.path()};
  boost::shared_ptr<Build> build_ = tarvoBuild();
  std::unique_ptr<MicroUpdateManager> manager_;
};

std::string patches(const std::string& products) {
  return "<?xml version=\"1.0\"?>\n<patches>\n" + products + "</patches>\n";
}
std::string product(const std::string& id, const std::string& version, const std::string& body) {
  return "<product id=\"" + id + "\" version=\"" + version + "\">\n" + body + "</product>\n";
}
std::string patch(const std::string& version, const std::string& items,
                  const std::string& timestamp = "t") {
  return "<patch version=\"" + version + "\" timestamp=\"" + timestamp + "\"><package>" + items +
         "</package></patch>\n";
}
const char kShell[] = "<shell cmd=\"echo\"/>";

const char kSkippedLine[] =
    "Skipping the patch p/desc.xml because it is incompatible with build for Linux Debian 12 "
    "x86_64 (x.build.inf3)\n";

// Which patches of a description reach the table, with their items: the
// highest patch per release, the first of two equal versions, nothing of a
// description for another product, and the patches of a first "product"
// kept without the clean-up when a later one belongs to another release.
TEST_F(PatchDescriptions, TheTableKeepsThePatchesOfTheBuildsRelease) {
  struct Case {
    const char* what;
    std::string description;
    std::string table;
    std::string logged;  // "" for none to check
  };
  const std::string file = "<file name=\"f/a\" target=\"/none/a\" md5=\"0123\"/>";
  const Case cases[] = {
      {"patches 1 and 2: only 2 stays",
       patches(product("tarvo", "1.0", patch("1", kShell) + patch("2", file + kShell, "ts2"))),
       "tarvo-1.0: tarvo-1.0~patch2 [ts2] {file p/f/a > /none/a -1:-1 0644} {shell echo}\n", ""},
      {"two patches with one version: the first stays",
       patches(product("tarvo", "1.0", patch("2", kShell, "first") + patch("2", kShell, "second"))),
       "tarvo-1.0: tarvo-1.0~patch2 [first] {shell echo}\n", ""},
      {"the release version is compared as a version, its text kept",
       patches(product("tarvo", "1.00", patch("1:2-3", kShell))),
       "tarvo-1.00: tarvo-1.00~patch1:2-3 [t] {shell echo}\n", ""},
      {"a first product of another product: nothing read",
       patches(product("other", "1.0", patch("1", kShell)) +
               product("tarvo", "1.0", patch("1", kShell))),
       "", kSkippedLine},
      {"a second product of another release: the first one's patches all stay",
       patches(product("tarvo", "1.0", patch("1", kShell) + patch("2", kShell)) +
               product("tarvo", "2.0", patch("3", kShell))),
       "tarvo-1.0: tarvo-1.0~patch1 [t] {shell echo} tarvo-1.0~patch2 [t] {shell echo}\n",
       kSkippedLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core_test::LogTail log;
    EXPECT_EQ(c.table, read(c.description));
    if (!c.logged.empty()) {
      EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    }
    EXPECT_EQ(std::string::npos, log.text().find("Unable to process")) << log.text();
  }
}

// File items: "create_new" and the permission flags count only for exactly
// "true" and "false"; without "permissions" the mode is 0644 and owner and
// group are left to the target; an empty "permissions" starts from the
// target's mode, owner and group (what a symbolic link points to, 0644 for
// a dangling one).
TEST_F(PatchDescriptions, FileItemsAndTheirPermissions) {
  const std::string existing = target_ / "existing";
  core_test::write_file(existing, "x");
  ASSERT_EQ(0, ::chmod(existing.c_str(), 0751));
  ASSERT_EQ(0, ::chown(existing.c_str(), 2001, 2002));
  ASSERT_EQ(0, ::symlink(existing.c_str(), (target_ / "link").c_str()));
  ASSERT_EQ(0, ::symlink((target_ / "gone").c_str(), (target_ / "dangling").c_str()));
  struct stat root {};
  ASSERT_EQ(0, ::stat("/", &root));
  const std::string rootIds = std::to_string(root.st_uid) + ":" + std::to_string(root.st_gid);

  struct Case {
    const char* what;
    std::string target;
    std::string attributes;  // of "file"
    std::string permissions;  // the element, or ""
    std::string item;         // as tableText writes it, without the braces
  };
  const std::string missing = "/none/x";
  const Case cases[] = {
      {"create_new true", missing, "create_new=\"true\"", "", "new -1:-1 0644"},
      {"create_new TRUE", missing, "create_new=\"TRUE\"", "", "-1:-1 0644"},
      {"create_new 1", missing, "create_new=\"1\"", "", "-1:-1 0644"},
      {"no permissions over an existing file", existing, "", "", "-1:-1 0644"},
      {"empty permissions over an existing file", existing, "", "<permissions/>",
       "2001:2002 0100751"},
      {"empty permissions over a link: what it points to", target_ / "link", "", "<permissions/>",
       "2001:2002 0100751"},
      {"empty permissions over a dangling link", target_ / "dangling", "", "<permissions/>",
       "-1:-1 0644"},
      {"empty permissions over a missing file", missing, "", "<permissions/>", "-1:-1 0644"},
      {"true sets, false clears, yes leaves", missing, "",
       "<permissions sticky=\"true\"><user exec=\"yes\" name=\"root\" suid=\"true\"/>"
       "<group name=\"root\" read=\"false\" write=\"true\" suid=\"false\"/>"
       "<others read=\"false\" exec=\"true\"/></permissions>",
       rootIds + " 05621"},
      {"every bit", missing, "",
       "<permissions sticky=\"false\"><user name=\"root\" read=\"true\" write=\"true\" exec=\"true\"/>"
       "<group name=\"root\" read=\"true\" write=\"false\" exec=\"true\" suid=\"true\"/>"
       "<others read=\"false\" write=\"false\" exec=\"false\"/></permissions>",
       rootIds + " 02750"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = "<file name=\"f\" target=\"" + c.target + "\" md5=\"0123\" " +
                             c.attributes + ">" + c.permissions + "</file>";
    EXPECT_EQ("tarvo-1.0: tarvo-1.0~patch1 [t] {file p/f > " + c.target + " " + c.item + "}\n",
              read(patches(product("tarvo", "1.0", patch("1", file)))));
  }
}

// A bad patch is logged at level 0 with the error's whole text and dropped
// with the rest of its description; what was inserted before stays, and the
// next description is still read. A description that is not XML stops the
// loading of the release.
TEST_F(PatchDescriptions, ABadPatchIsLoggedAndLoadingGoesOn) {
  const std::string good = patch("1", kShell, "kept");
  struct Case {
    const char* what;
    std::string bad;      // the patch after the good one
    std::string message;  // the error's text, newest message first
  };
  const Case cases[] = {
      {"an unsupported item", patch("2", std::string(kShell) + "\n<script/>"),
       "Failed to parse the patch file at  (line 6 column 1)\n"
       "Unsupported item type: script  (line 6 column 1)\n"},
      {"an empty md5", patch("2", "<file name=\"f\" target=\"/t\" md5=\"\"/>"),
       "Failed to parse the patch file at  (line 5 column 43)\n"
       "parse error: attribute 'md5' is empty at  (line 5 column 43)\n"},
      {"an unknown user",
       patch("2", "<file name=\"f\" target=\"/t\" md5=\"1\"><permissions><user name=\"nobody2\"/>"
                  "</permissions></file>"),
       "Failed to parse the patch file at  (line 5 column 43)\n"
       "User named 'nobody2' is not exists in this system.\n"},
      {"an unknown group",
       patch("2", "<file name=\"f\" target=\"/t\" md5=\"1\"><permissions><group name=\"nogroup2\"/>"
                  "</permissions></file>"),
       "Failed to parse the patch file at  (line 5 column 43)\n"
       "Group named 'nogroup2' is not exists on this system.\n"},
      {"a patch without a version", "<patch timestamp=\"t\"><package/></patch>\n",
       "Version is not specified. Error in Version, line 91.\n"},
      {"a patch without a package", "<patch version=\"2\" timestamp=\"t\"/>\n",
       "An internal error occured in ravel-kit, rev.303666 MicroUpdateManager, line "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core_test::write_file(source_ / "p/next.xml",
                          patches(product("tarvo", "1.0", patch("3", kShell, "next"))));
    core_test::write_file(source_ / "p/desc.xml",
                          patches(product("tarvo", "1.0", good + c.bad + patch("4", kShell))));
    const boost::shared_ptr<Build> build = tarvoBuild({"p/desc.xml", "p/next.xml"});
    core_test::LogTail log;
    const core_test::FileThreshold onlyLevelZero(0);
    MicroUpdateManager manager(&fetcher_, nullptr, RunSettings());
    manager.parseBuildUrls(build);
    // Patch 1 stayed until the next description was read; then its entry
    // keeps the highest.
    EXPECT_EQ("tarvo-1.0: tarvo-1.0~patch3 [next] {shell echo}\n", tableText(manager));
    const std::string line = "Unable to process patch config: p/desc.xml: " + c.message;
    EXPECT_NE(std::string::npos, log.text().find(line)) << log.text();
  }

  // Patch 1 alone: the bad one and what follows it are gone.
  core_test::write_file(source_ / "p/desc.xml",
                        patches(product("tarvo", "1.0", good + cases[0].bad + patch("4", kShell))));
  MicroUpdateManager manager(&fetcher_, nullptr, RunSettings());
  manager.parseUrl(build_, "p/desc.xml");
  EXPECT_EQ("tarvo-1.0: tarvo-1.0~patch1 [kept] {shell echo}\n", tableText(manager));
}

TEST_F(PatchDescriptions, DescriptionsThatCannotBeReadAtAll) {
  {
    SCOPED_TRACE("a missing description: logged, the run goes on");
    core_test::LogTail log;
    MicroUpdateManager manager(&fetcher_, nullptr, RunSettings());
    EXPECT_NO_THROW(manager.parseUrl(build_, "p/none.xml"));
    EXPECT_TRUE(manager.patchTable().empty());
    EXPECT_NE(std::string::npos,
              log.text().find("Unable to process patch config: p/none.xml: The file " +
                              source_.path() + "/p/none.xml was not found.\n\n"))
        << log.text();
  }
  // A description that is no usable XML: logged with the XML layer's text,
  // and the run goes on without its patches.
  struct Case {
    const char* what;
    std::string text;
    std::string failure;
  };
  const Case cases[] = {
      {"not well-formed", "<patches><product id=\"tarvo\" version=\"1.0\"></patches>",
       "Error reading end tag."},
      {"another root", "<updates/>", "Root element name not match"},
      {"no root", "<?xml version=\"1.0\"?>", "no XML element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core_test::write_file(source_ / "p/desc.xml", c.text);
    core_test::LogTail log;
    MicroUpdateManager manager(&fetcher_, nullptr, RunSettings());
    EXPECT_NO_THROW(manager.parseUrl(build_, "p/desc.xml"));
    EXPECT_TRUE(manager.patchTable().empty());
    EXPECT_NE(std::string::npos, log.text().find("Unable to process patch config: p/desc.xml: " + c.failure))
        << log.text();
  }
}

// The patch id (in log lines and error texts) writes the patch version as
// Version prints it.
TEST(MUPatchId, ProductVersionAndPatchVersion) {
  EXPECT_EQ("prod-1.0~patch2", MUPatch("prod", "1.0", "2", "").id());
  EXPECT_EQ("prod-1.0~patch1:2-3", MUPatch("prod", "1.0", "1:2-3", "").id());
  const std::optional<error> empty = core_test::thrown_error([] { MUPatch("prod", "1.0", "", ""); });
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ("Version is not specified. Error in Version, line 91.\n", empty->getText());
}

}  // namespace
