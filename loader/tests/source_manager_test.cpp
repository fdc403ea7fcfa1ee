// The source manager over builds of the fixture update source.

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "catalogue/build_inf_file.h"
#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "loader/source_manager.h"
#include "loader/source_sys_std_source.h"
#include "loader/source_tarvo.h"
#include "loader/tests/product_test_support.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "sources/file_fetcher.h"
#include "sources/source_directory.h"
#include "sources/source_repodata.h"
#include "sources/source_sys.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace {

using core_test::thrown_error;

// The Debian description yields build, updates and thirdparty sources, the other two only build
// and updates. All three are of release 9.5.4, so their sources print the same names and tests
// must tell them apart by count, type or URL.
const char kCentos[] = "tarvo/9.5.4/centos-5-i386.build.inf3";
const char kDebian[] = "tarvo/9.5.4/debian-12-x86_64.build.inf3";
const char kFreeBsd[] = "tarvo/9.5.4/freebsd-8-i386.build.inf3";

boost::shared_ptr<Build> fixtureBuild(const std::string& config) {
  return product_test::loadBuild(product_test::fixtureSource() + "/" + config, config);
}

// Gives one entry per source in the manager's order. Sources that don't belong to a product build
// become "other", so a test can check their position without depending on their printed name.
std::vector<std::string> names(const SourceManager& manager) {
  std::vector<std::string> result;
  for (const auto& source : manager.sources) {
    std::ostringstream out;
    source->printName(out);
    result.push_back(dynamic_cast<const SourceTarvo*>(source.get()) ? out.str() : "other");
  }
  return result;
}

// target_ is declared before fetcher_ because members are initialised in declaration order and the
// fetcher is built from its path. Each test makes its managers as locals, so they are destroyed
// before repository_.
class SourceManagerTest : public ::testing::Test {
 protected:
  SourceManagerTest() : fetcher_(SourceUrl("http://up.example/p/products.inf3"), target_.path()) {}

  core_test::TempDir target_;
  FileFetcher fetcher_;
  Repository repository_;
};

TEST_F(SourceManagerTest, BuildSourcesFollowTheDirectoriesAndTheUpdatesFlag) {
  const boost::shared_ptr<Build> debian = fixtureBuild(kDebian);
  const boost::shared_ptr<Build> centos = fixtureBuild(kCentos);
  // Without updates only the "u" entries go missing; the "t" source of the Debian build stays, and
  // so does the order in which the builds were added.
  struct Case {
    bool useUpdates;
    std::vector<std::string> expected;
  } cases[] = {
      {true,
       {"TarvoSource_b_TARVO_9_5_4", "TarvoSource_u_TARVO_9_5_4", "TarvoSource_t_TARVO_9_5_4",
        "TarvoSource_b_TARVO_9_5_4", "TarvoSource_u_TARVO_9_5_4"}},
      {false,
       {"TarvoSource_b_TARVO_9_5_4", "TarvoSource_t_TARVO_9_5_4", "TarvoSource_b_TARVO_9_5_4"}},
  };
  for (const Case& c : cases) {
    // The manager lives for one pass only. Its sources must leave the shared repository with it,
    // or the second pass would count 5 + 3 = 8 sources instead of 3.
    SourceManager manager(&repository_, c.useUpdates);
    manager.addBuildSources(fetcher_, debian);
    manager.addBuildSources(fetcher_, centos);
    EXPECT_EQ(c.expected, names(manager)) << c.useUpdates;
    // The printed name doesn't show the class, so the cast checks that the build directory gets
    // the dist variant.
    EXPECT_NE(nullptr, dynamic_cast<SourceDistTarvo*>(manager.sources.front().get()));
    EXPECT_EQ(c.expected.size(), repository_.sources().size());
  }
  EXPECT_TRUE(repository_.sources().empty()) << "the manager's sources leave with it";
}

// The system source sits between the two builds, and both builds print equal source names. A drop
// that went by name or by position would therefore take the wrong entries.
TEST_F(SourceManagerTest, DropRemovesExactlyTheSourcesOfOneBuild) {
  const boost::shared_ptr<Build> debian = fixtureBuild(kDebian);
  const boost::shared_ptr<Build> centos = fixtureBuild(kCentos);
  SourceManager manager(&repository_, true);
  manager.addBuildSources(fetcher_, centos);
  manager.addSystemStdSource(nullptr);
  manager.addBuildSources(fetcher_, debian);
  // Opened after the sources were added, so the text searched below comes from the drop.
  core_test::LogTail log;
  manager.dropBuildSources(debian);
  EXPECT_EQ((std::vector<std::string>{"TarvoSource_b_TARVO_9_5_4", "TarvoSource_u_TARVO_9_5_4",
                                      "other"}),
            names(manager));
  EXPECT_NE(nullptr, dynamic_cast<SourceSysStd*>(manager.sources.back().get()));
  for (const char* kind : {"b", "u", "t"}) {
    EXPECT_NE(std::string::npos,
              log.text().find(std::string("DEBUG: drop TarvoSource_") + kind + "_TARVO_9_5_4\n"));
  }
  // Six sources were registered: two for CentOS, one for the system and three for Debian. Three
  // must remain in the repository too, not just in the manager's own list.
  EXPECT_EQ(3u, repository_.sources().size());
  // The system source adds no build URL, so only the CentOS directory is listed.
  EXPECT_EQ((std::vector<std::string>{"http://up.example/p/tarvo/9.5.4/dist-rpm/"}),
            manager.getBuildUrls());
  // A build that has no sources here changes nothing.
  manager.dropBuildSources(debian);
  EXPECT_EQ(3u, manager.sources.size());
}

TEST_F(SourceManagerTest, LookupsOverTheSources) {
  SourceManager manager(&repository_, true);
  const std::string internal = "An internal error occured";
  // With no sources at all, each of these lookups throws an internal error. The number goes into
  // that error, so it has to be kept in step with the one the source manager reports.
  struct Empty {
    int line;
    std::function<void()> call;
  } empties[] = {{129, [&] { manager.getBuildUrls(); }},
                 {145, [&] { manager.getUpdatesUrls(); }},
                 {171, [&] { manager.getDistributionNames(); }},
                 {198, [&] { manager.getAptSources(); }}};
  for (const Empty& e : empties) {
    const auto thrown = thrown_error(e.call);
    ASSERT_TRUE(thrown.has_value()) << e.line;
    EXPECT_EQ(internal_error("SourceManager", e.line).getText(), thrown->getText());
  }

  const boost::shared_ptr<Build> debian = fixtureBuild(kDebian);
  const boost::shared_ptr<Build> freebsd = fixtureBuild(kFreeBsd);
  manager.addBuildSources(fetcher_, debian);
  manager.addBuildSources(fetcher_, freebsd);
  // FreeBSD is added a second time on purpose, to show which lookups repeat an entry and which do
  // not.
  manager.addBuildSources(fetcher_, freebsd);
  // One URL per build added, in order and with duplicates kept; the updates URLs below follow the
  // same rule.
  EXPECT_EQ((std::vector<std::string>{"http://up.example/p/tarvo/9.5.4/dist-deb/",
                                      "http://up.example/p/tarvo/9.5.4/dist-sh/",
                                      "http://up.example/p/tarvo/9.5.4/dist-sh/"}),
            manager.getBuildUrls());
  EXPECT_EQ((std::vector<std::string>{"http://up.example/p/tarvo/9.5.4/updates/dist-deb/",
                                      "http://up.example/p/tarvo/9.5.4/updates/dist-sh/",
                                      "http://up.example/p/tarvo/9.5.4/updates/dist-sh/"}),
            manager.getUpdatesUrls());
  // Here duplicates are merged: two FreeBSD builds with the same two archives give two names, not
  // four. The names are relative to the update source, unlike the URLs above.
  EXPECT_EQ((std::vector<std::string>{"tarvo/9.5.4/dist-sh/ports/ports-2011-06-01.tar.gz",
                                      "tarvo/9.5.4/dist-sh/ports/distfiles-2011-06-01.tar.gz"}),
            manager.getDistributionNames());
  const std::vector<SourceManager::AptSource> apt = manager.getAptSources();
  // One entry per build added, not per source: three builds with 3 + 2 + 2 sources give three
  // entries. A build without an apt repository keeps its entry, with an empty repository field, as
  // apt[1] shows.
  ASSERT_EQ(3u, apt.size());
  EXPECT_EQ("http://apt.tarvo.example/debian", apt[0].aptRepository);
  EXPECT_EQ("bookworm main", apt[0].aptSource);
  EXPECT_EQ("bookworm", apt[0].osReleaseName);
  EXPECT_EQ("tarvo/9.5.4", apt[0].baseDir);
  EXPECT_EQ("", apt[1].aptRepository);
}

TEST(SourceManagerFields, PortsArchiveKeepsTheNewestDateAndTheLaterOfEqualOnes) {
  // The first two cases give the same dates in both orders, so the newer one must win whichever
  // call comes first. On a tie the later call wins, and two empty dates count as a tie.
  struct Case {
    std::vector<std::pair<std::string, std::string>> calls;  // {url, date}
    std::string url;
  } cases[] = {
      {{{"a", "2011-05-01"}, {"b", "2011-06-01"}}, "b"},
      {{{"b", "2011-06-01"}, {"a", "2011-05-01"}}, "b"},
      {{{"a", "2011-06-01"}, {"b", "2011-06-01"}}, "b"},
      {{{"a", ""}, {"b", ""}}, "b"},
  };
  Repository repository;
  for (const Case& c : cases) {
    SourceManager manager(&repository, true);
    for (const auto& call : c.calls) manager.setPortsArchive(call.first, call.second);
    EXPECT_EQ(c.url, manager.portsArchiveUrl) << c.calls.front().second;
  }
}

TEST(SystemBuildData, RemovalsPortOptionsAndTemplateNames) {
  SystemBuildData data;
  // The repeated "x" is ignored and keeps its first position.
  for (const char* name : {"x", "y", "x"}) data.addForceRemovePackage(name);
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), data.forceRemovePackages);

  core_test::LogTail log;
  // The two calls hold the same options in a different order, which must not count as a change.
  // This has to be checked before the calls below, which do log the warning.
  data.addPortOptions("www/apache22", {{"WITH_SSL", "yes"}, {"WITH_LDAP", "no"}});
  data.addPortOptions("www/apache22", {{"WITH_LDAP", "no"}, {"WITH_SSL", "yes"}});
  EXPECT_EQ(std::string::npos, log.text().find("Warning: Options for port"));
  // An empty set counts as a value of its own, so going from set to empty and from empty to set
  // both warn.
  data.addPortOptions("www/apache22", {});
  data.addPortOptions("lang/php5", {});
  data.addPortOptions("lang/php5", {{"A", "1"}});
  EXPECT_NE(std::string::npos,
            log.text().find("Warning: Options for port is differ: \"www/apache22:(WITH_LDAP=no,"
                            "WITH_SSL=yes) from previous config and \"www/apache22:(empty) try set "
                            "now.\n"));
  EXPECT_NE(std::string::npos,
            log.text().find("Warning: Options for port is differ: \"lang/php5:(empty) from "
                            "previous config and \"lang/php5:(A=1) try set now.\n"));
  // A differing later call only warns; the options given first stay, even when they were empty.
  EXPECT_EQ((SystemBuildData::options_t{{"WITH_LDAP", "no"}, {"WITH_SSL", "yes"}}),
            data.portOptions["www/apache22"]);
  EXPECT_TRUE(data.portOptions["lang/php5"].empty());

  // A generated name (not stored: every call warns).
  Opsys::resetProcessState();
  // These overrides hold for the whole process, so the state is reset once the generated name has
  // been checked. FedoraCore, 6 and i686 give "fedora-core-6-x86".
  Opsys::setOverrideVendor("FedoraCore");
  Opsys::setOverrideVersion("6");
  Opsys::setOverrideArch("i686");
  core_test::LogTail generated;
  EXPECT_EQ("fedora-core-6-x86", data.getOsTemplateName());
  EXPECT_EQ("fedora-core-6-x86", data.getOsTemplateName());
  EXPECT_EQ(2, download_test::occurrences(
                   generated.text(),
                   "Warning: name of KX template was generated and may not match with reality\n"));
  Opsys::resetProcessState();

  // Repeating the stored name is accepted, while a different one throws and leaves the first in
  // place. An explicit name also takes over from the generated one.
  data.setOsTemplateName("centos-5-x86");
  data.setOsTemplateName("centos-5-x86");
  const auto e = thrown_error([&] { data.setOsTemplateName("debian-12-x86_64"); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ("OS template name is already defined as centos-5-x86 (try set name debian-12-x86_64)\n",
            e->getText());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 2}), core_test::codes(*e));
  EXPECT_EQ("centos-5-x86", data.getOsTemplateName());
}

TEST(SourceManagerAdditional, EachEntryBecomesTheSourceOfItsTypeInOrder) {
  core_test::TempDir root;
  // A repomd.xml per served repository, each naming its own primary file,
  // so that a copy stored under another repository's name shows.
  for (const std::string dir : {"r1", "r2", "a.b", "a_b"}) {
    // The / operator binds tighter than +, so root / dir is joined to a path before the quotes are
    // added around it.
    ASSERT_EQ(0, std::system(("mkdir -p '" + root / dir + "/repodata'").c_str()));
    core_test::write_file(root / dir + "/repodata/repomd.xml",
                          "<repomd><data type=\"primary\"><location href=\"repodata/" + dir +
                              "-primary.xml\"/></data></repomd>\n");
  }
  download_test::HttpServer server(root.path());
  const std::string host = "http___127_0_0_1_" + std::to_string(server.port()) + "_";

  // Every entry gets the same priority, so no case depends on it.
  auto entry = [](const std::string& type, const std::string& url, const std::string& login = "",
                  const std::string& password = "") {
    SourceManager::AdditionalSource e;
    e.type = type;
    e.priority = 500;
    e.url = url;
    e.login = login;
    e.password = password;
    return e;
  };
  struct Case {
    std::string name;
    std::vector<SourceManager::AdditionalSource> entries;
    // Per source added: "directory <its directory>" or "repodata <local
    // name> <served directory>"; the copy of repomd.xml under the local
    // name must be the one of the served directory.
    std::vector<std::string> sources;
    std::string error;  // the start of the error's text, "" for none
    std::vector<int> codes;
  };
  // Also serves as the mark by which the loop below recognises the cases with an unknown type.
  const std::string malformed = "You specified an additional source incorrectly.\n";
  // Entries are handled in order and the first bad one ends the run: sources added before it stay,
  // later ones are never reached. Types are case-sensitive. Both "a.b" and "a_b" map to
  // "files_a_b_", so the second gets "_2" appended.
  const std::vector<Case> cases = {
      {"none", {}, {}, "", {}},
      {"directory as written, login unused",
       {entry("directory", "file:///srv/rpms/../rpms", "user", "secret")},
       {"directory file:///srv/rpms/../rpms"}, "", {}},
      // The server answers "/auth/" only with the login user:secret.
      {"repodata and repomd with their logins",
       {entry("repodata", server.url("/files/r1/")), entry("repomd", server.url("/auth/r2/"), "user", "secret")},
       {"repodata " + host + "files_r1_ r1", "repodata " + host + "auth_r2_ r2"}, "", {}},
      {"an unknown type after a directory",
       {entry("directory", "/srv/rpms"), entry("yum", server.url("/files/r1/")),
        entry("repodata", server.url("/files/r1/"))},
       {"directory /srv/rpms"}, malformed, {2, 1, 1, 2}},
      {"a type in other case", {entry("Repodata", server.url("/files/r1/"))}, {}, malformed, {2, 1, 1, 2}},
      {"a repository the server does not have, then a directory",
       {entry("repodata", server.url("/files/missing/")), entry("directory", "/srv/rpms")}, {},
       "Failed to download the package " + server.url("/files/missing/repodata/repomd.xml") + ":\n", {1, 2, 1, 2}},
      {"names that differ only in replaced characters",
       {entry("repodata", server.url("/files/a.b/")), entry("repodata", server.url("/files/a_b/"))},
       {"repodata " + host + "files_a_b_ a.b", "repodata " + host + "files_a_b__2 a_b"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh target for each case keeps a repomd.xml stored by an earlier case from satisfying
    // this one.
    core_test::TempDir target;
    Repository repository;
    SourceManager manager(&repository, true);
    // The server is shared by all cases, so only the growth of its request list says anything
    // about this one.
    const std::size_t before = server.requests().size();
    core_test::LogTail log;
    const auto e = thrown_error([&] { manager.addAdditionalSources(c.entries, target.path()); });
    if (c.error.empty()) {
      // The streamed text is evaluated only when the expectation fails, that is when e holds an
      // error, so an empty e is not dereferenced.
      EXPECT_FALSE(e) << e->getText();
    } else {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->getText().substr(0, c.error.size()), c.error);
      EXPECT_EQ(core_test::codes(*e), c.codes);
    }
    std::vector<std::string> added;
    for (const auto& source : manager.sources) {
      if (const auto* directory = dynamic_cast<const SourceDirectory*>(source.get())) {
        added.push_back("directory " + directory->getDirectory());
        continue;
      }
      ASSERT_NE(dynamic_cast<const SourceRepodata*>(source.get()), nullptr);
      // Each earlier source pushed one entry, so added.size() is the index of the current one. A
      // source beyond the expected list gets an empty text and is reported as a mismatch.
      const std::string want = added.size() < c.sources.size() ? c.sources[added.size()] : "";
      std::istringstream words(want);
      std::string kind, name, served;
      // For an empty or a "directory" expectation, served stays empty, and own below is then false
      // without reading a file.
      words >> kind >> name >> served;
      const std::string stored = target / name + "/repodata/repomd.xml";
      const bool own = !served.empty() && core_test::lexists(stored) &&
                       core_test::read_file(stored) == core_test::read_file(root / served + "/repodata/repomd.xml");
      // A match pushes the expected text itself; otherwise the pushed text can't equal it, and the
      // comparison after the loop fails showing the path.
      added.push_back(own ? want : "repodata whose metadata is not in " + stored);
    }
    EXPECT_EQ(added, c.sources);
    if (c.error == malformed) {
      std::string unknown;
      for (const auto& entry : c.entries) {
        if (unknown.empty() && entry.type != "directory" && entry.type != "repodata") unknown = entry.type;
      }
      EXPECT_NE(log.text().find("Incorrect additional source type: " + unknown + "\n"), std::string::npos)
          << log.text();
      // The rejected entries carry a working server URL, so an unchanged count shows that the type
      // is checked before anything is fetched.
      EXPECT_EQ(server.requests().size(), before) << "the server saw a request";
    }
  }
}

TEST(SourceManagerFields, RefreshReadsOnlyTheFirstPkgOrRpmSourceAgain) {
  // A stand-in pkg_info first on PATH that prints a different package on
  // each run.
  core_test::TempDir bin;
  // Each run of the script adds a line to this file and prints the line count as the version, so
  // the first run reports tool-1.0_1 and the second tool-2.0_1.
  core_test::write_file(bin / "count", "");
  core_test::write_file(bin / "pkg_info",
                        "#!/bin/sh\necho x >> '" + bin / "count" + "'\n"
                        "n=$(wc -l < '" + bin / "count" + "')\necho \"tool-$n.0_1 A tool\"\n");
  ASSERT_EQ(0, std::system(("chmod +x '" + bin / "pkg_info" + "'").c_str()));
  // Copied into a string, because the pointer from getenv may not outlive the setenv call.
  const std::string path = std::getenv("PATH");
  setenv("PATH", (bin.path() + ":" + path).c_str(), 1);

  Repository repository;
  SourceSysDeb deb(&repository);
  SourceSysPkg first(&repository);
  SourceSysPkg second(&repository);
  SourceManager manager(&repository, true);
  manager.refreshSystemSource();
  // Restored before the assertions, since a failing ASSERT leaves the function at once and later
  // tests would inherit the changed PATH.
  setenv("PATH", path.c_str(), 1);

  ASSERT_EQ(1u, repository.pkgList().size());
  // The deb source registered first is passed over, and of the two pkg sources only the first is
  // read.
  EXPECT_EQ(&first, repository.pkgList().front()->getSource());
  // "1.0-1" comes from the script's first run, so nothing had called pkg_info before the refresh
  // read it.
  EXPECT_EQ("1.0-1", repository.pkgList().front()->getVersion().getFullVersion());

  // Without such a source nothing happens.
  Repository other;
  SourceSysDeb alone(&other);
  SourceManager quiet(&other, true);
  quiet.refreshSystemSource();
  EXPECT_TRUE(other.pkgList().empty());
}

}  // namespace
