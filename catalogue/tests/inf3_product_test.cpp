// The product inf3 file reader: a complete file read into the records, the
// broken variants with their exact errors, and the installer-version check.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/required_installer.h"
#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "log/log.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;

// The incompatible ids hold "oskel" twice, and ReadsProductReleasesBuildsAndBestWith expects the
// list back with the duplicate and the order kept, so the reader must neither sort it nor drop
// repeats. The id "tarvo" and name "Tarvo" differ from the root attributes in kTarvo
// ("tarvo-file-id" and "Ignored"), which lets that test tell the entry's values from the file's.
BuildManager::CatalogueEntry tarvoEntry(const std::string& reference = "tarvo/tarvo.inf3") {
  BuildManager::CatalogueEntry entry("tarvo", "Tarvo", reference);
  entry.incompatible_with = {"oskel", "legacy", "oskel"};
  return entry;
}

// Writes `xml` as the product file of the entry's reference below `dir`.
std::string writeProductFile(const TempDir& dir, const std::string& xml,
                             const std::string& name = "tarvo.inf3") {
  // Callers hand this same string to parseProduct and compare it with currentFile and the log, so
  // the path is built once here. It is independent of the entry's reference: the file lies
  // directly in `dir` even when the reference is "tarvo/tarvo.inf3".
  const std::string path = dir / name;
  core_test::write_file(path, xml);
  return path;
}

// Several elements here are decoys that must not show up in the result: the upgrade_code directly
// under the root, the second product_site, the second compatibility_info and the release
// TARVO_9_4_0, which has no build. Others sit on the edge of what is accepted: an empty third
// keypackages, a disabled_icon without src, an empty release name and deprecated="TRUE" in
// capitals. Changing one of them removes the case that an expectation below depends on.
const char kTarvo[] = R"(<?xml version="1.0"?>
<product id="tarvo-file-id" name="Ignored">
  <upgrade_code>root-level-code</upgrade_code>
  <keypackages>
    <keypackage>tarvo-core</keypackage>
    <keypackage>tarvo-engine</keypackage>
    <upgrade_code>UC-1</upgrade_code>
    <product_code>PC-1</product_code>
  </keypackages>
  <keypackages>
    <keypackage>tarvo-base</keypackage>
    <product_code>PC-2</product_code>
  </keypackages>
  <keypackages/>
  <active_icon src="icons/tarvo.png"/>
  <disabled_icon/>
  <product_site src="https://tarvo.example/"/>
  <product_site src="https://second.example/"/>
  <release id="TARVO_9_3_0" name="Tarvo 9.3.0" version="9.3.0" upgrade_allowed_from="8.2.0">
    <build os_name="Linux" os_vendor="Debian" os_version="12" os_arch="x86_64"
           config="9.3.0/debian-12-x86_64.build.inf3"/>
    <build os_name="Linux" os_vendor="CentOS" os_version="5" os_arch="i386"
           config="9.3.0/centos-5-i386.build.inf3" deprecated="true"/>
  </release>
  <release id="TARVO_9_4_0" name="Tarvo 9.4.0" version="9.4.0" upgrade_allowed_from="8.2.0">
    <compatibility_info><best_with product_id="pagecrafter"><version>9</version></best_with></compatibility_info>
  </release>
  <release id="TARVO_9_5_4" name="" version="9.5.4" upgrade_allowed_from="8.6.0"
           details_url="https://tarvo.example/[LOCALE]/9.5.4">
    <build os_name="FreeBSD" os_vendor="FreeBSD" os_version="8.2" os_arch="i386"
           environment="zb" config="9.5.4/freebsd-8-i386.build.inf3"
           patches="9.5.4/patches.inf3" deprecated="TRUE"/>
    <compatibility_info>
      <best_with product_id="pagecrafter"><version>10.1.0</version><version>10.0.0</version></best_with>
      <best_with product_id="backup"/>
      <best_with product_id="pagecrafter"><version>9.9</version></best_with>
    </compatibility_info>
    <compatibility_info>
      <best_with product_id="ignored"><version>1</version></best_with>
    </compatibility_info>
  </release>
</product>
)";

TEST(ProductInf3, ReadsProductReleasesBuildsAndBestWith) {
  const TempDir dir;
  const std::string path = writeProductFile(dir, kTarvo);
  // Constructed before the parse because the expectations at the end look for lines that
  // parseProduct writes while it runs.
  const LogTail tail;
  // Starting from an empty release list means that `releases` afterwards holds just what this one
  // call added.
  BuildManager catalogue{BuildManager::ReleaseList()};
  catalogue.parseProduct(tarvoEntry(), path);

  EXPECT_EQ(path, catalogue.currentFile);
  // kTarvo has three release elements and one is dropped for having no build, which leaves two.
  // ASSERT leaves the test on a mismatch, so the indexing below cannot run past the end.
  ASSERT_EQ(2u, catalogue.releases.size());
  const boost::shared_ptr<Release> r930 = catalogue.releases[0];
  const boost::shared_ptr<Release> r954 = catalogue.releases[1];

  // The product: the entry's id, name and incompatible ids; key packages,
  // codes, icons and site from the file.
  const boost::shared_ptr<Product> product = r930->prod();
  ASSERT_TRUE(product);
  // This compares the pointers, not the contents: the releases of one file must share a single
  // Product object.
  EXPECT_EQ(product, r954->prod());
  EXPECT_EQ("tarvo", product->id);
  EXPECT_EQ("Tarvo", product->name);
  EXPECT_EQ((std::vector<std::string>{"oskel", "legacy", "oskel"}), product->incompatible_with);
  // An empty keypackages element after the first keeps its place as an empty group, giving three
  // groups of sizes 2, 1 and 0. An empty first group is an error instead, as the "first
  // keypackages empty" row further down shows.
  EXPECT_EQ((std::vector<Product::KeyPackageGroup>{{"tarvo-core", "tarvo-engine"}, {"tarvo-base"}, {}}),
            product->keypackages());
  // "root-level-code" is absent because codes count when they stand inside a keypackages element.
  // They are collected over the groups into one flat list, so PC-1 and PC-2 end up together
  // although they come from different groups.
  EXPECT_EQ((std::vector<std::string>{"UC-1"}), product->upgrade_codes);
  EXPECT_EQ((std::vector<std::string>{"PC-1", "PC-2"}), product->product_codes);
  EXPECT_EQ("icons/tarvo.png", product->active_icon);
  EXPECT_EQ("", product->disabled_icon);
  EXPECT_EQ("https://tarvo.example/", product->product_site);

  // Releases, in document order, without the one that has no build.
  EXPECT_EQ("TARVO_9_3_0", r930->id);
  EXPECT_EQ("Tarvo 9.3.0", r930->name);
  EXPECT_EQ(Version("9.3.0"), r930->version);
  EXPECT_EQ(Version("8.2.0"), r930->upgrade_allowed_from);
  // A missing details_url reads as an empty text, whereas a missing id, name, version or
  // upgrade_allowed_from makes the file fail.
  EXPECT_EQ("", r930->details_url);
  EXPECT_TRUE(r930->best_with.empty());
  EXPECT_EQ("TARVO_9_5_4", r954->id);
  // The name attribute has to be present but may be empty; this release has name="" and is still
  // kept.
  EXPECT_EQ("", r954->name);
  EXPECT_EQ("https://tarvo.example/[LOCALE]/9.5.4", r954->details_url);

  // Builds: configs and patches under the reference's directory.
  ASSERT_EQ(2u, r930->builds.size());
  const Build& debian = *r930->builds[0];
  EXPECT_EQ("build for Linux Debian 12 x86_64 (tarvo/9.3.0/debian-12-x86_64.build.inf3)",
            debian.toString());
  EXPECT_EQ("tarvo", debian.base_dir);
  EXPECT_EQ("", debian.os_release_name);
  // The build refers back to its release through a weak pointer, so lock() must give the very
  // release that holds the build. A strong pointer in both directions would form a cycle and keep
  // both objects alive for good.
  EXPECT_EQ(r930, debian.release.lock());
  EXPECT_FALSE(debian.deprecated);
  EXPECT_TRUE(debian.patches.empty());
  EXPECT_TRUE(r930->builds[1]->deprecated);
  EXPECT_EQ("tarvo/9.3.0/centos-5-i386.build.inf3", r930->builds[1]->config);
  ASSERT_EQ(1u, r954->builds.size());
  const Build& freebsd = *r954->builds[0];
  EXPECT_EQ("zb", freebsd.environment);
  EXPECT_EQ("FreeBSD", freebsd.os_name);
  EXPECT_EQ("8.2", freebsd.os_version);
  // The attribute says "TRUE", while the CentOS build above says "true" and counts as deprecated,
  // so the comparison is case-sensitive.
  EXPECT_FALSE(freebsd.deprecated);
  EXPECT_EQ((std::vector<std::string>{"tarvo/9.5.4/patches.inf3"}), freebsd.patches);

  // The builds read feed the build choice: the deprecated CentOS build is
  // chosen on CentOS 5 but gives no active build; the FreeBSD build fits a
  // FreeBSD 8 container.
  const Opsys centos("Linux", "CentOS", "5.4", "i686", "");
  // The container reports version 5.4 and i686, the build says 5 and i386, so the match is wider
  // than plain equality. selectBestBuild returns the build although it is deprecated;
  // hasActiveBuild is the call that takes the flag into account.
  EXPECT_EQ(r930->builds[1], r930->selectBestBuild(centos));
  EXPECT_FALSE(r930->hasActiveBuild(centos));
  EXPECT_TRUE(r930->hasActiveBuild(Opsys("Linux", "Debian", "12", "x86_64", "")));
  EXPECT_TRUE(r954->hasActiveBuild(Opsys("FreeBSD", "FreeBSD", "8.4", "i386", "zb")));

  // Best-with entries: first compatibility_info only, by product id, reading
  // order within one id.
  const std::vector<std::pair<const std::string, std::string>> expected = {
      {"pagecrafter", "10.1.0"}, {"pagecrafter", "10.0.0"}, {"pagecrafter", "9.9"}};
  // best_with is copied into a vector so that the order is compared as well. Equal keys in a
  // multimap keep their insertion order, hence 10.1.0, 10.0.0, then 9.9 from the later best_with
  // element. "backup" lists no version and therefore adds no pair.
  EXPECT_EQ(expected, (std::vector<std::pair<const std::string, std::string>>(
                          r954->best_with.begin(), r954->best_with.end())));

  const std::string log = tail.text();
  EXPECT_NE(std::string::npos, log.find("Try to read and parse " + path + "\n")) << log;
  EXPECT_NE(std::string::npos, log.find("In release TARVO_9_4_0 no builds\n")) << log;
  EXPECT_NE(std::string::npos, log.find("parseBestWith: no compatibility info in Tarvo 9.3.0\n"))
      << log;
  // The product text is "~empty" because release TARVO_9_5_4 has an empty name and the log writes
  // an empty text that way.
  EXPECT_NE(std::string::npos, log.find("parseBestWith: product ~empty best with pagecrafter 10.0.0\n"))
      << log;
  // This version belongs to the dropped release TARVO_9_4_0, so its best-with data must not be
  // read at all. The newline in the search text matters: without it, "pagecrafter 9" would also
  // match the valid "pagecrafter 9.9" line.
  EXPECT_EQ(std::string::npos, log.find("best with pagecrafter 9\n")) << log;
}

// One file on disk is read under four references, which shows that the directory comes from the
// reference and not from the path opened. It is the part before the last slash: "a/b/p.inf3" gives
// "a/b", and config "1/d.build.inf3" becomes "a/b/1/d.build.inf3". A reference without a slash, or
// an empty one, gives an empty directory, and then no leading slash may appear in front of the
// config.
TEST(ProductInf3, BaseDirectoryComesFromTheReference) {
  const std::string xml = R"(<product id="p"><keypackages><keypackage>k</keypackage></keypackages>
<release id="R" name="N" version="1" upgrade_allowed_from="0.1">
<build os_name="Linux" os_vendor="Debian" os_version="12" os_arch="x86_64" config="1/d.build.inf3" patches="1/p.inf3"/>
</release></product>)";
  struct Case {
    std::string reference;
    std::string base_dir;
    std::string config;
    std::string patch;
  };
  const std::vector<Case> cases = {
      {"p.inf3", "", "1/d.build.inf3", "1/p.inf3"},
      {"prod/p.inf3", "prod", "prod/1/d.build.inf3", "prod/1/p.inf3"},
      {"a/b/p.inf3", "a/b", "a/b/1/d.build.inf3", "a/b/1/p.inf3"},
      {"", "", "1/d.build.inf3", "1/p.inf3"},
  };
  const TempDir dir;
  const std::string path = writeProductFile(dir, xml);
  const LogTail open_the_scratch_log;
  for (const Case& c : cases) {
    // A fresh catalogue per reference keeps releases[0] tied to the case being checked.
    BuildManager catalogue{BuildManager::ReleaseList()};
    catalogue.parseProduct(BuildManager::CatalogueEntry("p", "P", c.reference), path);
    ASSERT_EQ(1u, catalogue.releases.size()) << c.reference;
    ASSERT_EQ(1u, catalogue.releases[0]->builds.size());
    const Build& build = *catalogue.releases[0]->builds[0];
    EXPECT_EQ(c.base_dir, build.base_dir) << c.reference;
    EXPECT_EQ(c.config, build.config) << c.reference;
    EXPECT_EQ(std::vector<std::string>{c.patch}, build.patches) << c.reference;
  }
}

// A file needs at least one release element, but it is no error when none of its releases has a
// build: the call returns normally and the catalogue stays empty. Compare the "no release" row of
// the next test, which does fail.
TEST(ProductInf3, FileWhoseReleasesHaveNoBuildsAddsNothing) {
  const TempDir dir;
  const std::string path = writeProductFile(dir, R"(<product id="p">
<keypackages><keypackage>k</keypackage></keypackages>
<release id="A" name="" version="1" upgrade_allowed_from="1"/>
<release id="B" name="" version="2" upgrade_allowed_from="1"><compatibility_info><best_with/></compatibility_info></release>
</product>)");
  const LogTail tail;
  BuildManager catalogue{BuildManager::ReleaseList()};
  catalogue.parseProduct(BuildManager::CatalogueEntry("p", "P", "p.inf3"), path);
  EXPECT_TRUE(catalogue.releases.empty());
  const std::string log = tail.text();
  // Searching for both lines as one text also proves that nothing was logged between them, so the
  // compatibility_info of release B was passed over without a message.
  EXPECT_NE(std::string::npos, log.find("In release A no builds\nIn release B no builds\n")) << log;
}

// Holds no line break, because the row and column numbers expected by the tests below count on it
// staying on row 1.
const char kKeys[] = "<keypackages><keypackage>k</keypackage></keypackages>";
const char kBuild[] =
    R"(<build os_name="Linux" os_vendor="Debian" os_version="12" os_arch="x86_64" config="c"/>)";

// A product file with the standard key packages and one release holding
// `releaseBody`; the release element starts on row 2, column 1.
std::string withRelease(const std::string& releaseAttributes, const std::string& releaseBody) {
  // The body follows the opening tag directly, so a body that begins with a line break starts on
  // row 3: "\n  <build" is reported as row 3, col 3 and "\n<build" as row 3, col 1. Extra
  // characters or breaks here would shift the positions in the expected messages.
  return std::string("<product id=\"p\">") + kKeys + "\n<release " + releaseAttributes + ">" +
         releaseBody + "</release></product>";
}

// The four attributes a release must have. The release rows below leave out one or two of them,
// while the build and best_with rows use this complete set so that the fault lies further in.
const char kFullRelease[] = R"(id="R" name="N" version="1" upgrade_allowed_from="1")";

TEST(ProductInf3, BrokenFilesFailWithTheirErrors) {
  struct Case {
    std::string label;
    std::optional<std::string> xml;  // none: the file does not exist
    // The message, with <F> standing for the file's path.
    std::string message;
    std::vector<int> codes;
  };
  const std::vector<int> file_fault = {1, 1, 1, 3};
  // The two best_with rows expect four zeros and a message without the file's path, unlike the
  // structural faults, which carry the file_fault codes and name the file.
  const std::vector<int> no_codes = {0, 0, 0, 0};
  // Some rows fix the order of the checks. With both name and version missing, the error speaks of
  // the name; with no keypackages and a bare release, it speaks of the key packages. A later group
  // with a key package does not make up for an empty first one. In the last row, the empty CDATA
  // section gives the version element a text node whose text is empty; an element with no text
  // node at all fails differently, as TextNodeFaultsRaiseTheTinybindError shows.
  const std::vector<Case> cases = {
      {"missing file", std::nullopt, "Syntax error in file <F>:\nFailed to open file", file_fault},
      {"not well formed", std::string("<product id=\"p\"><keypackages></product>"),
       "Syntax error in file <F>:\nError reading end tag.", file_fault},
      {"no root", std::string("<?xml version=\"1.0\"?>\n<!-- nothing -->\n"),
       "An XML root element was not found in the file <F>", file_fault},
      {"wrong root", std::string("<products id=\"p\"/>"),
       "Syntax error in file <F>:\nthe root element is incorrectly named.", file_fault},
      {"no id", std::string("<product name=\"p\"/>"),
       "The 'id' attribute of the root element was not found in the file <F>", file_fault},
      {"empty id", std::string("<product id=\"\"/>"),
       "The 'id' attribute of the root element was not found in the file <F>", file_fault},
      {"no keypackages", std::string("<product id=\"p\"><release/></product>"),
       "The list of product's key packages was not found in the file <F>", file_fault},
      {"first keypackages empty",
       std::string("<product id=\"p\"><keypackages><upgrade_code>u</upgrade_code></keypackages>") +
           kKeys + "</product>",
       "The list of product's key packages was not found in the file <F>", file_fault},
      {"no release", std::string("<product id=\"p\">") + kKeys + "</product>",
       "There is no list of product release versions in the file <F>", file_fault},
      {"release without id", withRelease(R"(name="N" version="1" upgrade_allowed_from="1")", kBuild),
       "The 'id' release version attribute was not found in file <F>, at  (row 2, col 1)",
       file_fault},
      {"release without name and version", withRelease(R"(id="R" upgrade_allowed_from="1")", kBuild),
       "The 'name' release version attribute was not found in file <F>, at  (row 2, col 1)",
       file_fault},
      {"release without version", withRelease(R"(id="R" name="" upgrade_allowed_from="1")", kBuild),
       "The 'version' release version attribute was not found in file <F>, at  (row 2, col 1)",
       file_fault},
      {"release without upgrade_allowed_from", withRelease(R"(id="R" name="" version="1")", kBuild),
       "The 'upgrade_allowed_from' release version attribute was not found in file <F>, at  (row "
       "2, col 1)",
       file_fault},
      {"build without os_name",
       withRelease(kFullRelease, "\n  <build os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" config=\"c\"/>"),
       "The 'os_name' build attribute was not found in file <F>, at  (<F>: row 3, col 3)",
       file_fault},
      {"build without os_vendor",
       withRelease(kFullRelease, "\n<build os_name=\"Linux\" os_version=\"12\" os_arch=\"x86_64\" config=\"c\"/>"),
       "The 'os_vendor' build attribute was not found in file <F>, at  (<F>: row 3, col 1)",
       file_fault},
      {"build without os_version",
       withRelease(kFullRelease, "\n<build os_name=\"Linux\" os_vendor=\"Debian\" os_arch=\"x86_64\" config=\"c\"/>"),
       "The 'os_version' build attribute was not found in file <F>, at  (<F>: row 3, col 1)",
       file_fault},
      {"build without os_arch",
       withRelease(kFullRelease, "\n<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" config=\"c\"/>"),
       "The 'os_arch' build attribute was not found in file <F> at  (<F>: row 3, col 1)",
       file_fault},
      {"build without config",
       withRelease(kFullRelease, "\n<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\"/>"),
       "The 'config' build attribute was not found in file <F>, at  (<F>: row 3, col 1)",
       file_fault},
      {"best_with without product_id",
       withRelease(kFullRelease, std::string(kBuild) +
                                     "<compatibility_info><best_with><version>1</version></best_with>"
                                     "</compatibility_info>"),
       "Empty prod_id in best_with", no_codes},
      {"best_with with an empty version",
       withRelease(kFullRelease, std::string(kBuild) +
                                     "<compatibility_info><best_with product_id=\"pc\"><version>1</version>"
                                     "<version><![CDATA[]]></version></best_with></compatibility_info>"),
       "Empty version in prod_id=pc in best_with", no_codes},
  };

  const LogTail open_the_scratch_log;
  for (const Case& c : cases) {
    // A new directory per row keeps files of other rows out of sight, so "missing file" works
    // wherever it stands in the table.
    const TempDir dir;
    const std::string path = dir / "p.inf3";
    if (c.xml) core_test::write_file(path, *c.xml);
    BuildManager catalogue{BuildManager::ReleaseList()};
    std::optional<error> e;
    try {
      e = core_test::thrown_error(
          [&] { catalogue.parseProduct(BuildManager::CatalogueEntry("p", "P", "p.inf3"), path); });
    } catch (const tinybind::err& other) {
      // A tinybind::err is a different type from `error`. Catching it here reports the row by its
      // label and lets the remaining rows run, where an escaping exception would end the test.
      ADD_FAILURE() << c.label << ": tinybind::err " << other.text;
      continue;
    }
    ASSERT_TRUE(e) << c.label;
    std::string expected = c.message;
    // Loops because build messages contain the marker twice, once after "in file" and once inside
    // the position. The search restarts at the beginning after each replacement, so it ends as
    // long as the path itself does not contain "<F>".
    for (std::string::size_type at; (at = expected.find("<F>")) != std::string::npos;) {
      expected.replace(at, 3, path);
    }
    EXPECT_EQ(expected + "\n", e->getText()) << c.label;
    EXPECT_EQ(c.codes, core_test::codes(*e)) << c.label;
    // Holds for late faults too: with a bad build or best_with, the release attributes have
    // already been accepted, yet the release must not reach the catalogue.
    EXPECT_TRUE(catalogue.releases.empty()) << c.label;
  }
}

// A missing or split text node leaves parseProduct as a tinybind::err, not as an `error`, and its
// text gives a position but no file. Code that calls parseProduct directly has to expect both
// types.
TEST(ProductInf3, TextNodeFaultsRaiseTheTinybindError) {
  struct Case {
    std::string label;
    std::string xml;
    std::string text;
  };
  // The positions point at the start of the element. For product_code on row 1, the product tag
  // takes 16 characters, keypackages 13 and the keypackage element with its "k" another 26, so the
  // element starts at column 56. In "a<b/>c" the inner element splits the text into two nodes.
  const std::vector<Case> cases = {
      {"keypackage without text", "<product id=\"p\"><keypackages>\n <keypackage/></keypackages></product>",
       "Text node not found in element 'keypackage' (row:2 col:2)"},
      {"upgrade_code with two texts",
       "<product id=\"p\"><keypackages><keypackage>k</keypackage>\n<upgrade_code>a<b/>c</upgrade_code>"
       "</keypackages></product>",
       "There is not only text node in element 'upgrade_code' (row:2 col:1)"},
      {"product_code without text",
       "<product id=\"p\"><keypackages><keypackage>k</keypackage><product_code></product_code>"
       "</keypackages></product>",
       "Text node not found in element 'product_code' (row:1 col:56)"},
      {"best_with version without text",
       withRelease(kFullRelease, std::string(kBuild) +
                                     "<compatibility_info><best_with product_id=\"pc\">\n<version/>"
                                     "</best_with></compatibility_info>"),
       "Text node not found in element 'version' (row:3 col:1)"},
  };
  const LogTail open_the_scratch_log;
  for (const Case& c : cases) {
    const TempDir dir;
    const std::string path = dir / "p.inf3";
    core_test::write_file(path, c.xml);
    BuildManager catalogue{BuildManager::ReleaseList()};
    try {
      catalogue.parseProduct(BuildManager::CatalogueEntry("p", "P", "p.inf3"), path);
      ADD_FAILURE() << c.label << ": no exception";
    } catch (const tinybind::err& e) {
      EXPECT_EQ(1, e.code) << c.label;
      EXPECT_EQ(c.text, e.text) << c.label;
    }
  }
}

TEST(ProductInf3, EmptyReleaseVersionFailsWithTheVersionError) {
  const TempDir dir;
  const std::string path =
      writeProductFile(dir, withRelease(R"(id="R" name="N" version="" upgrade_allowed_from="1")", kBuild));
  const LogTail open_the_scratch_log;
  BuildManager catalogue{BuildManager::ReleaseList()};
  const std::optional<error> e = core_test::thrown_error(
      [&] { catalogue.parseProduct(BuildManager::CatalogueEntry("p", "P", "p.inf3"), path); });
  ASSERT_TRUE(e);
  // The expected error is obtained from Version itself instead of being spelled out, so the test
  // pins that parseProduct passes it on unchanged, with no path added. It also shows that an empty
  // version is not treated as a missing attribute.
  const std::optional<error> direct = core_test::thrown_error([] { Version(""); });
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->getText(), e->getText());
  EXPECT_EQ(core_test::codes(*direct), core_test::codes(*e));
}

TEST(ProductInf3, RequiredInstallerVersionIsChecked) {
  struct Case {
    std::string label;
    std::string requirement;  // children of the root before the key packages
    bool self_upgrade_enabled;
    bool expect_need;
    std::string expected_log_line;  // "" for none
  };
  const std::string wont =
      "Current ziradizi version '3.10.1', required = '3.10.2', but won't upgrade self due "
      "--disable-self-upgrade\n";
  // The running version is 3.10.1, so an equal demand passes and 3.10.2 asks for an upgrade. In
  // the last row the elements disagree and required_ziradizi wins although it stands second: had
  // required_installer with 3.10.2 been used, the exception would be expected.
  const std::vector<Case> cases = {
      {"no element", "", true, false, ""},
      {"same version", "<required_ziradizi version=\"3.10.1\"/>", true, false, ""},
      {"newer version", "<required_ziradizi version=\"3.10.2\"/>", true, true, ""},
      {"newer version, switch off", "<required_ziradizi version=\"3.10.2\"/>", false, false, wont},
      {"required_installer alone", "<required_installer version=\"3.10.2\"/>", true, true, ""},
      {"both, required_ziradizi first",
       "<required_installer version=\"3.10.2\"/><required_ziradizi version=\"3.10.1\"/>", true,
       false, ""},
  };
  const LogTail open_the_scratch_log;
  for (const Case& c : cases) {
    const TempDir dir;
    const std::string path = writeProductFile(
        dir, "<product id=\"p\">" + c.requirement + kKeys +
                 "<release " + kFullRelease + ">" + kBuild + "</release></product>");
    BuildManager catalogue{BuildManager::ReleaseList()};
    catalogue.selfUpgradeEnabled = c.self_upgrade_enabled;
    // Created inside the loop so that its text covers one row. The row with the switch off logs
    // "won't upgrade", and the rows after it expect not to find that.
    const LogTail tail;
    bool needed = false;
    try {
      catalogue.parseProduct(BuildManager::CatalogueEntry("p", "P", "p.inf3"), path);
    } catch (const NeedSelfUpgrade&) {
      needed = true;
    }
    EXPECT_EQ(c.expect_need, needed) << c.label;
    // NeedSelfUpgrade leaves parseProduct before a release is added; in the other rows, including
    // the one with the switch off, reading goes on to the single release.
    EXPECT_EQ(c.expect_need ? 0u : 1u, catalogue.releases.size()) << c.label;
    if (!c.expected_log_line.empty()) {
      EXPECT_NE(std::string::npos, tail.text().find(c.expected_log_line)) << c.label;
    } else {
      EXPECT_EQ(std::string::npos, tail.text().find("won't upgrade")) << c.label;
    }
  }
  // record() hands out state that outlives the catalogue objects, so it is set back to the default
  // here to keep these demands away from other tests.
  required_installer::record() = InstallerRequirement();
}

}  // namespace
