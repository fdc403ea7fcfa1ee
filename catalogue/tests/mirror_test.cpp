// Mirror and the build mirroring steps against the scripted HTTP server:
// which builds a catalogue walk picks and in which order, what each step
// requests and where the files land, the MD5 rule of a second run, and what
// a failed or cancelled run leaves in the mirror.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/mirror.h"
#include "catalogue/mirror_build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "core/checksum.h"
#include "core/md5.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "sources/downloader.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace {

namespace fs = std::filesystem;
using core_test::TempDir;
using download_test::HttpServer;
using Files = std::map<std::string, std::string>;
using Requests = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

// Regular files below `dir`, relative to it, sorted.
Strings treeOf(const std::string& dir) {
  // Error codes, not exceptions: a watching thread lists a tree whose
  // temporary files come and go.
  Strings files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // The file's own error code is kept apart from ec: a file that vanishes between listing and
    // checking is skipped, while an error in ec would end the whole walk.
    std::error_code kind;
    if (it->is_regular_file(kind)) files.push_back(it->path().lexically_relative(dir).string());
  }
  // Directory iteration has no defined order; sorting lets callers compare the result with a fixed
  // list.
  std::sort(files.begin(), files.end());
  return files;
}

// Keys are paths relative to the root. The root itself need not exist, since the parent
// directories of each file are created first.
void writeFiles(const std::string& root, const Files& files) {
  for (const auto& file : files) {
    fs::create_directories(fs::path(root + "/" + file.first).parent_path());
    core_test::write_file(root + "/" + file.first, file.second);
  }
}

// The requests the server saw below `prefix`, without it, in order.
Strings requestsBelow(const HttpServer& server, const std::string& prefix) {
  Strings found;
  for (const std::string& request : server.requests()) {
    // A request shorter than the prefix compares unequal and is skipped. For the prefix
    // /files/row1/ the request /files/row1/p/x gives p/x.
    if (request.compare(0, prefix.size(), prefix) == 0) found.push_back(request.substr(prefix.size()));
  }
  return found;
}

// Every "Updating the mirror for <path>" line of a log text, as the paths.
Strings mirroredIn(const std::string& log) {
  static const std::string kLine = "Updating the mirror for ";
  Strings paths;
  for (std::string::size_type at = log.find(kLine); at != std::string::npos; at = log.find(kLine, at + 1)) {
    const std::string::size_type start = at + kLine.size();
    // The path runs to the end of its line. If the text stops without a line end, find returns
    // npos and substr cuts the huge count down to what is left.
    paths.push_back(log.substr(start, log.find('\n', start) - start));
  }
  return paths;
}

// A package element of a build description; an empty MD5 leaves it unknown.
std::string package(const std::string& file, const std::string& md5) {
  // Only the file and its digest vary between tests; the other attributes are fixed so that the
  // element is complete.
  return "<package name=\"p\" version=\"1.0\" release=\"1\" arch=\"noarch\" file=\"" + file +
         "\" md5=\"" + md5 + "\" size=\"1\" buildtime=\"1\"/>";
}

// The SHA-256 digits of a text, as a build description may give a
// package's digest.
std::string sha256_text(const std::string& text) {
  // The checksum function works on files, so the text goes through a scratch file that is removed
  // with its directory on return.
  TempDir dir;
  core_test::write_file(dir.path() + "/f", text);
  return file_checksum(dir.path() + "/f", "sha256");
}

// A component holding the given package elements, or only a key package.
std::string component(const std::string& name, const std::string& packages = "") {
  return "<component name=\"" + name + "\" description=\"" + name +
         "\"><keypackages><keypackage name=\"k\"/></keypackages>" + packages + "</component>";
}

// A build description of `vendor` and `arch` with `build_dir` "dist".
std::string description(const std::string& body, const std::string& attributes = "",
                        const std::string& vendor = "CentOS", const std::string& arch = "x86_64") {
  // The system name follows from the vendor: FreeBSD for FreeBSD and Linux for the others. The
  // body and the extra attributes are inserted as they are, so they must already be valid XML.
  return "<build os_name=\"" + std::string(vendor == "FreeBSD" ? "FreeBSD" : "Linux") +
         "\" os_vendor=\"" + vendor + "\" os_version=\"12\" os_arch=\"" + arch +
         "\" environment=\"\" build_dir=\"dist\" " + attributes + ">" + body + "</build>\n";
}

// What one mirroring call left: its failure's text ("" for none), the log
// and the console.
struct Outcome {
  // At most one of the two failures is set: an error of the program itself, or the text of an XML
  // reading error, which is of another type.
  std::optional<error> failure;
  std::string xmlFailure;
  std::string log;
  std::string console;

  // Lets a test compare one text whichever kind of failure ended the run.
  std::string failureText() const { return failure ? failure->getText() : xmlFailure; }
};

// Runs the callable and collects everything it leaves behind. The log tail and the stderr capture
// start before the call so that they cover all of it, and a failure becomes part of the result
// instead of ending the test.
template <typename F>
Outcome observe(F&& run) {
  Outcome outcome;
  core_test::LogTail log;
  ::testing::internal::CaptureStderr();
  try {
    outcome.failure = core_test::thrown_error(run);
  } catch (const tinybind::err& e) {
    // An XML reading error is not caught by thrown_error and arrives here as an exception.
    outcome.xmlFailure = e.text;
  }
  // Reached after success and after both kinds of failure. The capture has to end each time,
  // because googletest allows only one stderr capture at a time.
  outcome.console = ::testing::internal::GetCapturedStderr();
  outcome.log = log.text();
  return outcome;
}

// A fetcher of the mirroring run mode: the source `url`, into `target`.
FileFetcher mirrorFetcher(const std::string& url, const std::string& target) {
  FileFetcher fetcher{SourceUrl(url), target};
  // The tests of failed and cancelled runs depend on this mode: an earlier copy survives a failed
  // transfer, and unfinished data is seen only under a temporary name with .part- in it.
  fetcher.replaceAtomically = true;
  fetcher.keepSourceNames = true;
  return fetcher;
}

// The mirroring run mode over the catalogue of `url`.
Outcome mirrorRun(const std::string& url, const std::string& target, const Requests& requests) {
  // Loading the catalogue is inside the observed call too, so its failures and log lines are part
  // of the outcome.
  return observe([&] {
    const FileFetcher fetcher = mirrorFetcher(url, target);
    BuildManager catalogue(fetcher, SourceUrl(url).getFileName());
    Mirror mirror(fetcher, requests);
    // The walk only picks the builds and the downloads come with doMirror, so the walk has to run
    // first.
    catalogue.accept(mirror);
    mirror.doMirror();
  });
}

// Base of the mirroring tests. It shortens the pause between download attempts, a setting shared
// by the whole process, and puts the shared state back after each test.
class MirrorTest : public ::testing::Test {
 protected:
  void SetUp() override { Downloader::setRetryPause(std::chrono::milliseconds(10)); }
  void TearDown() override {
    Downloader::setRetryPause(std::chrono::milliseconds(15000));
    // The cancel request is global as well; left set, it would reach into the tests that run after
    // the one that cancelled.
    Progress::resetCancel();
  }
};

// ---- Picking the builds

// Tarvo releases A (1.0) and B (2.0); the backup addon fits Tarvo 1.x and
// has one build, for Debian 12 x86_64.
Files pickingCatalogue(bool withAddon) {
  // Config paths are relative to the file that holds them: 1.0/deb.build.inf3 in tarvo/tarvo.inf3
  // is the source file tarvo/1.0/deb.build.inf3. The two Debian builds of A differ only in their
  // environment, so the one addon build fits both.
  Files files = {
      {"products.inf3",
       "<vendors><vendor><products>"
       "<product id=\"tarvo\" name=\"Tarvo\" reference=\"tarvo/tarvo.inf3\"/>" +
           std::string(withAddon ? "<addon id=\"backup\" name=\"Backup\" reference=\"addons/backup.inf3\"/>" : "") +
           "</products></vendor></vendors>\n"},
      {"tarvo/tarvo.inf3",
       "<product id=\"tarvo\" name=\"Tarvo\">"
       "<keypackages><keypackage>tarvo-core</keypackage></keypackages>"
       "<release id=\"A\" name=\"Tarvo 1.0\" version=\"1.0\" upgrade_allowed_from=\"0.1\">"
       "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" config=\"1.0/deb.build.inf3\"/>"
       "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" environment=\"alt\" "
       "config=\"1.0/deb-alt.build.inf3\"/>"
       "<build os_name=\"Linux\" os_vendor=\"CentOS\" os_version=\"5\" os_arch=\"x86_64\" config=\"1.0/rpm.build.inf3\"/>"
       "</release>"
       "<release id=\"B\" name=\"Tarvo 2.0\" version=\"2.0\" upgrade_allowed_from=\"0.1\">"
       "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" config=\"2.0/deb2.build.inf3\"/>"
       "</release></product>\n"},
      {"addons/backup.inf3",
       "<addon id=\"backup\"><release id=\"backup-1.0\" name=\"Backup 1.0\" version=\"1.0\">"
       "<compatibility_info><compatible product_id=\"tarvo\" from_version=\"1.0\" to_version=\"1.9\"/>"
       "</compatibility_info>"
       "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" "
       "config=\"backup/1.0/deb.build.inf3\"/></release></addon>\n"},
  };
  for (const std::string config : {"tarvo/1.0/deb.build.inf3", "tarvo/1.0/deb-alt.build.inf3",
                                   "tarvo/1.0/rpm.build.inf3", "tarvo/2.0/deb2.build.inf3",
                                   "addons/backup/1.0/deb.build.inf3"}) {
    // Every build gets the same description with a component that has no packages, so mirroring a
    // build requests the description and nothing more. The addon's description is written even
    // without the addon; nothing refers to it then.
    files[config] = description(component("base"));
  }
  return files;
}

// A request pairs a release ID with the file name of a build's config. IDs are case-sensitive: b
// is missing although B exists. Missing IDs are reported once each and sorted, so b, a, b gives
// 'a' 'b'. Builds are mirrored in catalogue order, not request order, with the addon build last
// and only once although two Debian builds of A call for it.
TEST_F(MirrorTest, RequestsPickBuildsOnceInTheOrderFirstPicked) {
  TempDir root;
  writeFiles(root / "with", pickingCatalogue(true));
  writeFiles(root / "without", pickingCatalogue(false));
  HttpServer server(root.path());
  // The text of an error ends each message with a line end, which the bare catalogue text lacks.
  const std::string buildNotFound = core_test::catalogue("err_build_notfound") + "\n";
  const std::string releaseNotFound = core_test::catalogue("err_rel_notfound") + "\n";
  struct Row {
    std::string name;
    bool withAddon;
    Requests requests;
    std::string failure;  // "" when the run succeeds
    std::string line;     // a level-0 line the run writes once
    Strings mirrored;     // in order
  };
  // In the row that asks twice for deb.build.inf3 the second request finds no build left to match.
  // In the last row release B has version 2.0, outside the addon's range of 1.0 to 1.9, so no
  // addon build follows.
  const std::vector<Row> rows = {
      {"no requests", true, {}, "", "", {}},
      {"build of A asked of B", true, {{"B", "rpm.build.inf3"}}, buildNotFound,
       "Unable to find build rpm.build.inf3 in release B\n", {}},
      {"the same request twice", true, {{"A", "deb.build.inf3"}, {"A", "deb.build.inf3"}}, buildNotFound,
       "Unable to find build deb.build.inf3 in release A\n", {}},
      {"missing releases", true, {{"b", "x"}, {"a", "y"}, {"b", "z"}}, releaseNotFound,
       "Unable to find release with ID(s)  'a' 'b'\n", {}},
      {"missing releases, no addon", false, {{"b", "x"}, {"A", "rpm.build.inf3"}, {"a", "y"}, {"b", "z"}},
       releaseNotFound, "Unable to find release with ID(s)  'a' 'b'\n", {}},
      {"walking order, one addon build for two builds", true,
       {{"B", "deb2.build.inf3"}, {"A", "rpm.build.inf3"}, {"A", "deb-alt.build.inf3"}, {"A", "deb.build.inf3"}},
       "", "",
       {"tarvo/1.0/deb.build.inf3", "tarvo/1.0/deb-alt.build.inf3", "tarvo/1.0/rpm.build.inf3",
        "tarvo/2.0/deb2.build.inf3", "addons/backup/1.0/deb.build.inf3"}},
      {"an addon that does not fit", true, {{"B", "deb2.build.inf3"}}, "", "", {"tarvo/2.0/deb2.build.inf3"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = row.withAddon ? "with" : "without";
    TempDir target;
    // Each row has a target of its own, so files of an earlier row can't hide a download that did
    // not happen.
    const Outcome outcome = mirrorRun(server.url("/files/" + dir + "/products.inf3"), target.path(), row.requests);
    if (row.failure.empty()) {
      EXPECT_FALSE(outcome.failure.has_value()) << outcome.failureText();
    } else {
      ASSERT_TRUE(outcome.failure.has_value());
      EXPECT_EQ(row.failure, outcome.failure->getText());
      // Both kinds of failure, a missing build and a missing release, carry the same codes; the
      // text tells them apart.
      EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), core_test::codes(*outcome.failure));
      EXPECT_EQ(1, download_test::occurrences(outcome.console, row.line)) << outcome.console;
    }
    // For the failing rows this list is empty, even where one request was valid: a single bad
    // request keeps every build from being mirrored.
    EXPECT_EQ(row.mirrored, mirroredIn(outcome.console));
    // Besides the catalogue files, exactly the descriptions mirrored.
    Strings expected = row.mirrored;
    for (const std::string file : {"products.inf3", "tarvo/tarvo.inf3", "addons/backup.inf3"}) {
      // The addon file is read only when products.inf3 refers to it.
      if (row.withAddon || file != "addons/backup.inf3") expected.push_back(file);
    }
    // The mirrored builds are in walking order, while treeOf returns sorted paths.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, treeOf(target.path()));
  }
}

// Neither picked build leads to an addon build, each for another reason: the CentOS build of A has
// no counterpart in the addon, and B falls outside the versions the addon fits. The log has to
// tell these two cases apart.
TEST_F(MirrorTest, AddonWalkShowsWhyNothingWasAdded) {
  TempDir root;
  writeFiles(root.path(), pickingCatalogue(true));
  HttpServer server(root.path());
  TempDir target;
  const Outcome outcome =
      mirrorRun(server.url("/files/products.inf3"), target.path(), {{"A", "rpm.build.inf3"}, {"B", "deb2.build.inf3"}});
  ASSERT_FALSE(outcome.failure.has_value()) << outcome.failureText();
  // The system is printed with its own output operator, so the expected log lines follow its
  // format instead of repeating it here.
  std::ostringstream centos;
  centos << Opsys("Linux", "CentOS", "5", "x86_64", "");
  const std::string log = outcome.log;
  EXPECT_NE(std::string::npos, log.find("DEBUG: mirror: visit addon backup-1.0\n"));
  // B is no Tarvo 1.x: only A's entry is tried, and its CentOS build finds
  // no addon build.
  EXPECT_EQ(1, download_test::occurrences(log, "DEBUG: do mirror for backup-1.0\n"));
  EXPECT_NE(std::string::npos,
            log.find("DEBUG: iterate build for Linux CentOS 5 x86_64 (tarvo/1.0/rpm.build.inf3) (opsys " +
                     centos.str() + ")\n"));
  EXPECT_NE(std::string::npos, log.find("DEBUG: no build for " + centos.str() + " in backup-1.0\n"));
  EXPECT_EQ(std::string::npos, log.find("added to 'addons_to_mirror'"));
  // An addon without a fitting build is no failure; the picked release builds are still mirrored.
  EXPECT_EQ((Strings{"tarvo/1.0/rpm.build.inf3", "tarvo/2.0/deb2.build.inf3"}), mirroredIn(outcome.console));
}

// The release and the addon hold the same Build object, which no catalogue file can express, so
// the catalogue is put together in code and the server has only the build description.
TEST_F(MirrorTest, ReleaseBuildChosenAgainAsAnAddonBuildIsMirroredOnce) {
  TempDir root;
  writeFiles(root.path(), {{"x/shared.build.inf3", description(component("base"))}});
  HttpServer server(root.path());
  const auto product = boost::make_shared<Product>("tarvo", "Tarvo");
  const auto release = boost::make_shared<Release>(product, "A", "A", "1.0", "0.1");
  const auto shared = boost::make_shared<Build>(release, "Linux", "Debian", "12", "x86_64", "", "",
                                                "x/shared.build.inf3", "");
  release->addBuild(shared);
  const auto addon = boost::make_shared<Addon>("backup", "Backup", "1.0", false);
  // Release A has version 1.0, the lower end of this range, so the addon fits it.
  addon->addCompatible("tarvo", "1.0", "1.9");
  // The same pointer as in the release, not an equal build.
  addon->builds.push_back(shared);
  const BuildManager catalogue(BuildManager::ReleaseList{release}, BuildManager::AddonList{addon});
  TempDir target;
  const Outcome outcome = observe([&] {
    Mirror mirror(mirrorFetcher(server.url("/files/"), target.path()), {{"A", "shared.build.inf3"}});
    catalogue.accept(mirror);
    mirror.doMirror();
  });
  ASSERT_FALSE(outcome.failure.has_value()) << outcome.failureText();
  // Shows that the addon walk did pick the build. Without this check the single download below
  // could also mean that the addon was never considered.
  EXPECT_NE(std::string::npos, outcome.log.find("added to 'addons_to_mirror'"));
  EXPECT_EQ(Strings{"x/shared.build.inf3"}, mirroredIn(outcome.console));
  EXPECT_EQ(1, server.count("/files/x/shared.build.inf3"));
}

// ---- The steps of one build

// The scripted server over a scratch directory whose rows each hold a
// small update source in a directory of their own.
class StepsTest : public MirrorTest {
 protected:
  // One scenario. The later members have defaults, so a row that expects success, no log line and
  // no patches can stop after the requests.
  struct Row {
    std::string name;
    Files files;             // the row's source; the description is "p/1.0/b.build.inf3"
    Strings requests;        // every request, relative to the row's source
    std::string failure = "";  // the text ending the run, "" for none
    std::string line = "";     // a line the log must hold, "" for none
    Strings patches = {};    // patch descriptions mirrored before the build
    Strings notKept = {};    // requested files that must not be in the mirror
  };

  // Mirrors row.files' description as Mirror::doMirror does and checks the
  // requests, the failure and the tree.
  void check(const Row& row) {
    SCOPED_TRACE(row.name);
    // All rows of a test share one server, so each gets its own directory, row1, row2 and so on.
    // Its requests can then be told from those of earlier rows by their prefix.
    const std::string dir = "row" + std::to_string(++rowCount_);
    writeFiles(root_ / dir, row.files);
    TempDir target;
    const Outcome outcome = observe([&] {
      // Creating the context already fetches and reads the build description, which is why it
      // comes first in the requests of every row, even before the patch descriptions.
      MirrorBuildContext context(mirrorFetcher(server_.url("/files/" + dir + "/"), target.path()),
                                 "p/1.0/b.build.inf3", true);
      // The patches use the same context as the build. A failure here ends the run before
      // mirrorBuild starts.
      for (const std::string& patches : row.patches) mirrorPatches(context, patches);
      mirrorBuild(context);
    });
    EXPECT_EQ(row.failure, outcome.failureText());
    if (!row.line.empty()) {
      EXPECT_NE(std::string::npos, outcome.log.find(row.line)) << outcome.log;
    }
    const Strings requests = requestsBelow(server_, "/files/" + dir + "/");
    // The list is compared in order and includes requests that got a 404, so it also shows where a
    // run stopped.
    EXPECT_EQ(row.requests, requests);
    // Every file that was served is in the mirror, byte for byte, unless
    // the row says otherwise; nothing else is.
    std::set<std::string> kept;
    for (const std::string& request : requests) {
      // A request for a file the source lacks leaves nothing in the mirror, so it does not count
      // as kept.
      if (row.files.count(request) != 0 &&
          std::find(row.notKept.begin(), row.notKept.end(), request) == row.notKept.end()) {
        // The set drops repeated requests and sorts the paths, which gives the same order as
        // treeOf.
        kept.insert(request);
      }
    }
    EXPECT_EQ(Strings(kept.begin(), kept.end()), treeOf(target.path()));
    for (const std::string& file : kept) {
      EXPECT_EQ(row.files.at(file), core_test::read_file(target / file)) << file;
    }
  }

  // Has to stay above the server, which takes its path: members are initialized in the order of
  // their declaration.
  TempDir root_;
  HttpServer server_{root_.path()};
  // Number of the row last checked. A test that needs the URL of its next row adds one to it.
  int rowCount_ = 0;
};

// The directory of this path is the base for the rest: with build_dir "dist" the packages of the
// build are below p/1.0/dist.
const char kConfig[] = "p/1.0/b.build.inf3";

// Each part is mirrored in turn: the packages of a component with its bootstrapper package last,
// the next component, then the header list of build_dir, and after that updates and thirdparty,
// each with packages before headers. The package without a digest is not requested although the
// source has it, and a SHA-256 in the md5 attribute is accepted.
TEST_F(StepsTest, PackagesAndHeaderListsLandAroundTheDescription) {
  const std::string a = "package a\n";
  const std::string epoch = "package with an epoch in its name\n";
  const std::string boot = "bootstrapper package\n";
  const std::string b = "package b\n";
  const std::string u = "update package\n";
  const std::string t = "thirdparty package\n";
  const std::string sha = "package given by its SHA-256\n";
  check({"components, updates, thirdparty",
         {{kConfig, description(component("a", package("a.sh", md5_text(a)) + package("nomd5.sh", "") +
                                                     package("sha.sh", sha256_text(sha)) +
                                                     package("pkgs/e-1:1.0-1.sh", md5_text(epoch)) +
                                                     "<bootstrapper>" + package("boot.sh", md5_text(boot)) +
                                                     "</bootstrapper>") +
                                    component("b", package("b.sh", md5_text(b))) +
                                    "<updates updates_dir=\"upd\" headers_file=\"uh.xml\">" +
                                    package("u.sh", md5_text(u)) + "</updates>" +
                                    "<thirdparty thirdparty_dir=\"tp\" headers_file=\"th.xml\">" +
                                    package("t.sh", md5_text(t)) + "</thirdparty>",
                                "headers_file=\"headers.xml\"")},
          {"p/1.0/dist/a.sh", a},
          {"p/1.0/dist/nomd5.sh", "not mirrored\n"},
          {"p/1.0/dist/sha.sh", sha},
          {"p/1.0/dist/pkgs/e-1:1.0-1.sh", epoch},
          {"p/1.0/dist/boot.sh", boot},
          {"p/1.0/dist/b.sh", b},
          {"p/1.0/dist/headers.xml", "headers\n"},
          {"p/1.0/upd/u.sh", u},
          {"p/1.0/upd/uh.xml", "update headers\n"},
          {"p/1.0/tp/t.sh", t},
          {"p/1.0/tp/th.xml", "thirdparty headers\n"}},
         {kConfig, "p/1.0/dist/a.sh", "p/1.0/dist/sha.sh", "p/1.0/dist/pkgs/e-1:1.0-1.sh", "p/1.0/dist/boot.sh", "p/1.0/dist/b.sh",
          "p/1.0/dist/headers.xml", "p/1.0/upd/u.sh", "p/1.0/upd/uh.xml", "p/1.0/tp/t.sh", "p/1.0/tp/th.xml"},
         "",
         "Updating the mirror for p/1.0/b.build.inf3\n"});
}

// The index path starts at the source root, not at the description. The words "debian bookworm
// main" with x86_64 give debian/dists/bookworm/main/binary-amd64/Packages.gz; for i386 the last
// directory is binary-i386. Quotes around a word are dropped. With only two words there is no
// index, just a message in the log, and the packages still follow.
TEST_F(StepsTest, DebianIndexFromTheSourceRoot) {
  const std::string deb = "a debian package\n";
  const std::string first = component("base", package("x_1.0_amd64.deb", md5_text(deb)));
  // All three indexes are present for every variant, so a wrong choice would be served and show up
  // both in the requests and in the tree.
  const Files common = {{"p/1.0/dist/x_1.0_amd64.deb", deb},
                        {"debian/bookworm/Packages.gz", "index 1\n"},
                        {"debian/dists/bookworm/main/binary-amd64/Packages.gz", "index 2\n"},
                        {"debian/dists/bookworm/main/binary-i386/Packages.gz", "index 3\n"}};
  struct Variant {
    std::string attributes;
    std::string arch;
    std::string index;  // "" for none
  };
  for (const Variant& variant : std::vector<Variant>{
           {"apt_repository=\"bookworm\"", "x86_64", "debian/bookworm/Packages.gz"},
           {"apt_source=\"debian bookworm main\"", "x86_64", "debian/dists/bookworm/main/binary-amd64/Packages.gz"},
           {"apt_source=\"debian 'bookworm' main\"", "i386", "debian/dists/bookworm/main/binary-i386/Packages.gz"},
           {"apt_source=\"debian bookworm\"", "x86_64", ""}}) {
    Files files = common;
    files[kConfig] = description(first, variant.attributes, "Debian", variant.arch);
    Strings requests = {kConfig};
    // The Debian index is requested before the packages, unlike the Yum metadata, which follows
    // them.
    if (!variant.index.empty()) requests.push_back(variant.index);
    requests.push_back("p/1.0/dist/x_1.0_amd64.deb");
    check({variant.attributes + " " + variant.arch, files, requests, "",
           variant.index.empty() ? core_test::catalogue("err_apt_reference") + "\n" : ""});
  }
}

// The first component has no packages, so there is no first package to go by. No Debian index is
// requested in spite of apt_repository, and no Yum index in spite of the rpm file in the second
// component.
TEST_F(StepsTest, FirstPackageOfTheFirstComponentDecidesTheIndexes) {
  const std::string rpm = "an rpm package\n";
  check({"first component without packages",
         {{kConfig, description(component("keys") + component("base", package("x.rpm", md5_text(rpm))),
                                "apt_repository=\"bookworm\"", "Debian")},
          {"p/1.0/dist/x.rpm", rpm}},
         {kConfig, "p/1.0/dist/x.rpm"},
         ""});
}

TEST_F(StepsTest, YumMetadataIsEveryFileItsIndexNames) {
  // An index naming one file twice and one file the source lacks.
  const std::string partial =
      "<repomd><data type=\"primary\"><location href=\"repodata/x-primary.xml.gz\"/></data>"
      "<data type=\"group\"><location href=\"repodata/x-primary.xml.gz\"/></data>"
      "<data type=\"other\"><location href=\"repodata/missing.xml.gz\"/></data></repomd>\n";
  const std::string rpm = "an rpm package\n";
  const std::string first = component("base", package("x.rpm", md5_text(rpm)));
  const Files common = {{"p/1.0/dist/x.rpm", rpm},
                        {"p/1.0/dist/repodata/repomd.xml",
                         "<repomd><data type=\"primary\"><location href=\"repodata/a-primary.xml.gz\"/></data>"
                         "<data type=\"primary_db\"><location href=\"repodata/b-primary.sqlite.bz2\"/>"
                         "</data></repomd>\n"},
                        {"p/1.0/dist/repodata/a-primary.xml.gz", "primary\n"},
                        {"p/1.0/dist/repodata/b-primary.sqlite.bz2", "database\n"}};
  Files updates = common;
  updates[kConfig] = description(first + "<updates updates_dir=\"upd\"/>", "");
  // An index without data elements is valid and leads to no further request.
  updates["p/1.0/upd/repodata/repomd.xml"] = "<repomd/>\n";
  updates["p/1.0/tp/repodata/repomd.xml"] = partial;
  updates["p/1.0/tp/repodata/x-primary.xml.gz"] = "x\n";
  Files thirdparty = updates;
  thirdparty[kConfig] = description(first + "<updates updates_dir=\"upd\"/><thirdparty thirdparty_dir=\"tp\"/>");
  // The directories are taken in the order dist, updates, thirdparty. The file named twice is
  // requested once and stays in the mirror. The missing one ends the step with a warning only, and
  // the index that names it is not kept, so the mirror has no index pointing at an absent file.
  check({"index naming a missing file: nothing after it, and no index",
         thirdparty,
         {kConfig, "p/1.0/dist/x.rpm", "p/1.0/dist/repodata/repomd.xml", "p/1.0/dist/repodata/a-primary.xml.gz",
          "p/1.0/dist/repodata/b-primary.sqlite.bz2", "p/1.0/upd/repodata/repomd.xml",
          "p/1.0/tp/repodata/repomd.xml", "p/1.0/tp/repodata/x-primary.xml.gz",
          "p/1.0/tp/repodata/missing.xml.gz"},
         "",
         "Warning: repomd not mirrored: Failed to download the package ",
         {},
         {"p/1.0/tp/repodata/repomd.xml"}});
  // There is no updates element here, so the second index is looked for beside the description, in
  // p/1.0/repodata. The source has none, which gives a warning and not a failure.
  Files plain = common;
  plain[kConfig] = description(first);
  check({"without updates_dir the description's own directory",
         plain,
         {kConfig, "p/1.0/dist/x.rpm", "p/1.0/dist/repodata/repomd.xml", "p/1.0/dist/repodata/a-primary.xml.gz",
          "p/1.0/dist/repodata/b-primary.sqlite.bz2", "p/1.0/repodata/repomd.xml"},
         "",
         "Warning: repomd not mirrored: Failed to download the package "});
  // The data element has no location. The XML error becomes a warning, the index is not kept, and
  // the second directory is not tried any more: p/1.0/repodata/repomd.xml is missing from the
  // requests.
  Files broken = common;
  broken[kConfig] = description(first);
  broken["p/1.0/dist/repodata/repomd.xml"] = "<repomd><data type=\"primary\"></data></repomd>\n";
  check({"an index that does not read",
         broken,
         {kConfig, "p/1.0/dist/x.rpm", "p/1.0/dist/repodata/repomd.xml"},
         "",
         "Warning: repomd not mirrored: There is no child element 'location' in tag 'data'\n",
         {},
         {"p/1.0/dist/repodata/repomd.xml"}});
}

#ifdef ZIRADIZI_RPM_FIXTURES_DIR
// Runs the step against metadata written by the real tool, in both of its naming styles. The
// expected requests are taken from the generated indexes, because hashed names can't be written
// down in advance.
TEST_F(StepsTest, YumMetadataOfCreaterepo) {
  // createrepo_c's defaults (hashed names, databases) in dist, simple names
  // without databases in upd.
  TempDir repos;
  for (const std::string dir : {"dist", "upd"}) {
    fs::create_directories(repos / dir);
    fs::copy_file(std::string(ZIRADIZI_RPM_FIXTURES_DIR) + "/beta-0.9-1.noarch.rpm", repos / dir + "/beta.rpm");
  }
  int status = 0;
  // The slash binds tighter than the plus, so the directory paths are formed before the command
  // text is joined. Because of the && a failure of either call shows in the one status.
  core_test::command_output("createrepo_c -q " + repos / "dist" + " && createrepo_c -q --simple-md-filenames "
                            "--no-database " + repos / "upd",
                            &status);
  // Without metadata the rest of the test would have nothing to compare, so it stops here.
  ASSERT_EQ(0, status);
  Files files;
  Strings metadata[2];
  for (int i = 0; i < 2; ++i) {
    const std::string dir = i == 0 ? "dist" : "upd";
    for (const std::string& file : treeOf(repos / dir + "/repodata")) {
      // Copies the metadata to where the step looks for it: repodata below build_dir for dist, and
      // below updates_dir for upd.
      files["p/1.0/" + dir + "/repodata/" + file] = core_test::read_file(repos / dir + "/repodata/" + file);
    }
    // The index first, then its files in its order.
    const std::string index = files["p/1.0/" + dir + "/repodata/repomd.xml"];
    metadata[i].push_back("p/1.0/" + dir + "/repodata/repomd.xml");
    // The names are taken out with a plain pattern and not with the XML reader the step uses, so a
    // mistake in reading would not be repeated in the expectation.
    const std::regex href("href=\"([^\"]+)\"");
    for (std::sregex_iterator m(index.begin(), index.end(), href), end; m != end; ++m) {
      // Each href already starts with repodata/ and is relative to the directory above it, so only
      // that directory goes in front.
      metadata[i].push_back("p/1.0/" + dir + "/" + (*m)[1].str());
    }
  }
  EXPECT_EQ((Strings{"filelists.xml.gz", "other.xml.gz", "primary.xml.gz", "repomd.xml"}),
            treeOf(repos / "upd/repodata"));
  // More than the four files of the simple layout, which shows that the databases are there too.
  EXPECT_GT(treeOf(repos / "dist/repodata").size(), 4u) << "hashed names with databases";
  const std::string rpm = core_test::read_file(repos / "dist/beta.rpm");
  files["p/1.0/dist/beta.rpm"] = rpm;
  files[kConfig] = description(component("base", package("beta.rpm", md5_text(rpm))) + "<updates updates_dir=\"upd\"/>");
  Strings requests = {kConfig, "p/1.0/dist/beta.rpm"};
  // The metadata of build_dir comes before that of updates_dir, both after the package.
  requests.insert(requests.end(), metadata[0].begin(), metadata[0].end());
  requests.insert(requests.end(), metadata[1].begin(), metadata[1].end());
  check({"createrepo_c", files, requests, ""});
}
#endif

// The archives come first, then what the distfiles index lists, then the packages indexes of
// build_dir and updates_dir. An index is a plain list of paths relative to its own directory. The
// one for distfiles has an empty line, which is skipped, and a last line without a line end, which
// still counts.
TEST_F(StepsTest, FreeBsdPortsArchivesAndIndexedDirectories) {
  const std::string ports = "<ports freebsd-ports-date=\"2011-01-01\"><archive filename=\"ports.tgz\"/>"
                            "<archive filename=\"lumrod.tgz\"/></ports><updates updates_dir=\"upd\"/>";
  const Files whole = {{kConfig, description(component("base") + ports, "", "FreeBSD", "i386")},
                       {"p/1.0/dist/ports.tgz", "ports\n"},
                       {"p/1.0/dist/lumrod.tgz", "lumrod\n"},
                       {"p/1.0/dist/distfiles/index", "a.tgz\n\nsub/b.tgz"},
                       {"p/1.0/dist/distfiles/a.tgz", "a\n"},
                       {"p/1.0/dist/distfiles/sub/b.tgz", "b\n"},
                       {"p/1.0/dist/packages/index", "All/p.tbz\n"},
                       {"p/1.0/dist/packages/All/p.tbz", "p\n"},
                       {"p/1.0/upd/packages/index", "q.tbz\n"},
                       {"p/1.0/upd/packages/q.tbz", "q\n"}};
  const Strings archives = {kConfig, "p/1.0/dist/ports.tgz", "p/1.0/dist/lumrod.tgz"};
  const Strings distfiles = {"p/1.0/dist/distfiles/index", "p/1.0/dist/distfiles/a.tgz",
                             "p/1.0/dist/distfiles/sub/b.tgz"};
  Strings all = archives;
  all.insert(all.end(), distfiles.begin(), distfiles.end());
  // Copied at this point, before the packages are added, because it serves as the start of the
  // list for the row without a packages index.
  Strings old = all;
  all.insert(all.end(), {"p/1.0/dist/packages/index", "p/1.0/dist/packages/All/p.tbz",
                         "p/1.0/upd/packages/index", "p/1.0/upd/packages/q.tbz"});
  check({"every index", whole, all, ""});

  // A missing packages index is only a warning, but it ends the step: the index in updates_dir
  // exists and is still not requested.
  Files withoutPackages = whole;
  withoutPackages.erase("p/1.0/dist/packages/index");
  old.push_back("p/1.0/dist/packages/index");
  check({"no packages index in build_dir", withoutPackages, old, "",
         "Warning (mirror for old build?): Failed to download the package "});

  // A missing distfiles index, in contrast, ends the whole run with the download error, and no
  // packages index is tried.
  Files withoutDistfiles = whole;
  withoutDistfiles.erase("p/1.0/dist/distfiles/index");
  Strings stopped = archives;
  stopped.push_back("p/1.0/dist/distfiles/index");
  // The failure text holds the full URL. The row's number is counted up inside check, so the
  // directory is one ahead of the counter here.
  const std::string url = server_.url("/files/row" + std::to_string(rowCount_ + 1) + "/p/1.0/dist/distfiles/index");
  check({"no distfiles index", withoutDistfiles, stopped,
         "Failed to download the package " + url + ":\nThe requested URL returned error: 404\n"});
}

// An included description is mirrored whole, with its own includes and packages, before the
// packages of its includer. Hence all three descriptions come first and then t.sh, o.sh and d.sh,
// from the innermost outwards. Each uses the dist directory beside itself. The second case reaches
// the first description again by way of "..", so the check for a loop can't rely on equal spelling
// of the paths.
TEST_F(StepsTest, IncludesAreRelativeToTheirIncluder) {
  check({"two levels",
         {{kConfig, description("<include config=\"inc/one.build.inf3\"/>" +
                                component("d", package("d.sh", md5_text("d\n"))))},
          {"p/1.0/inc/one.build.inf3", description("<include config=\"two/two.build.inf3\"/>" +
                                                   component("o", package("o.sh", md5_text("o\n"))))},
          {"p/1.0/inc/two/two.build.inf3", description(component("t", package("t.sh", md5_text("t\n"))))},
          {"p/1.0/dist/d.sh", "d\n"},
          {"p/1.0/inc/dist/o.sh", "o\n"},
          {"p/1.0/inc/two/dist/t.sh", "t\n"}},
         {kConfig, "p/1.0/inc/one.build.inf3", "p/1.0/inc/two/two.build.inf3", "p/1.0/inc/two/dist/t.sh",
          "p/1.0/inc/dist/o.sh", "p/1.0/dist/d.sh"},
         "",
         "Updating the mirror for two/two.build.inf3\n"});
  // A description that includes itself would be mirrored without end.
  check({"itself, further down",
         {{kConfig, description("<include config=\"inc/one.build.inf3\"/>")},
          {"p/1.0/inc/one.build.inf3", description("<include config=\"../b.build.inf3\"/>")}},
         // libcurl asks for the path without its "..".
         {kConfig, "p/1.0/inc/one.build.inf3", kConfig},
         "The build description p/1.0/inc/../b.build.inf3 includes itself.\n"});
}

// Only the first package of each patch counts, so no.bin of the second package is not requested. A
// file element with no name or an empty one is skipped, other elements are ignored, and a product
// without patches is accepted.
TEST_F(StepsTest, PatchDescriptionsAndTheirFiles) {
  const std::string build = description(component("base"));
  check({"files relative to the patch description",
         {{kConfig, build},
          {"p/b.patches.xml",
           "<patches><product><patch><package><file name=\"f/one.bin\"/><file/><file name=\"\"/>"
           "<other name=\"no.bin\"/></package></patch><patch><package><file name=\"two.bin\"/></package>"
           "<package><file name=\"no.bin\"/></package></patch></product><product/></patches>\n"},
          {"p/f/one.bin", "one\n"},
          {"p/two.bin", "two\n"}},
         {kConfig, "p/b.patches.xml", "p/f/one.bin", "p/two.bin"},
         "",
         "",
         {"p/b.patches.xml"}});
  // The patch description is downloaded before it is read, so it stays in the mirror although
  // reading it ends the run.
  check({"another root",
         {{kConfig, build}, {"p/b.patches.xml", "<patch/>\n"}},
         {kConfig, "p/b.patches.xml"},
         "Root element name not match",
         "",
         {"p/b.patches.xml"}});
  check({"a patch without package",
         {{kConfig, build}, {"p/b.patches.xml", "<patches><product><patch/></product></patches>\n"}},
         {kConfig, "p/b.patches.xml"},
         internal_error("Mirror", 477).getText(),
         "",
         {"p/b.patches.xml"}});
}

// Does not go through check, because the record has to be changed between creating the context and
// mirroring the build.
TEST_F(StepsTest, DescriptionWithoutComponentsMirrorsOnlyItself) {
  // The reader refuses such a description, so the record is emptied here.
  writeFiles(root_.path(), {{kConfig, description(component("base", package("a.sh", md5_text("a\n"))))},
                            {"p/1.0/dist/a.sh", "a\n"}});
  TempDir target;
  ::testing::internal::CaptureStderr();
  MirrorBuildContext context(mirrorFetcher(server_.url("/files/"), target.path()), kConfig, true);
  // The description was read when the context was created, so emptying the record now affects the
  // steps but not the file already in the mirror.
  context.description.components.clear();
  mirrorBuild(context);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Strings{kConfig}, requestsBelow(server_, "/files/"));
  EXPECT_EQ(Strings{kConfig}, treeOf(target.path()));
}

// ---- Second runs, failures, cancellation

// One release A with one CentOS build whose packages all have their MD5.
class MirrorRunsTest : public MirrorTest {
 protected:
  // The base class part has to run as well, or failed downloads would wait for the long pause
  // between attempts.
  void SetUp() override {
    MirrorTest::SetUp();
    files_ = pickingCatalogue(false);
    // Replaces the description without packages that the shared catalogue gives this build.
    files_["tarvo/1.0/rpm.build.inf3"] = description(
        component("base", package("one.rpm", md5_text(one_)) + package("pkgs/zf-epoch-1:1.0-1.i386.rpm", md5_text(two_)) +
                              package("three.rpm", md5_text(three_))),
        "headers_file=\"headers.xml\"");
    files_["tarvo/1.0/dist/one.rpm"] = one_;
    files_["tarvo/1.0/dist/pkgs/zf-epoch-1:1.0-1.i386.rpm"] = two_;
    files_["tarvo/1.0/dist/three.rpm"] = three_;
    files_["tarvo/1.0/dist/headers.xml"] = "headers\n";
    // An rpm package leads to Yum indexes in build_dir and, as there is no updates_dir, beside the
    // description. Both exist and name no files, so no warning gets in the way.
    files_["tarvo/1.0/dist/repodata/repomd.xml"] = "<repomd/>\n";
    files_["tarvo/1.0/repodata/repomd.xml"] = "<repomd/>\n";
    writeFiles(root_.path(), files_);
  }

  Outcome run() { return mirrorRun(server_.url("/files/products.inf3"), target_.path(), {{"A", "rpm.build.inf3"}}); }
  // The same run by way of the server's /slow/ paths. The prefix belongs to the source, so the
  // files land in the same places as with run().
  Outcome runSlowly() {
    return mirrorRun(server_.url("/slow/products.inf3"), target_.path(), {{"A", "rpm.build.inf3"}});
  }

  // The mirrored files, which must be those of the source.
  Strings mirrored() const {
    const Strings tree = treeOf(target_.path());
    for (const std::string& file : tree) {
      EXPECT_NE(0u, files_.count(file)) << file;
      // An unknown file has already failed the line above; without this check at() would throw for
      // it.
      if (files_.count(file) != 0) {
        EXPECT_EQ(files_.at(file), core_test::read_file(target_ / file)) << file;
      }
    }
    return tree;
  }

  // The package contents are members because the description needs their MD5 and the source needs
  // their bytes.
  const std::string one_ = core_test::pattern(3000);
  const std::string two_ = "two\n";
  const std::string three_ = core_test::pattern(20 * 1024);
  Files files_;
  // The source directory is declared before the server that takes its path, since initialization
  // follows this order.
  TempDir root_;
  TempDir target_;
  HttpServer server_{root_.path()};
};

TEST_F(MirrorRunsTest, SecondRunRequestsOnlyFilesWithoutAnMd5) {
  // New files are usually created with mode 0666, from which this mask takes the write bits for
  // group and others. That leaves the 0644 checked below, whatever mask the tests were started
  // with.
  const core_test::ScopedUmask umask(022);
  const Outcome first = run();
  ASSERT_FALSE(first.failure.has_value()) << first.failureText();
  const Strings tree = mirrored();
  EXPECT_EQ((Strings{"products.inf3", "tarvo/1.0/dist/headers.xml", "tarvo/1.0/dist/one.rpm",
                     "tarvo/1.0/dist/pkgs/zf-epoch-1:1.0-1.i386.rpm", "tarvo/1.0/dist/repodata/repomd.xml",
                     "tarvo/1.0/dist/three.rpm", "tarvo/1.0/repodata/repomd.xml", "tarvo/1.0/rpm.build.inf3",
                     "tarvo/tarvo.inf3"}),
            tree);
  for (const std::string& file : tree) EXPECT_EQ(0644u, core_test::mode_of(target_ / file)) << file;

  // The server's list goes on growing over both runs, so the second run is everything after this
  // position.
  const std::size_t before = server_.requests().size();
  const Outcome second = run();
  ASSERT_FALSE(second.failure.has_value()) << second.failureText();
  EXPECT_EQ(tree, mirrored());
  const Strings all = server_.requests();
  const Strings again(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  // Six of the nine files are requested again. The three packages match their MD5 and are left
  // alone; the catalogue files, the header list and the indexes have no digest to compare with.
  EXPECT_EQ((Strings{"/files/products.inf3", "/files/tarvo/tarvo.inf3", "/files/tarvo/1.0/rpm.build.inf3",
                     "/files/tarvo/1.0/dist/headers.xml", "/files/tarvo/1.0/dist/repodata/repomd.xml",
                     "/files/tarvo/1.0/repodata/repomd.xml"}),
            again);
  for (const std::string rel : {"one.rpm", "pkgs/zf-epoch-1:1.0-1.i386.rpm", "three.rpm"}) {
    // A package that is not downloaded again still gets its completed line.
    EXPECT_NE(std::string::npos, second.console.find("File downloading tarvo/1.0/dist/" + rel + ": completed.\n"))
        << rel;
  }
}

// The three parts build on one target directory, and each puts back what the part before it took
// from the source. The order of the parts matters.
TEST_F(MirrorRunsTest, FailedRunsLeaveOnlyWholeFiles) {
  // A package missing mid-run.
  fs::remove(root_ / "tarvo/1.0/dist/pkgs/zf-epoch-1:1.0-1.i386.rpm");
  Outcome outcome = run();
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_NE(std::string::npos,
            outcome.failure->getText().find("/files/tarvo/1.0/dist/pkgs/zf-epoch-1:1.0-1.i386.rpm:\n"))
      << outcome.failure->getText();
  // Packages are fetched in the order of the description, so one.rpm is there, while three.rpm,
  // the header list and the indexes were never reached.
  EXPECT_EQ((Strings{"products.inf3", "tarvo/1.0/dist/one.rpm", "tarvo/1.0/rpm.build.inf3", "tarvo/tarvo.inf3"}),
            mirrored());
  core_test::write_file(root_ / "tarvo/1.0/dist/pkgs/zf-epoch-1:1.0-1.i386.rpm", two_);

  // A header list mirrored before and missing now keeps its earlier copy.
  ASSERT_FALSE(run().failure.has_value());
  // A complete run has just filled the mirror, so the packages pass by their MD5 and the header
  // list is the first file of the build to fail.
  fs::remove(root_ / "tarvo/1.0/dist/headers.xml");
  outcome = run();
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_NE(std::string::npos, outcome.failure->getText().find("/files/tarvo/1.0/dist/headers.xml:\n"));
  EXPECT_EQ("headers\n", core_test::read_file(target_ / "tarvo/1.0/dist/headers.xml"));
  // Called for its checks alone: whatever is in the mirror has to match the source as first
  // written.
  mirrored();

  // A package that arrives with another MD5.
  fs::remove_all(target_.path() + "/tarvo/1.0/dist");
  core_test::write_file(root_ / "tarvo/1.0/dist/headers.xml", "headers\n");
  // The description still has the MD5 of the earlier content.
  core_test::write_file(root_ / "tarvo/1.0/dist/three.rpm", "changed\n");
  outcome = run();
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(core_test::catalogue("err_mk5check", target_ / "tarvo/1.0/dist/three.rpm") + "\n",
            outcome.failure->getText());
  // The file with the wrong content must not stay, or the mirror would hold a package that
  // contradicts its description.
  EXPECT_FALSE(core_test::lexists(target_ / "tarvo/1.0/dist/three.rpm"));
  mirrored();
}

TEST_F(MirrorRunsTest, CancelledRunLeavesNoPartialFile) {
  // Shared by the test and the watching thread, hence atomic.
  std::atomic<bool> stop{false};
  std::thread canceller([&] {
    while (!stop) {
      for (const std::string& file : treeOf(target_.path())) {
        // The temporary name shows that the transfer of the third package has begun and not yet
        // ended, which is the moment to cancel. It is also the largest package, at 20 KB.
        if (file.find(".three.rpm.part-") != std::string::npos) {
          Progress::requestCancel(0);
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const Outcome outcome = runSlowly();
  // Has to be set before join. If the run ends without the temporary file being seen, the watcher
  // would otherwise loop for good and join would not return.
  stop = true;
  canceller.join();
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ("Interrupted by user\n", outcome.failure->getText());
  // The two packages before the cancelled one are complete. No temporary file is left, and the
  // header list and the indexes, which come later, were not fetched.
  EXPECT_EQ((Strings{"products.inf3", "tarvo/1.0/dist/one.rpm", "tarvo/1.0/dist/pkgs/zf-epoch-1:1.0-1.i386.rpm",
                     "tarvo/1.0/rpm.build.inf3", "tarvo/tarvo.inf3"}),
            mirrored());
}

}  // namespace
