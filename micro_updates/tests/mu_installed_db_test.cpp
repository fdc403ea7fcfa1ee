// The installed micro-updates file: what a record writes (golden bytes),
// what it keeps of a product's releases and patches, how loading reads a
// file, and the saves that must not happen or must not leave anything.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "micro_updates/mu_installed_db.h"
#include "micro_updates/mu_patch.h"

namespace {

const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

// The file of one product element (the elements given, already indented).
std::string fileOf(const std::string& products) {
  if (products.empty()) return std::string(kHead) + "<patches />\n";
  return std::string(kHead) + "<patches>\n" + products + "</patches>\n";
}
std::string productOf(const std::string& id, const std::string& version, const std::string& patches) {
  return "    <product id=\"" + id + "\" version=\"" + version + "\">\n" + patches + "    </product>\n";
}
std::string patchOf(const std::string& version, const std::string& timestamp) {
  return "        <patch version=\"" + version + "\" timestamp=\"" + timestamp + "\" />\n";
}

void install(MUInstalledDB& db, const std::string& productVersion, const std::string& patchVersion,
             const std::string& timestamp = "ts", const std::string& productId = "tarvo") {
  db.setInstalled(MUPatch(productId, productVersion, patchVersion, timestamp));
}

class InstalledDb : public ::testing::Test {
 protected:
  void SetUp() override { MUInstalledDB::setDbPath(path_); }
  void TearDown() override { MUInstalledDB::setDbPath(""); }

  core_test::TempDir dir_;
  const std::string path_ = dir_ / ".ziradizi/microupdates.xml";
};

// The file after the first patch of a release, byte for byte, with
// ".ziradizi" made 0700 and the file 0600; loading and saving gives the
// same bytes, and a file with more elements and attributes loads and saves
// without them.
TEST_F(InstalledDb, TheFileAsWrittenAndReadAgain) {
  const std::string golden = fileOf(productOf("tarvo", "1.0", patchOf("2", "2011-09-20 12:00")));
  {
    MUInstalledDB db;
    install(db, "1.0", "2", "2011-09-20 12:00");
    EXPECT_TRUE(db.isDirty());
    db.flush();
    EXPECT_FALSE(db.isDirty());
  }
  EXPECT_EQ(golden, core_test::read_file(path_));
  EXPECT_EQ(0700u, core_test::mode_of(dir_ / ".ziradizi"));
  EXPECT_EQ(0600u, core_test::mode_of(path_));

  const std::string again = dir_ / "again.xml";
  {
    MUInstalledDB db;
    EXPECT_FALSE(db.isDirty());
    db.save_db_to_file(again);
  }
  EXPECT_EQ(golden, core_test::read_file(again));

  core_test::write_file(path_,
                        "<?xml version=\"1.0\"?>\n<patches owner=\"x\">\n<note/>\n"
                        "<product id=\"tarvo\" version=\"1.0\" extra=\"1\">\n"
                        "<patch version=\"2\" timestamp=\"2011-09-20 12:00\" by=\"me\"><x/></patch>\n"
                        "<other/></product></patches>\n");
  MUInstalledDB db;
  db.save_db_to_file(again);
  EXPECT_EQ(golden, core_test::read_file(again));
}

// What one save writes after a series of changes, each row on a fresh
// record: only the highest patch of a release, only the latest release of
// a product, and the patch version without its release part.
TEST_F(InstalledDb, WhatASaveKeeps) {
  struct Case {
    const char* what;
    std::function<void(MUInstalledDB&)> change;
    std::string file;
  };
  const Case cases[] = {
      {"patches 10 then 12 of one release", [](MUInstalledDB& db) {
         install(db, "1.0", "10");
         install(db, "1.0", "12");
       },
       fileOf(productOf("tarvo", "1.0", patchOf("12", "ts")))},
      {"12 then 10: 12 stays", [](MUInstalledDB& db) {
         install(db, "1.0", "12", "old");
         install(db, "1.0", "10", "new");
       },
       fileOf(productOf("tarvo", "1.0", patchOf("12", "old")))},
      {"an equal version keeps the old timestamp and still saves", [&](MUInstalledDB& db) {
         install(db, "1.0", "12", "old");
         db.flush();
         ::unlink(path_.c_str());
         install(db, "1.0", "012", "new");
       },
       fileOf(productOf("tarvo", "1.0", patchOf("12", "old")))},
      {"10.4.4 recorded, 10.5.0 selected: no product element", [](MUInstalledDB& db) {
         install(db, "10.4.4", "3");
         db.ensureProduct("tarvo", "10.5.0");
       },
       fileOf("")},
      {"9.5 and 10.0: only 10.0; 5-2 is written 5", [](MUInstalledDB& db) {
         install(db, "10.0", "5-2");
         install(db, "9.5", "7");
         install(db, "2.0", "1", "ts", "other");
       },
       fileOf(productOf("tarvo", "10.0", patchOf("5", "ts")) +
              productOf("other", "2.0", patchOf("1", "ts")))},
      {"an epoch is written", [](MUInstalledDB& db) { install(db, "1.0", "1:4-7"); },
       fileOf(productOf("tarvo", "1.0", patchOf("1:4", "ts")))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(path_.c_str());
    MUInstalledDB db;
    c.change(db);
    EXPECT_TRUE(db.isDirty());
    db.flush();
    EXPECT_EQ(c.file, core_test::read_file(path_));
  }
}

TEST_F(InstalledDb, IsInstalledLooksAtTheFirstEntryOfTheRelease) {
  MUInstalledDB db;
  install(db, "1.0", "12");
  install(db, "2.0", "10");
  auto installed = [&](const std::string& productVersion, const std::string& version) {
    const boost::shared_ptr<MUPatch> patch(new MUPatch("tarvo", productVersion, version, ""));
    return db.isInstalled(patch);
  };
  EXPECT_TRUE(installed("1.0", "11"));
  EXPECT_TRUE(installed("1.0", "12"));
  EXPECT_FALSE(installed("1.0", "13"));
  EXPECT_FALSE(installed("2.0", "11"));
  EXPECT_FALSE(installed("3.0", "1"));
  // Release versions are compared as text.
  EXPECT_FALSE(installed("1.00", "1"));
  // A patch of another product never counts.
  EXPECT_FALSE(db.isInstalled(boost::shared_ptr<MUPatch>(new MUPatch("other", "1.0", "1", ""))));
  // An expired patch is an impossible state.
  EXPECT_TRUE(core_test::thrown_error([&] { db.isInstalled(boost::weak_ptr<MUPatch>()); }).has_value());
}

// Files that cannot be loaded (the XML layer's error or the version's):
// the file is kept beside under a ".broken-" name, a warning names both, and
// the record starts empty instead of failing every run.
TEST_F(InstalledDb, LoadingADamagedFile) {
  ASSERT_EQ(0, ::mkdir((dir_ / ".ziradizi").c_str(), 0700));
  struct Case {
    const char* what;
    std::string content;
    std::string reason;
  };
  const Case cases[] = {
      {"another root", "<installed/>", "Root element name not match"},
      {"not well-formed", "<patches><product></patches>", "Error reading end tag."},
      {"a record without a version",
       "<patches><product id=\"tarvo\" version=\"1.0\"><patch timestamp=\"t\"/></product></patches>",
       "Can't store installed patches DB to XML file.\nVersion is not specified. Error in Version, line 91."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MUInstalledDB::setDbPath(path_);
    core_test::write_file(path_, c.content);
    core_test::LogTail log;
    const MUInstalledDB* db = nullptr;
    EXPECT_NO_THROW(db = MUInstalledDB::instance());
    ASSERT_NE(nullptr, db);
    EXPECT_TRUE(db->products().empty());
    EXPECT_FALSE(core_test::lexists(path_));
    const std::string aside = core_test::command_output("ls " + dir_ / ".ziradizi" + " | grep '^microupdates.xml.broken-'");
    ASSERT_EQ(1, std::count(aside.begin(), aside.end(), '\n')) << "one file set aside: " << aside;
    const std::string asidePath = dir_ / (".ziradizi/" + aside.substr(0, aside.size() - 1));
    EXPECT_EQ(c.content, core_test::read_file(asidePath));
    EXPECT_NE(std::string::npos,
              log.text().find("Warning: the installed micro-updates file " + path_ + " is damaged (" + c.reason +
                              "); it is kept as " + asidePath + " and a new one is started.\n"))
        << log.text();
    ASSERT_EQ(0, ::unlink(asidePath.c_str()));
  }

  MUInstalledDB::setDbPath(path_);
  core_test::write_file(path_, fileOf(productOf("tarvo", "1.0", patchOf("2", "t") + patchOf("02", "u")) +
                                      productOf("tarvo", "1.0", patchOf("3", "v"))));
  const MUInstalledDB* db = MUInstalledDB::instance();
  ASSERT_EQ(1u, db->products().size());
  const MUInstalledDB::ProductEntry& entry = db->products().front();
  ASSERT_EQ(2u, entry.patches.size());
  EXPECT_EQ("t", entry.patches.begin()->timestamp) << "the first of two equal versions stays";
  EXPECT_FALSE(db->isDirty());
  EXPECT_EQ(db, MUInstalledDB::instance());
}

// Saves that write nothing: an empty record never replaces a file, a
// ".ziradizi" that is a file is reported at level 0, and an entry without a
// release version is dropped with a warning instead of failing the save.
TEST_F(InstalledDb, SavesThatWriteNothingOrLeaveAnEntryOut) {
  const std::string other = dir_ / "kept.xml";
  core_test::write_file(other, "old");
  {
    MUInstalledDB db;
    db.save_db_to_file(other);
    EXPECT_EQ("old", core_test::read_file(other));
  }

  core_test::write_file(dir_ / ".ziradizi", "a file");
  {
    core_test::LogTail log;
    const core_test::FileThreshold onlyLevelZero(0);
    MUInstalledDB db;
    install(db, "1.0", "2");
    db.flush();
    EXPECT_NE(std::string::npos,
              log.text().find("ERROR: path " + dir_ / ".ziradizi" + " exists, but it is not directory\n"))
        << log.text();
    EXPECT_FALSE(db.isDirty()) << "a save that returned early still counts";
  }
  EXPECT_EQ("a file", core_test::read_file(dir_ / ".ziradizi"));
  ASSERT_EQ(0, ::unlink((dir_ / ".ziradizi").c_str()));

  {
    core_test::LogTail log;
    MUInstalledDB db;
    install(db, "", "4");
    install(db, "1.0", "2");
    db.flush();
    EXPECT_EQ(fileOf(productOf("tarvo", "1.0", patchOf("2", "ts"))), core_test::read_file(path_));
    EXPECT_NE(std::string::npos,
              log.text().find("Warning: installed micro-updates entry of tarvo has no product "
                              "version, dropped\n"))
        << log.text();
  }
  // An existing state directory keeps its mode.
  ASSERT_EQ(0, ::chmod((dir_ / ".ziradizi").c_str(), 0750));
  MUInstalledDB db;
  install(db, "1.0", "3");
  db.flush();
  EXPECT_EQ(0750u, core_test::mode_of(dir_ / ".ziradizi"));
}

// A save that fails leaves the record dirty and no temporary file.
TEST_F(InstalledDb, AFailedSaveStaysDirty) {
  MUInstalledDB db;
  ASSERT_EQ(0, ::mkdir((dir_ / ".ziradizi").c_str(), 0700));
  ASSERT_EQ(0, ::mkdir(path_.c_str(), 0700));  // a directory where the file goes
  install(db, "1.0", "2");
  const std::optional<error> failure = core_test::thrown_error([&] { db.flush(); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ("Can't overwrite " + path_ + ": Is a directory\n", failure->getText());
  EXPECT_EQ((std::vector<int>{4, 2, 2, 2}), core_test::codes(*failure));
  EXPECT_TRUE(db.isDirty());
  EXPECT_EQ("", core_test::command_output("ls " + dir_ / ".ziradizi" + " | grep mudb"));
}

}  // namespace
