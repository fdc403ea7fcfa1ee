// SourceRepodata in-process: repomd.xml, the brief and full reads and the
// package download over createrepo_c's repositories served by the scripted
// server and read from a local path; the metadata rules as tables of short
// inline files; checksums, compression, missing entries and credentials.
// Downloads are asked of the source itself: the repository's download stage
// reports progress into the machine's shared status record.

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "log/log.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "sources/downloader.h"
#include "sources/repomd.h"
#include "sources/source_repodata.h"
#include "sources/tests/download_test_support.h"
#include "sources/tests/repodata_test_support.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::read_file;
using core_test::TempDir;
using core_test::thrown_error;
using core_test::write_file;
using download_test::HttpServer;
using repodata_test::failure_of;
using repodata_test::MetadataFile;
using repodata_test::PrimaryPackage;

const char kExtra[] = "Packages/zf-extra-1.0-1.noarch.rpm";
const char kOther[] = "Packages/zf-other-1.0-1.i386.rpm";

std::string address_of(const void* object) {
  std::ostringstream out;
  out << object;
  return out.str();
}

bool contains(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

// The href of the repomd.xml entry of `type`, read from the text itself.
std::string href_in(const std::string& repomdPath, const std::string& type) {
  const std::regex pattern("<data type=\"" + type + "\">[^]*?<location href=\"([^\"]*)\"");
  std::smatch match;
  const std::string text = read_file(repomdPath);
  if (!std::regex_search(text, match, pattern)) return "";
  return match[1];
}

std::vector<std::string> texts(const Package& package, Dependency* (Package::*at)(std::size_t) const) {
  std::vector<std::string> out;
  for (std::size_t i = 0; Dependency* dependency = (package.*at)(i); ++i) {
    std::ostringstream text;
    text << *dependency;
    out.push_back(text.str());
  }
  return out;
}

std::vector<Package*> packages_of(const Repository& repository, const Source& source) {
  std::vector<Package*> out;
  for (Package* package : repository.pkgList()) {
    if (package->getSource() == &source) out.push_back(package);
  }
  return out;
}

Package* named(const Repository& repository, const std::string& name) {
  for (Package* package : repository.pkgList()) {
    if (name == package->getName()) return package;
  }
  return nullptr;
}

// Writes a file, making its directories first.
void put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  write_file(path, text);
}

const Opsys kDebian("Linux", "Debian", "12", "x86_64", "");

class RepodataTest : public ::testing::Test {
 protected:
  // A copy of a fixture repository under the served tree.
  std::string copy(const std::string& fixture, const std::string& name) {
    const std::string dir = root_ / name;
    repodata_test::copy_tree(repodata_test::fixtures() + "/" + fixture, dir);
    return dir;
  }
  // An inline repository under the served tree.
  std::string inline_repository(const std::string& name, const std::vector<MetadataFile>& files) {
    const std::string dir = root_ / name;
    repodata_test::write_repository(dir, files);
    return dir;
  }
  // A local inline repository with one primary file (plain XML) and a
  // matching filelists file, read by a source over its path.
  std::unique_ptr<SourceRepodata> local_source(const std::string& name, const std::string& primary,
                                               const std::string& filelists = "",
                                               const std::optional<Opsys>& os = kDebian) {
    const std::string dir = inline_repository(
        name, {{"primary", "repodata/primary.xml", primary},
               {"filelists", "repodata/filelists.xml",
                filelists.empty() ? repodata_test::filelists_document("") : filelists}});
    return std::make_unique<SourceRepodata>(&repository_, dir, "", "", target_ / name, os);
  }
  std::string target_for(const std::string& url) {
    return target_ / SourceRepodata::localDirectoryName(url);
  }

  TempDir root_;
  TempDir target_;
  Repository repository_;
};

// ---- repomd.xml

TEST_F(RepodataTest, RepomdEntriesOfCreaterepoInDocumentOrderWithTheirFilesChecksums) {
  const std::string dir = copy("repo", "repo");
  const std::vector<RepomdEntry> entries = readRepomd(dir + "/repodata/repomd.xml");
  std::vector<std::string> types;
  for (const RepomdEntry& entry : entries) {
    types.push_back(entry.type);
    EXPECT_EQ("sha256", entry.checksumType) << entry.type;
    EXPECT_EQ(repodata_test::tool_digest("sha256", dir + "/" + entry.href), entry.checksum)
        << entry.type;
  }
  EXPECT_EQ((std::vector<std::string>{"primary", "filelists", "other", "primary_db", "filelists_db",
                                      "other_db"}),
            types);

  // Entries without a checksum, and other types without href, are read too.
  const std::string path = root_ / "repomd.xml";
  write_file(path,
             "<repomd><data type=\"group\"><location/></data>"
             "<data type=\"primary\"><location href=\"a.xml\"/></data></repomd>\n");
  const std::vector<RepomdEntry> plain = readRepomd(path);
  ASSERT_EQ(2u, plain.size());
  EXPECT_EQ("group", plain[0].type);
  EXPECT_EQ("", plain[0].href);
  EXPECT_EQ("a.xml", plain[1].href);
  EXPECT_EQ("", plain[1].checksumType);
  EXPECT_EQ("", plain[1].checksum);
}

TEST_F(RepodataTest, ConstructionFetchesRepomdOnlyAndKeepsTheLastLocationOfEachType) {
  copy("repo", "repo");
  HttpServer server(root_.path());
  const std::string url = server.url("/files/repo/");
  const std::string target = target_for(url);
  EXPECT_EQ(target_ / ("http___127_0_0_1_" + std::to_string(server.port()) + "_files_repo_"), target);

  LogTail log;
  SourceRepodata source(&repository_, url, "", "", target);
  EXPECT_TRUE(contains(log.text(), "Use additional source: " + url + "\n"));
  EXPECT_TRUE(contains(log.text(), "DEBUG: new SourceRepodata: " + address_of(&source) +
                                       ", target_dir=" + target + "\n"));
  EXPECT_EQ(read_file(root_ / "repo/repodata/repomd.xml"), read_file(target + "/repodata/repomd.xml"));
  EXPECT_EQ((std::vector<std::string>{"/files/repo/repodata/repomd.xml"}), server.requests());
  EXPECT_EQ(href_in(root_ / "repo/repodata/repomd.xml", "primary"), source.primaryLocation());
  EXPECT_EQ(href_in(root_ / "repo/repodata/repomd.xml", "filelists"), source.filelistsLocation());
  EXPECT_TRUE(source.isRemote());
  EXPECT_TRUE(repository_.pkgList().empty());

  // A later entry of the same type replaces the earlier location.
  put(root_ / "twice/repodata/repomd.xml",
             "<repomd>"
             "<data type=\"primary\"><location href=\"p1.xml\"/></data>"
             "<data type=\"filelists\"><location href=\"f1.xml\"/></data>"
             "<data type=\"primary\"><location href=\"p2.xml\"/></data>"
             "<data type=\"filelists\"><location href=\"f2.xml\"/></data>"
             "</repomd>\n");
  SourceRepodata twice(&repository_, root_ / "twice", "", "", target_ / "twice");
  EXPECT_EQ("p2.xml", twice.primaryLocation());
  EXPECT_EQ("f2.xml", twice.filelistsLocation());
}

struct BrokenRepomd {
  const char* name;
  std::string text;  // "" for no file on the server
  std::string expected;
};

TEST_F(RepodataTest, BrokenRepomdFailsTheConstructionWithTheLoadersOwnException) {
  HttpServer server(root_.path());
  const std::string good = read_file(repodata_test::fixtures() + "/repo/repodata/repomd.xml");
  // Cut in the middle, inside an attribute value (a cut at some other
  // places is an error that TinyXML gives no position).
  const std::string cut = good.substr(0, good.find("<location href=\"", good.size() / 2) + 20);
  const std::string noHref =
      "<repomd>\n  <data type=\"primary\">\n    <location/>\n  </data>\n</repomd>\n";
  // The cut file as a whole-document load reports it.
  std::string cutFailure;
  {
    write_file(root_ / "cut.xml", cut);
    cutFailure = failure_of([&] { tinybind::Document document(root_ / "cut.xml"); });
    ASSERT_TRUE(contains(cutFailure, "tinybind::parse_err ")) << cutFailure;
    ASSERT_FALSE(contains(cutFailure, " row 0 ")) << cutFailure;
  }
  const std::string p = std::to_string(server.port());
  const std::vector<BrokenRepomd> rows = {
      {"cut", cut, cutFailure},
      {"root", "<repo><data type=\"primary\"><location href=\"p.xml\"/></data></repo>\n",
       "tinybind::err 1 'Root element name not match'"},
      {"group", "<repomd><data type=\"group\"/></repomd>\n",
       "tinybind::notfound 1 'There is no child element 'location' in tag 'data''"},
      {"href", noHref,
       "tinybind::err 1 'There is no attribute 'href' in element location" +
           repodata_test::row_col(noHref, "<location") + "'"},
      {"missing", "", ""},
  };
  for (const BrokenRepomd& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string url = server.url(std::string("/files/") + row.name + "/");
    if (!row.text.empty()) put(root_ / (row.name + std::string("/repodata/repomd.xml")), row.text);
    const std::string target = target_for(url);
    LogTail log;
    const std::string failure =
        failure_of([&] { SourceRepodata source(&repository_, url, "", "", target); });
    if (row.text.empty()) {
      EXPECT_TRUE(contains(failure, "http_error 404 1212 'Failed to download the package " + url +
                                        "repodata/repomd.xml:\n"))
          << failure;
      EXPECT_TRUE(contains(failure, "404")) << failure;
      continue;
    }
    EXPECT_EQ(row.expected, failure);
    // The level-0 context line names the local file and the source.
    std::string context = "Error: cannot read " + target + "/repodata/repomd.xml of the additional source " +
                          url + ": ";
    if (row.expected == cutFailure) {
      std::smatch match;
      ASSERT_TRUE(std::regex_search(cutFailure, match, std::regex("'(.*)' row (\\d+) col (\\d+)")));
      context += std::string(match[1]) + " (line " + std::string(match[2]) + " column " +
                 std::string(match[3]) + ")\n";
    } else {
      std::smatch match;
      ASSERT_TRUE(std::regex_search(row.expected, match, std::regex("^[^']*'(.*)'$")));
      context += std::string(match[1]) + "\n";
    }
    EXPECT_TRUE(contains(log.text(), context)) << log.text();
  }
  EXPECT_TRUE(repository_.sources().empty()) << "a failed construction leaves no source behind";
}

// ---- The whole life over the fixture repository

TEST_F(RepodataTest, AWholeLifeRequestsRepomdPrimaryFilelistsAndOnePackageOnly) {
  copy("repo", "repo");
  HttpServer server(root_.path());
  const std::string url = server.url("/files/repo/");
  const std::string target = target_for(url);
  LogTail log;
  SourceRepodata source(&repository_, url, "", "", target);
  source.getFull();
  Package* extra = named(repository_, "zf-extra");
  ASSERT_NE(nullptr, extra);
  source.downloadPackage(extra);

  EXPECT_EQ((std::vector<std::string>{"/files/repo/repodata/repomd.xml",
                                      "/files/repo/" + source.primaryLocation(),
                                      "/files/repo/" + source.filelistsLocation(),
                                      std::string("/files/repo/") + kExtra}),
            server.requests());
  EXPECT_TRUE(contains(log.text(), std::string("SourceRepodata: download ") + kExtra + "\n"));
  EXPECT_EQ(target + "/" + kExtra, extra->getFilename());
  EXPECT_EQ(read_file(root_ / (std::string("repo/") + kExtra)), read_file(extra->getFilename()));
}

// ---- Brief read

TEST_F(RepodataTest, BriefReadOfTheFixtureRepositoryServedAndLocal) {
  const std::string fixtureRpms = repodata_test::fixtures();
  // Paths that need quoting (the target directory, the local repository)
  // show the quoted zcat.
  copy("repo", "repo");
  copy("repo", "local repo");
  HttpServer server(root_.path());
  for (const bool served : {true, false}) {
    SCOPED_TRACE(served ? "served" : "local");
    Repository repository;
    const std::string url = served ? server.url("/files/repo/") : root_ / "local repo";
    const std::string target = target_ / (std::string("t d/") + (served ? "served" : "local"));
    LogTail log;
    SourceRepodata source(&repository, url, "", "", target);
    source.getBrief();

    const std::vector<Package*> packages = packages_of(repository, source);
    ASSERT_EQ(2u, packages.size());
    const Package& extra = *packages[0];
    const Package& other = *packages[1];
    EXPECT_STREQ("zf-extra", extra.getName());
    EXPECT_STREQ("zf-other", other.getName());
    for (const Package* package : packages) {
      EXPECT_EQ('u', package->getType());
      EXPECT_NE(nullptr, dynamic_cast<const RPMPackage*>(package));
    }
    EXPECT_EQ("2:1.0-1", extra.getVersion().getFullVersion());
    EXPECT_EQ("1.0-1", other.getVersion().getFullVersion());
    EXPECT_STREQ("noarch", extra.getArch());
    EXPECT_STREQ("i386", other.getArch());
    EXPECT_EQ(kExtra, extra.getFilename());
    EXPECT_EQ(kOther, other.getFilename());
    // Size, build time and file time as the file and rpm itself give them.
    for (const auto& [package, file] : {std::pair<const Package*, std::string>{&extra, kExtra},
                                        {&other, kOther}}) {
      const std::string path = root_ / ("repo/" + file);
      struct stat st {};
      ASSERT_EQ(0, ::stat(path.c_str(), &st));
      EXPECT_EQ(st.st_size, package->getSize());
      EXPECT_EQ(st.st_mtime, package->getInstallTime());
      EXPECT_EQ(core_test::command_output("rpm -qp --qf '%{BUILDTIME}' " + path),
                std::to_string(package->getBuildTime()));
    }
    // "zf-extra-api = 0:3-" and "zf-extra >= 0:1.0-" as the dependency parser
    // reads those texts.
    auto printed = [](const char* text) {
      std::ostringstream out;
      out << DependencyLogical(text, nullptr);
      return out.str();
    };
    EXPECT_EQ((std::vector<std::string>{printed("zf-extra = 2:1.0-1"), printed("zf-extra-api = 0:3-")}),
              texts(extra, &Package::getProvide));
    EXPECT_TRUE(texts(extra, &Package::getRequire).empty());
    EXPECT_EQ((std::vector<std::string>{printed("zf-extra >= 0:1.0-")}), texts(other, &Package::getRequire));
    EXPECT_TRUE(texts(other, &Package::getConflict).empty());
    EXPECT_TRUE(texts(other, &Package::getObsolete).empty());

    EXPECT_TRUE(contains(log.text(), "DEBUG: SourceRepodata (" + address_of(&source) +
                                         "): add zf-extra-2:1.0-1.noarch\n"));
    const std::string local = (served ? target : url) + "/" + source.primaryLocation();
    EXPECT_TRUE(contains(log.text(), "zcat '" + local + "'")) << log.text();
    EXPECT_EQ(2u, source.checksumIndex().size());
    EXPECT_EQ(&extra, source.checksumIndex().at(repodata_test::tool_digest("sha256", root_ / (std::string("repo/") + kExtra))));
  }
  EXPECT_FALSE(core_test::lexists("/tmp/ziradizi_tmp_primary"));
  EXPECT_FALSE(core_test::lexists("/tmp/ziradizi_tmp_filelist"));
}

struct VersionRow {
  const char* vendor;
  const char* osVersion;
  const char* name;
  std::optional<std::string> epoch;
  const char* expected;
};

TEST_F(RepodataTest, VersionTextsWithTheEpochRuleOfOldCentos) {
  const std::vector<VersionRow> rows = {
      {"Debian", "12", "foo", "0", "1.0-2"},
      {"Debian", "12", "foo", "1", "1:1.0-2"},
      {"Debian", "12", "foo", std::nullopt, "1.0-2"},
      {"CentOS", "5.5", "samba", "0", "0:1.0-2"},
      {"CentOS", "5.5", "samba", std::nullopt, "0:1.0-2"},
      {"CentOS", "5.5", "samba", "2", "0:1.0-2"},
      {"CentOS", "5.5", "tomcat5-webapps", "0", "0:1.0-2"},
      {"CentOS", "4.8", "tomcat5", "0", "1.0-2"},
      {"CentOS", "4.8", "firefox", "3", "0:1.0-2"},
      {"CentOS", "3.9", "samba-swat", std::nullopt, "0:1.0-2"},
      {"CentOS", "6.2", "samba", "0", "1.0-2"},
      {"RedHat", "5", "samba", "0", "1.0-2"},
      {"CentOS", "5.5", "Samba", "0", "1.0-2"},
  };
  int n = 0;
  for (const VersionRow& row : rows) {
    SCOPED_TRACE(std::string(row.vendor) + " " + row.osVersion + " " + row.name);
    PrimaryPackage package;
    package.name = std::string("<name>") + row.name + "</name>";
    package.version = std::string("<version ") + (row.epoch ? "epoch=\"" + *row.epoch + "\" " : "") +
                      "ver=\"1.0\" rel=\"2\"/>";
    Repository repository;
    const std::string dir = inline_repository(
        "v" + std::to_string(++n),
        {{"primary", "repodata/primary.xml", repodata_test::primary_document(package.text())}});
    SourceRepodata source(&repository, dir, "", "", target_ / "v",
                          Opsys("Linux", row.vendor, row.osVersion, "x86_64", ""));
    source.getBrief();
    ASSERT_EQ(1u, repository.pkgList().size());
    EXPECT_EQ(row.expected, repository.pkgList()[0]->getVersion().getFullVersion());
  }
}

struct DependencyRow {
  const char* name;
  const char* section;  // "rpm:provides", "rpm:requires", ...
  const char* entry;    // the attributes of the rpm:entry element
  const char* expected;  // the dependency text, "" for none, "file" for a file dependency
  std::string failure;   // the error's text, "" for none
};

TEST_F(RepodataTest, DependencyTextsOfRpmEntries) {
  HttpServer server(root_.path());
  const std::string url = server.url("/files/deps/");
  const std::string badcond =
      "error 1112 'Error in repodata repository '" + url +
      "': Unknown condition 'XX' in dependency description.\n'";
  const std::string noname =
      "error 1112 'Error in repodata repository '" + url + "'.\nA dependency name is missing.\n'";
  const std::vector<DependencyRow> rows = {
      {"plain", "rpm:provides", R"(name="a")", "a", ""},
      {"no flags", "rpm:provides", R"(name="a" ver="1" rel="2")", "a", ""},
      {"EQ", "rpm:provides", R"(name="a" flags="EQ" epoch="1" ver="2" rel="3")", "a = 1:2-3", ""},
      {"LT", "rpm:requires", R"(name="a" flags="LT" ver="2" rel="3")", "a < 2-3", ""},
      {"LE", "rpm:conflicts", R"(name="a" flags="LE" ver="2" rel="3")", "a <= 2-3", ""},
      {"GT", "rpm:obsoletes", R"(name="a" flags="GT" ver="2" rel="3")", "a > 2-3", ""},
      {"GE", "rpm:requires", R"(name="a" flags="GE" ver="2" rel="3")", "a >= 2-3", ""},
      {"GE no rel", "rpm:requires", R"(name="a" flags="GE" epoch="0" ver="2.1")", "a >= 0:2.1-", ""},
      {"pre", "rpm:requires", R"(name="a" flags="GE" epoch="0" ver="2.1" pre="1")", "a >= 0:2.1-", ""},
      {"rpmlib", "rpm:requires", R"x(name="rpmlib(PayloadFilesHavePrefix)" flags="LE" ver="4.0" rel="1")x", "", ""},
      {"file", "rpm:provides", R"(name="/usr/bin/x")", "file", ""},
      {"bad flags", "rpm:requires", R"(name="a" flags="XX" ver="2")", "", badcond},
      {"empty name", "rpm:requires", R"(name="")", "", noname},
      {"no name", "rpm:provides", R"(flags="EQ" ver="2")", "", noname},
  };
  for (const DependencyRow& row : rows) {
    SCOPED_TRACE(row.name);
    PrimaryPackage package;
    package.format = std::string("<format><") + row.section + "><rpm:entry " + row.entry + "/></" +
                     row.section + "></format>";
    const std::string dir = root_ / "deps";
    std::filesystem::remove_all(dir);
    repodata_test::write_repository(
        dir, {{"primary", "repodata/primary.xml", repodata_test::primary_document(package.text())}});
    Repository repository;
    SourceRepodata source(&repository, url, "", "", target_ / "deps");
    const std::string failure = failure_of([&] { source.getBrief(); });
    if (!row.failure.empty()) {
      EXPECT_EQ(row.failure, failure);
      EXPECT_TRUE(repository.pkgList().empty());
      continue;
    }
    ASSERT_EQ("no failure", failure);
    const Package& read = *repository.pkgList().at(0);
    Dependency* (Package::*list)(std::size_t) const =
        std::string(row.section) == "rpm:provides"    ? &Package::getProvide
        : std::string(row.section) == "rpm:requires"  ? &Package::getRequire
        : std::string(row.section) == "rpm:conflicts" ? &Package::getConflict
                                                      : &Package::getObsolete;
    const Dependency* dependency = (read.*list)(0);
    if (std::string(row.expected).empty()) {
      EXPECT_EQ(nullptr, dependency);
      continue;
    }
    ASSERT_NE(nullptr, dependency);
    EXPECT_EQ(nullptr, (read.*list)(1));
    if (std::string(row.expected) == "file") {
      const auto* file = dynamic_cast<const DependencyFile*>(dependency);
      ASSERT_NE(nullptr, file);
      EXPECT_EQ("/usr/bin/x", file->name());
      continue;
    }
    const DependencyLogical expected(row.expected, nullptr);
    EXPECT_TRUE(dependency->identical(expected)) << *dependency << " vs " << expected;
  }
}

// ---- Broken package entries

TEST_F(RepodataTest, EveryRequiredChildOfAPrimaryPackageIsRequired) {
  int n = 0;
  for (std::string PrimaryPackage::*child :
       {&PrimaryPackage::name, &PrimaryPackage::version, &PrimaryPackage::arch, &PrimaryPackage::checksum,
        &PrimaryPackage::size, &PrimaryPackage::time, &PrimaryPackage::location, &PrimaryPackage::format}) {
    PrimaryPackage package;
    const std::string element = package.*child;
    const std::string tag = element.substr(1, element.find_first_of(" >") - 1);
    SCOPED_TRACE(tag);
    package.*child = "";
    Repository repository;
    const std::string dir = inline_repository(
        "c" + std::to_string(++n),
        {{"primary", "repodata/primary.xml", repodata_test::primary_document(package.text())}});
    SourceRepodata source(&repository, dir, "", "", target_ / "c");
    EXPECT_EQ("tinybind::notfound 1 'There is no child element '" + tag + "' in tag 'package''",
              failure_of([&] { source.getBrief(); }));
  }
}

TEST_F(RepodataTest, BrokenValuesOfAPrimaryPackage) {
  struct Row {
    const char* name;
    std::string PrimaryPackage::*child;
    std::string element;
    const char* at;  // where the error points, "" for no error
    const char* kind;
  };
  const std::vector<Row> rows = {
      {"empty name", &PrimaryPackage::name, "<name></name>", "<name>", "Text node not found in element 'name'"},
      {"mixed name", &PrimaryPackage::name, "<name>a<x/>b</name>", "<name>",
       "There is not only text node in element 'name'"},
      {"size", &PrimaryPackage::size, R"(<size package="12a"/>)", "<package", "number"},
      {"build time", &PrimaryPackage::time, R"(<time file="1" build="x"/>)", "<time", "number"},
      {"file time", &PrimaryPackage::time, R"(<time file="-x" build="1"/>)", "<time", "number"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PrimaryPackage package;
    package.*row.child = row.element;
    // Two good packages before the broken one, so that the position counts
    // from the start of the file.
    PrimaryPackage good;
    const std::string text =
        repodata_test::primary_document(good.text() + good.text() + package.text());
    const std::string dir = inline_repository(
        "b" + std::to_string(++n), {{"primary", "repodata/primary.xml", text}});
    Repository repository;
    SourceRepodata source(&repository, dir, "", "", target_ / "b");
    const std::string failure = failure_of([&] { source.getBrief(); });
    // The third package element (the broken one) is where the error points.
    std::string::size_type at = text.find("<package");
    at = text.find("<package", at + 1);
    at = text.find(row.at, text.find("<package", at + 1));
    const std::string tail = text.substr(0, at) + "\x01" + text.substr(at + std::string(row.at).size());
    if (std::string(row.kind) == "number") {
      EXPECT_EQ("error 1112 'Invalid number format in the file " + dir +
                    "/repodata/primary.xml, " + repodata_test::line_column(tail, "\x01") +
                    ".\nInvalid number format.\n'",
                failure);
    } else {
      EXPECT_EQ(std::string("tinybind::err 1 '") + row.kind + repodata_test::row_col(tail, "\x01") + "'",
                failure);
    }
    EXPECT_TRUE(repository.pkgList().empty()) << "the packages before it are withdrawn";
    EXPECT_TRUE(source.checksumIndex().empty());
  }

  // An empty size is 0; missing sections leave their lists empty.
  PrimaryPackage package;
  package.size = R"(<size package=""/>)";
  auto source = local_source("empty-size", repodata_test::primary_document(package.text()));
  source->getBrief();
  ASSERT_EQ(1u, repository_.pkgList().size());
  EXPECT_EQ(0, repository_.pkgList()[0]->getSize());
  EXPECT_EQ(nullptr, repository_.pkgList()[0]->getConflict(0));
  EXPECT_EQ(nullptr, repository_.pkgList()[0]->getObsolete(0));
  EXPECT_EQ(nullptr, repository_.pkgList()[0]->getRequire(0));
}

TEST_F(RepodataTest, AFailedBriefReadIsWithdrawnAndTheRetryReadsEachPackageOnce) {
  std::string packages;
  for (int i = 0; i < 3; ++i) {
    PrimaryPackage package;
    package.name = "<name>p" + std::to_string(i) + "</name>";
    package.checksum = "<checksum type=\"sha256\">c" + std::to_string(i) + "</checksum>";
    packages += package.text();
  }
  PrimaryPackage broken;
  broken.arch = "";
  const std::string dir = root_ / "retry";
  // No checksum for primary, so that the file can be mended in place.
  repodata_test::write_repository(
      dir, {{"primary", "repodata/primary.xml", repodata_test::primary_document(packages + broken.text()),
             false}});
  PrimaryPackage other;
  other.name = "<name>other-source</name>";
  auto first = local_source("other", repodata_test::primary_document(other.text()));
  first->getBrief();

  SourceRepodata source(&repository_, dir, "", "", target_ / "retry");
  EXPECT_EQ("tinybind::notfound 1 'There is no child element 'arch' in tag 'package''",
            failure_of([&] { source.getBrief(); }));
  EXPECT_TRUE(packages_of(repository_, source).empty());
  EXPECT_TRUE(source.checksumIndex().empty());
  EXPECT_FALSE(source.isBriefRead());

  write_file(dir + "/repodata/primary.xml", repodata_test::primary_document(packages));
  source.getBrief();
  std::vector<std::string> names;
  for (const Package* package : repository_.pkgList()) names.push_back(package->getName());
  EXPECT_EQ((std::vector<std::string>{"other-source", "p0", "p1", "p2"}), names);
  EXPECT_EQ(3u, source.checksumIndex().size());
}

TEST_F(RepodataTest, PositionsCountFromTheStartOfALargeFile) {
  std::string packages;
  for (int i = 0; i < 2000; ++i) {
    PrimaryPackage package;
    package.name = "<name>p" + std::to_string(i) + "</name>";
    packages += package.text();
  }
  PrimaryPackage broken;
  broken.time = R"(<time file="1" build="2x"/>)";
  const std::string text = repodata_test::primary_document(packages + "  " + broken.text());
  const std::string dir =
      inline_repository("large", {{"primary", "repodata/primary.xml.gz", text}});
  SourceRepodata source(&repository_, dir, "", "", target_ / "large");
  const std::string position = repodata_test::line_column(text, "<time file=\"1\" build=\"2x\"");
  EXPECT_TRUE(contains(position, " (line 20008 ")) << position;
  EXPECT_EQ("error 1112 'Invalid number format in the file " + dir +
                "/repodata/primary.xml.gz, " + position + ".\nInvalid number format.\n'",
            failure_of([&] { source.getBrief(); }));
}

// ---- Full read

// Over a local repository, which is also read and used in place.
TEST_F(RepodataTest, FullReadAddsTheFileListsAsFileProvides) {
  const std::string dir = copy("repo", "repo");
  SourceRepodata source(&repository_, dir, "", "", target_ / "full");
  source.getFull();
  Package* extra = named(repository_, "zf-extra");
  ASSERT_NE(nullptr, extra);
  struct File {
    std::string path;
    std::int32_t mode;
  };
  const std::vector<File> expected = {{"/usr/bin/zf-extra-tool", 0},
                                      {"/usr/lib/zf-extra", 0x4000},
                                      {"/usr/lib/zf-extra/plugin.so", 0},
                                      {"/var/log/zf-extra.log", 0xA000}};
  std::vector<const DependencyFile*> files;
  for (std::size_t i = 0; const Dependency* provide = extra->getProvide(i); ++i) {
    if (const auto* file = dynamic_cast<const DependencyFile*>(provide)) files.push_back(file);
  }
  ASSERT_EQ(expected.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(expected[i].path, files[i]->name());
    EXPECT_EQ(expected[i].mode, files[i]->getMode()) << expected[i].path;
    EXPECT_EQ("", files[i]->getMd5OrLink());
    EXPECT_EQ(extra, files[i]->getOwner());
  }
  Package* other = named(repository_, "zf-other");
  ASSERT_NE(nullptr, other);
  EXPECT_EQ(2u, texts(*other, &Package::getProvide).size()) << "zf-other owns no file";

  source.downloadPackage(extra);
  EXPECT_EQ(dir + "/" + kExtra, extra->getFilename());
  EXPECT_FALSE(core_test::lexists(target_ / "full")) << "nothing is copied";
}

TEST_F(RepodataTest, FileListsThatDoNotMatchThePrimaryList) {
  PrimaryPackage package;  // name foo, checksum c0ffee
  const std::string primary = repodata_test::primary_document(package.text());
  const std::string sync =
      "error 1112 'The repodata configuration files repodata/primary.xml and repodata/filelists.xml "
      "contain lists of packages that do not match.\n'";
  struct Row {
    const char* name;
    std::string entries;
    std::string failure;
    std::int32_t mode;  // of the one file, when it succeeds
  };
  const std::vector<Row> rows = {
      {"other type", R"(<package pkgid="c0ffee" name="foo"><file type="fifo">/x</file></package>)",
       "no failure", 0},
      {"unknown pkgid", R"(<package pkgid="beef" name="foo"><file>/x</file></package>)", sync, 0},
      {"other name", R"(<package pkgid="c0ffee" name="bar"><file>/x</file></package>)", sync, 0},
      {"empty file", R"(<package pkgid="c0ffee" name="foo"><file></file></package>)",
       "tinybind::err 1 'Text node not found in element 'file'" +
           repodata_test::row_col(repodata_test::filelists_document(
                                      R"(<package pkgid="c0ffee" name="foo"><file></file></package>)"),
                                  "<file>") +
           "'",
       0},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Repository repository;
    const std::string dir = inline_repository(
        "f" + std::to_string(++n),
        {{"primary", "repodata/primary.xml", primary},
         {"filelists", "repodata/filelists.xml", repodata_test::filelists_document(row.entries + "\n")}});
    SourceRepodata source(&repository, dir, "", "", target_ / "f");
    EXPECT_EQ(row.failure, failure_of([&] { source.getFull(); }));
    if (row.failure == "no failure") {
      const auto* file = dynamic_cast<const DependencyFile*>(repository.pkgList()[0]->getProvide(1));
      ASSERT_NE(nullptr, file);
      EXPECT_EQ(row.mode, file->getMode());
    }
  }
}

// ---- Checksums

TEST_F(RepodataTest, PackageFilesAreCheckedAgainstTheirPrimaryChecksum) {
  HttpServer server(root_.path());
  const std::string rpm = repodata_test::fixtures() + "/zf-extra-1.0-1.noarch.rpm";
  struct Row {
    const char* name;
    bool served;
    std::string type;
    std::string checksum;
    bool tampered;  // the file on the server differs from what the checksum was made of
    std::string failure;  // "%s" stands for the URL
  };
  const std::string sha256 = repodata_test::tool_digest("sha256", rpm);
  std::string upper = sha256;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string mismatch =
      "error 1112 'The sha256 checksum of the file Packages/zf-extra-1.0-1.noarch.rpm does not "
      "match the one given by the repodata repository '%s'.\n'";
  const std::vector<Row> rows = {
      {"sha256", true, "sha256", sha256, false, ""},
      {"upper case", true, "sha256", upper, false, ""},
      {"md5", true, "md5", repodata_test::tool_digest("md5", rpm), false, ""},
      {"sha", true, "sha", repodata_test::tool_digest("sha1", rpm), false, ""},
      {"sha512", false, "sha512", repodata_test::tool_digest("sha512", rpm), false, ""},
      {"tampered", true, "sha256", sha256, true, mismatch},
      {"tampered local", false, "sha256", sha256, true, mismatch},
      {"crc32", true, "crc32", "1234abcd", false,
       "error 1112 'The repodata repository '%s' gives the file Packages/zf-extra-1.0-1.noarch.rpm an "
       "unsupported checksum type 'crc32'.\n'"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = "k" + std::to_string(++n);
    PrimaryPackage package;
    package.name = "<name>zf-extra</name>";
    package.checksum = "<checksum type=\"" + row.type + "\">" + row.checksum + "</checksum>";
    package.location = std::string("<location href=\"") + kExtra + "\"/>";
    const std::string dir = inline_repository(
        name, {{"primary", "repodata/primary.xml", repodata_test::primary_document(package.text())}});
    ASSERT_EQ(0, ::mkdir((dir + "/Packages").c_str(), 0755));
    if (row.tampered) {
      write_file(dir + "/" + kExtra, read_file(rpm) + "tampered");
    } else {
      repodata_test::copy_tree(rpm, dir + "/" + kExtra);
    }
    const std::string url = row.served ? server.url("/files/" + name + "/") : dir;
    const std::string target = target_ / name;
    Repository repository;
    SourceRepodata source(&repository, url, "", "", target);
    source.getBrief();
    Package* read = repository.pkgList().at(0);
    const int requestsBefore = server.count("/files/" + name + "/" + kExtra);
    const std::string failure = failure_of([&] { source.downloadPackage(read); });
    if (row.failure.empty()) {
      EXPECT_EQ("no failure", failure);
      EXPECT_EQ((row.served ? target : dir) + "/" + kExtra, read->getFilename());
      continue;
    }
    std::string expected = row.failure;
    expected.replace(expected.find("%s"), 2, row.served ? url : dir + "/");
    EXPECT_EQ(expected, failure);
    EXPECT_EQ(kExtra, read->getFilename()) << "the file name stays the href";
    if (row.type == "crc32") {
      EXPECT_EQ(requestsBefore, server.count("/files/" + name + "/" + kExtra)) << "nothing is fetched";
    } else if (row.served) {
      EXPECT_FALSE(core_test::lexists(target + "/" + kExtra)) << "the mismatching copy is removed";
    } else {
      EXPECT_TRUE(core_test::lexists(dir + "/" + kExtra)) << "a local file is left where it lies";
    }
  }
}

TEST_F(RepodataTest, MetadataFilesAreCheckedBeforeTheyAreRead) {
  HttpServer server(root_.path());
  const std::string repomd = repodata_test::fixtures() + "/repo/repodata/repomd.xml";
  for (const char* which : {"primary", "filelists"}) {
    SCOPED_TRACE(which);
    const std::string dir = copy("repo", std::string("changed-") + which);
    const std::string href = href_in(repomd, which);
    // Another valid gzip of the same kind of document in its place.
    const std::string replacement = std::string(which) == "primary"
                                        ? repodata_test::primary_document("")
                                        : repodata_test::filelists_document("");
    repodata_test::write_gzip(dir + "/" + href, replacement);
    const std::string url = server.url(std::string("/files/changed-") + which + "/");
    const std::string target = target_for(url);
    Repository repository;
    LogTail log;
    SourceRepodata source(&repository, url, "", "", target);
    const std::string failure = failure_of([&] { source.getFull(); });
    EXPECT_EQ("error 1112 'The sha256 checksum of the file " + href +
                  " does not match the one given by the repodata repository '" + url + "'.\n'",
              failure);
    EXPECT_FALSE(core_test::lexists(target + "/" + href)) << "the mismatching copy is removed";
    if (std::string(which) == "primary") {
      EXPECT_TRUE(repository.pkgList().empty());
      EXPECT_FALSE(contains(log.text(), "zcat")) << "nothing is parsed";
    } else {
      EXPECT_EQ(2u, repository.pkgList().size());
      EXPECT_FALSE(contains(log.text(), "zcat '" + target + "/" + href)) << "nothing is parsed";
    }
  }

  // An entry without a checksum is read, with a warning.
  PrimaryPackage package;
  const std::string dir = inline_repository(
      "unchecked",
      {{"primary", "repodata/primary.xml", repodata_test::primary_document(package.text()), false}});
  const std::string url = server.url("/files/unchecked/");
  LogTail log;
  SourceRepodata source(&repository_, url, "", "", target_for(url));
  source.getBrief();
  EXPECT_EQ(1u, repository_.pkgList().size());
  EXPECT_TRUE(contains(log.text(), "Warning: repodata/repomd.xml of '" + url +
                                       "' gives no checksum for repodata/primary.xml; the file is "
                                       "not verified.\n"));
}

// ---- Compression

TEST_F(RepodataTest, TheHrefsSuffixDecidesTheDecompression) {
  HttpServer server(root_.path());
  PrimaryPackage package;
  const std::string primary = repodata_test::primary_document(package.text());
  const std::string filelists = repodata_test::filelists_document(
      R"(<package pkgid="c0ffee" name="foo"><file>/x</file></package>)" "\n");

  // Plain XML is parsed directly, also below a directory named "t.gz".
  inline_repository("plain", {{"primary", "repodata/primary.xml", primary},
                              {"filelists", "repodata/filelists.xml", filelists}});
  {
    LogTail log;
    const std::string url = server.url("/files/plain/");
    SourceRepodata source(&repository_, url, "", "", target_ / "t.gz/plain");
    source.getFull();
    EXPECT_EQ(1u, repository_.pkgList().size());
    EXPECT_NE(nullptr, repository_.pkgList()[0]->getProvide(1));
    EXPECT_FALSE(contains(log.text(), "zcat")) << log.text();
  }

  // A corrupt ".gz" file, or one cut short, is an extraction error.
  std::string gz = root_ / "whole.gz";
  repodata_test::write_gzip(gz, primary + std::string(4000, ' '));
  const std::string whole = read_file(gz);
  struct Row {
    const char* name;
    bool primaryBroken;
    std::string bytes;
  };
  const std::vector<Row> rows = {
      {"primary garbage", true, "this is not gzip\n"},
      {"primary cut", true, whole.substr(0, whole.size() - 30)},
      {"filelists garbage", false, "this is not gzip\n"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = "z" + std::to_string(++n);
    const std::string dir = root_ / name;
    const std::vector<MetadataFile> files = {{"primary", "repodata/primary.xml.gz", primary},
                                             {"filelists", "repodata/filelists.xml.gz", filelists}};
    repodata_test::write_repository(dir, files);
    write_file(dir + (row.primaryBroken ? "/repodata/primary.xml.gz" : "/repodata/filelists.xml.gz"),
               row.bytes);
    // repomd.xml with the checksums of the files as they now are.
    write_file(dir + "/repodata/repomd.xml", repodata_test::repomd_text(dir, files));
    const std::string url = server.url("/files/" + name + "/");
    const std::string target = target_for(url);
    Repository repository;
    SourceRepodata source(&repository, url, "", "", target);
    const std::optional<error> failure = thrown_error([&] { source.getFull(); });
    ASSERT_TRUE(failure.has_value());
    const std::string local = target + (row.primaryBroken ? "/repodata/primary.xml.gz" : "/repodata/filelists.xml.gz");
    EXPECT_EQ("Unable to extract the file " + local + ":", failure->getMessages().back());
    EXPECT_EQ(row.primaryBroken ? (std::vector<int>{4, 1, 1, 2}) : (std::vector<int>{1, 1, 1, 2}),
              codes(*failure));
    EXPECT_TRUE(contains(failure->getText(), "zcat")) << failure->getText();
  }
}

// ---- Missing entries

TEST_F(RepodataTest, ARepomdWithoutPrimaryOrFilelistsFailsTheReadThatNeedsIt) {
  HttpServer server(root_.path());
  PrimaryPackage package;
  for (const char* missing : {"primary", "filelists"}) {
    SCOPED_TRACE(missing);
    std::vector<MetadataFile> files;
    if (std::string(missing) != "primary") {
      files.push_back({"primary", "repodata/primary.xml", repodata_test::primary_document(package.text())});
    } else {
      files.push_back({"filelists", "repodata/filelists.xml", repodata_test::filelists_document("")});
    }
    files.push_back({"other", "repodata/other.xml", "<otherdata/>\n"});
    const std::string name = std::string("no-") + missing;
    inline_repository(name, files);
    const std::string url = server.url("/files/" + name + "/");
    Repository repository;
    SourceRepodata source(&repository, url, "", "", target_for(url));
    EXPECT_EQ("error 1112 'The file repodata/repomd.xml of the repodata repository '" + url +
                  "' does not name a " + missing + " file.\n'",
              failure_of([&] { source.getFull(); }));
    for (const std::string& request : server.requests()) {
      EXPECT_NE("/files/" + name + "/", request);
      EXPECT_EQ(std::string::npos, request.find("other.xml")) << request;
    }
  }
}

// ---- Credentials

TEST_F(RepodataTest, CredentialsReachTheServerAndNoLogOrErrorText) {
  const std::string secret = "S3cret-pw-9";
  core_test::ScopedEnv credentials("SCRIPTED_HTTP_CREDENTIALS", "repouser:" + secret);
  copy("repo", "repo");
  HttpServer server(root_.path());
  const std::string url = server.url("/auth/repo/");
  const std::string p = std::to_string(server.port());
  LogTail log;
  std::vector<std::string> errors;

  // Without a login the server refuses repomd.xml.
  std::optional<http_error> refused;
  try {
    SourceRepodata source(&repository_, url, "", "", target_for(url));
  } catch (const http_error& e) {
    refused = e;
  }
  ASSERT_TRUE(refused.has_value());
  errors.push_back(refused->getText());
  EXPECT_EQ(401, refused->code);
  EXPECT_EQ(0u, refused->getText().find("Failed to download the package " + url +
                                        "repodata/repomd.xml:\n"))
      << refused->getText();
  EXPECT_TRUE(contains(refused->getText(), "401")) << refused->getText();

  // With them, the metadata and the package come through.
  {
    SourceRepodata source(&repository_, url, "repouser", secret, target_for(url));
    source.getFull();
    Package* extra = named(repository_, "zf-extra");
    ASSERT_NE(nullptr, extra);
    source.downloadPackage(extra);
    EXPECT_EQ(read_file(root_ / (std::string("repo/") + kExtra)), read_file(extra->getFilename()));
  }
  EXPECT_TRUE(contains(log.text(), "FileFetcher: set auth for downloader: user=repouser\n"));
  EXPECT_EQ(1, download_test::occurrences(
                   log.text(), "Warning: the login and password of the additional source " + url +
                                   " are sent over an unencrypted connection.\n"));

  // Written into the URL, the password is shown as "***", and the local
  // directory is named without it.
  const std::string inUrl = "http://repouser:" + secret + "@127.0.0.1:" + p + "/auth/repo/";
  EXPECT_EQ("http___127_0_0_1_" + p + "_auth_repo_", SourceRepodata::localDirectoryName(inUrl));
  {
    Repository repository;
    SourceRepodata source(&repository, inUrl, "", "", target_for(inUrl));
    source.getFull();
    EXPECT_EQ(2u, repository.pkgList().size());
    EXPECT_TRUE(contains(log.text(), "Use additional source: http://repouser:***@127.0.0.1:" + p +
                                         "/auth/repo/\n"));
  }
  const std::string wrong = "http://repouser:" + secret + "x@127.0.0.1:" + p + "/auth/repo/";
  const std::optional<error> wrongPassword =
      thrown_error([&] { SourceRepodata source(&repository_, wrong, "", "", target_for(wrong)); });
  ASSERT_TRUE(wrongPassword.has_value());
  errors.push_back(wrongPassword->getText());
  EXPECT_TRUE(contains(wrongPassword->getText(), "repouser:***@")) << wrongPassword->getText();

  EXPECT_TRUE(contains(log.text(), "auth_repo_"));  // the log does hold the run
  EXPECT_FALSE(contains(log.text(), secret));
  EXPECT_FALSE(contains(Log::getMailText(), secret));
  for (const std::string& text : errors) EXPECT_FALSE(contains(text, secret)) << text;
}

}  // namespace
