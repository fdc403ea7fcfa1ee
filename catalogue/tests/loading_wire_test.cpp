// Loading the catalogue over the wire: the fixture update source served by
// the loopback HTTP and FTP servers, the default names missing or failing,
// and a product file or build description given as the catalogue.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/tests/loading_support.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "sources/downloader.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace {

using catalogue_test::fixtureSource;
using catalogue_test::outline;
using core_test::TempDir;
using core_test::codes;
using download_test::FtpServer;
using download_test::HttpServer;
using Strings = std::vector<std::string>;

// The catalogue of the remote source `url`, stored below `target`.
BuildManager loadFrom(const std::string& url, const TempDir& target) {
  // The fetcher resolves names against the source, while BuildManager is told which file to start
  // from. With a URL that ends in a slash, such as /files/, products.inf3 is tried first and then
  // versions.inf3.
  const SourceUrl source(url);
  const FileFetcher fetcher(source, target.path());
  return BuildManager(fetcher, source.getFileName());
}

// The loaded catalogue is thrown away. The result is empty when loading succeeds, so callers
// assert a value before they look into it.
std::optional<error> failureOf(const std::string& url, const TempDir& target) {
  return core_test::thrown_error([&] { loadFrom(url, target); });
}

// The files the catalogue reads, in the order they must be requested.
const Strings kFixtureFiles = {"products.inf3", "tarvo/tarvo.inf3", "pagecrafter/pagecrafter.inf3",
                               "addons/backup.inf3"};

TEST(CatalogueWireTest, FixtureOverHttp) {
  HttpServer server(fixtureSource());
  TempDir target;
  ::testing::internal::CaptureStderr();
  const BuildManager catalogue = loadFrom(server.url("/files/"), target);
  // Progress lines go to stderr, so the capture has to end before they can be searched.
  const std::string progress = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(catalogue_test::fixtureOutline(), outline(catalogue));
  // One request per file, fetched and read one at a time, products first.
  Strings expected;
  for (const std::string& file : kFixtureFiles) expected.push_back("/files/" + file);
  // The whole list is compared, so an extra request, a repeated one or a changed order fails the
  // test.
  EXPECT_EQ(expected, server.requests());
  for (const std::string& file : kFixtureFiles) {
    EXPECT_TRUE(std::filesystem::is_regular_file(target / file)) << file;
    EXPECT_NE(std::string::npos, progress.find("File downloading " + file + ": ")) << file;
  }
  // After loading, currentFile stays at the last file read, as its local path below the target and
  // not as its URL.
  EXPECT_EQ(target / "addons/backup.inf3", catalogue.currentFile);
}

TEST(CatalogueWireTest, FixtureOverFtp) {
  FtpServer server(fixtureSource());
  TempDir target;
  ::testing::internal::CaptureStderr();
  const BuildManager catalogue = loadFrom(server.url("/"), target);
  ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(catalogue_test::fixtureOutline(), outline(catalogue));
  // Over FTP each file is counted by its path relative to the served directory; the order is not
  // checked here.
  for (const std::string& file : kFixtureFiles) EXPECT_EQ(1, server.count(file)) << file;
}

TEST(CatalogueWireTest, BothDefaultNamesMissingOverHttp) {
  // The served directory has no files, so both default names get a 404.
  TempDir empty;
  HttpServer server(empty.path());
  TempDir target;
  ::testing::internal::CaptureStderr();
  const std::optional<error> e = failureOf(server.url("/files/"), target);
  ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(e.has_value());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 2}), codes(*e));
  const std::string text = e->getMessages().back();
  const std::string first = "Failed to read product information from the file products.inf3, versions.inf3: Can't process products.inf3: ";
  ASSERT_EQ(0u, text.find(first)) << text;
  const std::string::size_type second = text.find("\nCan't process versions.inf3: ");
  // The position is used below as second - 1, so the test must not go on with npos.
  ASSERT_NE(std::string::npos, second) << text;
  // Each line holds the download error's full text, ending in its own line end.
  EXPECT_NE(std::string::npos,
            text.find("Failed to download the package " + server.url("/files/products.inf3") + ":\n"));
  EXPECT_NE(std::string::npos,
            text.find("Failed to download the package " + server.url("/files/versions.inf3") + ":\n"));
  EXPECT_EQ("\n\n", text.substr(text.size() - 2));
  // The position in second is that of the line end which starts the searched text. The character
  // before it closes the first download error, so an empty line stands between the two entries.
  EXPECT_EQ("\n", text.substr(second - 1, 1));
  // A 404 is final: one transfer per name.
  EXPECT_EQ((Strings{"/files/products.inf3", "/files/versions.inf3"}), server.requests());
}

TEST(CatalogueWireTest, FailingServerIsTriedFourTimesPerName) {
  TempDir empty;
  HttpServer server(empty.path());
  TempDir target;
  ::testing::internal::CaptureStderr();
  const std::optional<error> e = failureOf(server.url("/status/500/"), target);
  ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(0u, e->getMessages().back().find(
                    "Failed to read product information from the file products.inf3, versions.inf3: Can't process products.inf3: "));
  // The transfers are counted for each name: eight in all, against two when the server answers
  // 404.
  EXPECT_EQ(4, server.count("/status/500/products.inf3"));
  EXPECT_EQ(4, server.count("/status/500/versions.inf3"));
}

TEST(CatalogueWireTest, VersionsFileOnlyOverHttp) {
  TempDir root;
  // The fixture is copied because the rename below would otherwise change the source that other
  // tests serve.
  std::filesystem::copy(fixtureSource(), root.path(), std::filesystem::copy_options::recursive);
  std::filesystem::rename(root / "products.inf3", root / "versions.inf3");
  HttpServer server(root.path());
  TempDir target;
  ::testing::internal::CaptureStderr();
  const BuildManager catalogue = loadFrom(server.url("/files/"), target);
  ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(catalogue_test::fixtureOutline(), outline(catalogue));
  // The miss on products.inf3 costs one request; the three files the catalogue refers to are then
  // requested as usual.
  EXPECT_EQ((Strings{"/files/products.inf3", "/files/versions.inf3", "/files/tarvo/tarvo.inf3",
                     "/files/pagecrafter/pagecrafter.inf3", "/files/addons/backup.inf3"}),
            server.requests());
}

TEST(CatalogueWireTest, ProductFileAsCatalogueIsFetchedTwice) {
  HttpServer server(fixtureSource());
  TempDir target;
  ::testing::internal::CaptureStderr();
  const BuildManager catalogue = loadFrom(server.url("/files/tarvo/tarvo.inf3"), target);
  ::testing::internal::GetCapturedStderr();

  EXPECT_EQ((Strings{"/files/tarvo/tarvo.inf3", "/files/tarvo/tarvo.inf3"}), server.requests());
  // The size is asserted because releases[1] is read next.
  ASSERT_EQ(2u, catalogue.releases.size());
  // The URL's directory /files/tarvo/ is the source root here, so the config path has no tarvo/ in
  // front, and the product file itself lands at the top of the target.
  EXPECT_EQ("9.5.4/debian-12-x86_64.build.inf3", catalogue.releases[1]->builds[0]->config);
  EXPECT_TRUE(std::filesystem::is_regular_file(target / "tarvo.inf3"));
}

TEST(CatalogueWireTest, BuildDescriptionAsCatalogueOverHttp) {
  HttpServer server(fixtureSource());
  TempDir target;
  ::testing::internal::CaptureStderr();
  const BuildManager catalogue =
      loadFrom(server.url("/files/pagecrafter/10.1.0/debian-12-x86_64.build.inf3"), target);
  ::testing::internal::GetCapturedStderr();

  // The single description yields one release with one build, whose config is the bare file name.
  EXPECT_EQ((Strings{"pagecrafter PC_10_1_0 (Pagecrafter 10.1.0)", "  debian-12-x86_64.build.inf3"}),
            outline(catalogue));
  EXPECT_EQ("Pagecrafter", catalogue.releases[0]->prod()->name);
  // Unlike a product file given as the catalogue, a build description is fetched once.
  EXPECT_EQ(1u, server.requests().size());
}

}  // namespace
