// The product package sources over a scratch update source, read in place
// and through a loopback HTTP server.

#include <sys/stat.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "catalogue/build_inf_file.h"
#include "core/checksum.h"
#include "core/fileops.h"
#include "core/tests/test_support.h"
#include "loader/source_tarvo.h"
#include "loader/tests/product_test_support.h"
#include "log/log.h"
#include "packages/deb_package.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "packages/std_package.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace {

using core_test::codes;
using core_test::thrown_error;
using product_test::cacheBlock;
using product_test::UpdateSource;

const char kCentos[] = "tarvo/9.5.4/centos-5-i386.build.inf3";
const char kDebian[] = "tarvo/9.5.4/debian-12-x86_64.build.inf3";
const char kFreeBsd[] = "tarvo/9.5.4/freebsd-8-i386.build.inf3";

std::string printed(const Source& source) {
  std::ostringstream out;
  source.printName(out);
  return out.str();
}

std::string internal(const std::string& unit, int line) {
  return internal_error(unit, line).getText();
}

// The first package of a component record, taken out of the record as the
// build loader takes them: the source it is added to owns it from then on.
Package* takeFirstPackage(BuildInfFile::component_t& record) {
  Package* package = record.packages.front();
  record.packages.erase(record.packages.begin());
  return package;
}

// The packages of the repository's list whose source is `source`, as
// "<type> <print form>".
std::vector<std::string> packagesOf(const Repository& repository, const Source* source) {
  std::vector<std::string> lines;
  for (const Package* package : repository.pkgList()) {
    if (package->getSource() != source) continue;
    std::ostringstream line;
    line << package->getType() << " " << *package;
    lines.push_back(line.str());
  }
  return lines;
}

// ---- Construction: offsets, names, ports archives, bad kinds.

TEST(SourceTarvoConstruction, OffsetsAndPortsArchivesFollowTheConfigDirectory) {
  const std::string bsd = product_test::fixtureSource() + "/" + kFreeBsd;
  struct Case {
    std::string config;
    std::string offset;
    std::vector<std::string> archives;
  } cases[] = {
      {"freebsd.build.inf3", "/dist-sh/",
       {"/dist-sh/ports/ports-2011-06-01.tar.gz", "/dist-sh/ports/distfiles-2011-06-01.tar.gz"}},
      {"a/b/freebsd.build.inf3", "a/b/dist-sh/",
       {"a/b/dist-sh/ports/ports-2011-06-01.tar.gz", "a/b/dist-sh/ports/distfiles-2011-06-01.tar.gz"}},
  };
  core_test::TempDir target;
  for (const Case& c : cases) {
    Repository repository;
    const boost::shared_ptr<Build> build = product_test::loadBuild(bsd, c.config);
    const FileFetcher fetcher(SourceUrl("http://updates.example/base/products.inf3"), target.path());
    core_test::LogTail log;
    SourceDistTarvo dist(&repository, fetcher, build);
    EXPECT_EQ(c.offset, dist.getFetcher().subdirsOffset) << c.config;
    EXPECT_EQ("", fetcher.subdirsOffset) << "the caller's fetcher is not changed";
    EXPECT_EQ("http://updates.example/base/" + c.offset, dist.getDirectoryUrl());
    EXPECT_EQ(c.archives, dist.getPortsArchives()) << c.config;
    EXPECT_EQ('b', dist.getKind());
    EXPECT_TRUE(dist.isRemote());
    EXPECT_NE(std::string::npos,
              log.text().find("Use package source http://updates.example/base/" + c.offset + "\n"));
    // A build directory source of another system has no ports archives.
    const boost::shared_ptr<Build> centos =
        product_test::loadBuild(product_test::fixtureSource() + "/" + kCentos, c.config);
    EXPECT_TRUE(SourceDistTarvo(&repository, fetcher, centos).getPortsArchives().empty());
  }
}

TEST(SourceTarvoConstruction, NamesKindsAndRefusals) {
  Repository repository;
  core_test::TempDir target;
  const FileFetcher fetcher(SourceUrl("http://updates.example/products.inf3"), target.path());
  const boost::shared_ptr<Build> debian =
      product_test::loadBuild(product_test::fixtureSource() + "/" + kDebian, kDebian);
  const std::map<char, std::string> offsets = {{'b', "tarvo/9.5.4/dist-deb/"},
                                               {'u', "tarvo/9.5.4/updates/dist-deb/"},
                                               {'t', "tarvo/9.5.4/thirdparty/debian-12/"}};
  for (const auto& kind : offsets) {
    SourceTarvo source(&repository, fetcher, debian, kind.first);
    EXPECT_EQ(std::string("TarvoSource_") + kind.first + "_TARVO_9_5_4", printed(source));
    EXPECT_EQ(kind.second, source.getFetcher().subdirsOffset);
  }

  // A bad kind, and a directory the build description does not have (the
  // CentOS build has no thirdparty directory): nothing stays registered.
  const boost::shared_ptr<Build> centos =
      product_test::loadBuild(product_test::fixtureSource() + "/" + kCentos, kCentos);
  const std::vector<Source*> before = repository.sources();
  const auto bad = thrown_error([&] { SourceTarvo(&repository, fetcher, debian, 'x'); });
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(internal("SourceTarvo", 57), bad->getText());
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), codes(*bad));
  const auto empty = thrown_error([&] { SourceTarvo(&repository, fetcher, centos, 't'); });
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(internal("SourceTarvo", 61), empty->getText());
  EXPECT_EQ(before, repository.sources());
}

TEST(SourceTarvoConstruction, HtosWritesLowerCaseDigitsAndRefusesLargerValues) {
  const std::string digits = "0123456789abcdef";
  for (unsigned n = 0; n < 16; ++n) EXPECT_EQ(digits[n], htos(n)) << n;
  for (unsigned n : {16u, 255u}) {
    const auto e = thrown_error([&] { htos(n); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(" htos(): number too big (" + std::to_string(n) + ")\n", e->getText());
    EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), codes(*e));
  }
}

// ---- Reading and downloading, over a local directory and over HTTP.

class ProductSourceTest : public ::testing::TestWithParam<bool> {
 protected:
  bool remote() const { return GetParam(); }

  // The fetcher of the scratch update source, through the server when the
  // test runs remote.
  FileFetcher fetcher() {
    if (!remote()) return FileFetcher(SourceUrl(source_.path("products.inf3")), target_.path());
    if (!server_) server_.reset(new download_test::HttpServer(source_.root()));
    FileFetcher result(SourceUrl(server_->url("/files/products.inf3")), target_.path());
    result.quiet = true;
    return result;
  }

  // Requests the server received for paths ending with `suffix`.
  int requests(const std::string& suffix) const {
    if (!server_) return 0;
    int n = 0;
    for (const std::string& target : server_->requests()) {
      if (target.size() >= suffix.size() &&
          target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0) {
        ++n;
      }
    }
    return n;
  }

  UpdateSource source_;
  core_test::TempDir target_;
  std::unique_ptr<download_test::HttpServer> server_;
};

INSTANTIATE_TEST_SUITE_P(LocalAndHttp, ProductSourceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Http" : "Local";
                         });

TEST_P(ProductSourceTest, FullReadTypesEachDirectorysPackagesAndReplacesTheDeclaredOnes) {
  const boost::shared_ptr<Build> build = source_.copyBuild(kDebian);
  // Blank lines between blocks, blanks and line ends after the last one.
  source_.writeGzip("tarvo/9.5.4/dist-deb/dist-deb/Packages.xml",
                    cacheBlock("a_1.0-1_amd64.deb", "a", "1.0", "1", "amd64") + "\n\n" +
                        cacheBlock("b_2.0-1_all.deb", "b", "2.0", "1", "all") + "  \n \n");
  source_.writeGzip("tarvo/9.5.4/updates/dist-deb/updates/dist-deb/Packages.xml",
                    cacheBlock("a_1.0-2_amd64.deb", "a", "1.0", "2", "amd64"));
  source_.writeGzip("tarvo/9.5.4/thirdparty/debian-12/thirdparty/debian-12/Packages.xml",
                    "\n" + cacheBlock("c_3.0-1_amd64.deb", "c", "3.0", "1", "amd64"));

  Repository repository;
  SourceConfig config(&repository);
  Package* declared = takeFirstPackage(*build->build_inf->components.front());
  EXPECT_TRUE(config.addPackage(declared));
  EXPECT_FALSE(config.addPackage(declared));
  const FileFetcher fetch = fetcher();
  SourceDistTarvo dist(&repository, fetch, build);
  SourceTarvo updates(&repository, fetch, build, 'u');
  SourceTarvo thirdparty(&repository, fetch, build, 't');

  core_test::LogTail log;
  repository.getFullInfo();
  EXPECT_EQ((std::vector<std::string>{"b a-1.0-1.amd64", "b b-2.0-1.all"}),
            packagesOf(repository, &dist));
  EXPECT_EQ(std::vector<std::string>{"u a-1.0-2.amd64"}, packagesOf(repository, &updates));
  EXPECT_EQ(std::vector<std::string>{"t c-3.0-1.amd64"}, packagesOf(repository, &thirdparty));
  EXPECT_TRUE(packagesOf(repository, &config).empty()) << "the declared packages are withdrawn";
  EXPECT_EQ(3, download_test::occurrences(log.text(), "Get full packages info from headers.\n"));

  // A package declared after the full read stays: each read runs once.
  Package* later = takeFirstPackage(*build->build_inf->components[1]);
  EXPECT_TRUE(config.addPackage(later));
  repository.getFullInfo();
  EXPECT_EQ(1u, packagesOf(repository, &config).size());
  EXPECT_EQ(2u, packagesOf(repository, &dist).size());
}

TEST_P(ProductSourceTest, WithoutAHeaderListTheFullReadAddsNothing) {
  // The CentOS build's updates directory names no header list.
  const boost::shared_ptr<Build> build = source_.copyBuild(kCentos);
  Repository repository;
  SourceTarvo updates(&repository, fetcher(), build, 'u');
  core_test::LogTail log;
  repository.getFullInfo();
  EXPECT_TRUE(repository.pkgList().empty());
  EXPECT_NE(std::string::npos, log.text().find("Get full packages info from headers.\n"));
  EXPECT_EQ(std::string::npos, log.text().find("FileFetcher: get file"));
}

TEST_P(ProductSourceTest, HeaderListPathWithShellCharactersIsReadAsOneFile) {
  // Over HTTP the name must also be a valid URL path: no blank there.
  const std::string name =
      remote() ? "a;touch${IFS}marker;b&c.gz" : "h l/it's;$(touch marker)&x.gz";
  const boost::shared_ptr<Build> build = source_.writeBuild(
      "p/odd.build.inf3",
      "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\""
      " environment=\"default\" build_dir=\"d\" headers_file=\"" +
          std::string(remote() ? "a;touch${IFS}marker;b&amp;c.gz" : "h l/it&apos;s;$(touch marker)&amp;x.gz") +
          "\">"
          "<product id=\"tarvo\"><keypackages><keypackage>a</keypackage></keypackages>"
          "<release id=\"R\" name=\"R\" version=\"1.0\" upgrade_allowed_from=\"1.0\"/></product>"
          "<component name=\"base\" description=\"b\">"
          "<keypackages><keypackage name=\"a\"/></keypackages>"
          "<package name=\"a\" version=\"1.0\" release=\"1\" arch=\"amd64\" file=\"a.deb\""
          " md5=\"0123456789abcdef0123456789abcdef\" size=\"1\" buildtime=\"1\"/>"
          "</component><diskspace><directory_use path=\"/opt\" value=\"1M\"/></diskspace></build>");
  source_.writeGzip("p/d/" + name, cacheBlock("a_1.0-1_amd64.deb", "a", "1.0", "1", "amd64"));
  Repository repository;
  SourceDistTarvo dist(&repository, fetcher(), build);
  repository.getFullInfo();
  EXPECT_EQ(std::vector<std::string>{"b a-1.0-1.amd64"}, packagesOf(repository, &dist));
  struct stat st {};
  EXPECT_NE(0, ::stat("marker", &st));
  EXPECT_NE(0, ::stat(source_.path("marker").c_str(), &st));
}

// A broken block, or a listed name that begins with "-" (it would reach the
// package tools as an option), makes the whole list unreadable: the
// packages of that read are withdrawn, and the repaired list reads again.
TEST_P(ProductSourceTest, MalformedHeaderListWithdrawsThePackagesOfThatRead) {
  const struct {
    std::string block;
    std::string logged;
  } cases[] = {
      {"F:b-1.0-1.i386.rpm\nN:b\nV:1.0\nbroken line\nX:\n", ""},
      {cacheBlock("x-1.0-1.i386.rpm", "--eval=%(touch /tmp/x)", "1.0", "1", "i386"),
       "Unable to create package object: the package name \"--eval=%(touch /tmp/x)\" begins with \"-\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    const boost::shared_ptr<Build> build = source_.copyBuild(kCentos);
    source_.writeGzip("tarvo/9.5.4/dist-rpm/dist-rpm/headers.xml",
                      cacheBlock("a-1.0-1.i386.rpm", "a", "1.0", "1", "i386") + c.block);
    Repository repository;
    SourceDistTarvo dist(&repository, fetcher(), build);
    core_test::LogTail log;
    const auto e = thrown_error([&] { repository.getFullInfo(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(core_test::catalogue("err_prodpkg_read") + "\n", e->getText());
    EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), codes(*e));
    const std::string local = remote() ? target_.path() + "/tarvo/9.5.4/dist-rpm/dist-rpm/headers.xml"
                                       : source_.path("tarvo/9.5.4/dist-rpm/dist-rpm/headers.xml");
    EXPECT_NE(std::string::npos, log.text().find("Error: Unable to process " + local + ": " + c.logged))
        << log.text();
    EXPECT_TRUE(packagesOf(repository, &dist).empty());
    EXPECT_FALSE(dist.isFullRead());

    // Once the list is repaired, the next full read adds each package once.
    source_.writeGzip("tarvo/9.5.4/dist-rpm/dist-rpm/headers.xml",
                      cacheBlock("a-1.0-1.i386.rpm", "a", "1.0", "1", "i386"));
    repository.getFullInfo();
    EXPECT_EQ(std::vector<std::string>{"b a-1.0-1.i386"}, packagesOf(repository, &dist));
  }
}

// A header list gives a package's MD5, or its SHA-256 in the MD5's place:
// 64 digits are checked whole, as a SHA-256. A digest whose first half
// happens to be the file's MD5 proves nothing about the file.
TEST_P(ProductSourceTest, DownloadFetchesRpmAndShellPackagesWithTheirDigests) {
  const boost::shared_ptr<Build> build = source_.copyBuild(kCentos);
  const std::string rpmFile = "tarvo/9.5.4/dist-rpm/x-1.0-1.i386.rpm";
  const std::string shFile = "tarvo/9.5.4/dist-rpm/y_v1_build2_os_CentOS_5_i386.sh";
  const std::string rpmMd5 = source_.writeFile(rpmFile, "rpm body");
  const std::string shMd5 = source_.writeFile(shFile, "sh body");
  const std::string rpmSha = file_checksum(source_.path(rpmFile), "sha256");
  const std::string shSha = file_checksum(source_.path(shFile), "sha256");
  source_.writeGzip("tarvo/9.5.4/dist-rpm/dist-rpm/headers.xml",
                    cacheBlock("x-1.0-1.i386.rpm", "x", "1.0", "1", "i386", "8", rpmMd5) +
                        cacheBlock("y_v1_build2_os_CentOS_5_i386.sh", "y", "1", "2", "i386", "7",
                                   shMd5) +
                        cacheBlock("x-1.0-1.i386.rpm", "xs", "1.0", "1", "i386", "8", rpmSha) +
                        cacheBlock("y_v1_build2_os_CentOS_5_i386.sh", "ys", "1", "2", "i386", "7",
                                   shSha) +
                        cacheBlock("z-1.0-1.i386.rpm", "z", "1.0", "1", "i386", "3",
                                   std::string(32, '0')) +
                        cacheBlock("x-1.0-1.i386.rpm", "w", "1.0", "1", "i386", "8", rpmMd5 + rpmMd5) +
                        cacheBlock("e-1.0-1.i386.rpm", "e", "1.0", "1", "i386"));
  Repository repository;
  SourceDistTarvo dist(&repository, fetcher(), build);
  repository.getFullInfo();
  ASSERT_EQ(7u, repository.pkgList().size());
  ASSERT_EQ(64u, rpmSha.size());
  Package* rpm = repository.pkgList()[0];
  Package* wrong = repository.pkgList()[4];
  Package* forged = repository.pkgList()[5];
  Package* empty = repository.pkgList()[6];
  ASSERT_NE(nullptr, dynamic_cast<RPMPackage*>(rpm));
  ASSERT_NE(nullptr, dynamic_cast<StdPackage*>(repository.pkgList()[1]));

  const std::string base = remote() ? target_.path() + "/tarvo/9.5.4/dist-rpm/"
                                    : source_.path("tarvo/9.5.4/dist-rpm/");
  // By MD5 and by SHA-256; a copy whose digest matches is not fetched again
  // over the network, in the second round or for the second package of a
  // file.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 4; ++i) names.push_back(repository.pkgList()[i]->getFilename());
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      Package* package = repository.pkgList()[i];
      package->setFilename(names[i]);
      dist.downloadPackage(package);
      EXPECT_EQ(base + names[i], package->getFilename()) << package->getName();
      EXPECT_EQ(remote() ? 1 : 0, requests("/" + names[i])) << package->getName();
    }
  }
  EXPECT_EQ("rpm body", core_test::read_file(rpm->getFilename()));

  // The wrong digest is refused, by the text of its kind; the package keeps
  // its file name.
  source_.writeFile("tarvo/9.5.4/dist-rpm/z-1.0-1.i386.rpm", "zzz");
  const struct {
    Package* package;
    std::string error;
  } refused[] = {
      {wrong, core_test::catalogue("err_mk5check", base + "z-1.0-1.i386.rpm")},
      {forged, core_test::catalogue("err_sha256check", base + "x-1.0-1.i386.rpm")},
  };
  for (const auto& row : refused) {
    const std::string name = row.package->getFilename();
    const auto mismatch = thrown_error([&] { dist.downloadPackage(row.package); });
    ASSERT_TRUE(mismatch.has_value()) << name;
    EXPECT_EQ(row.error + "\n", mismatch->getText());
    EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*mismatch));
    EXPECT_EQ(name, row.package->getFilename());
  }

  // Size 0: a warning, nothing fetched.
  core_test::LogTail log;
  dist.downloadPackage(empty);
  EXPECT_NE(std::string::npos,
            log.text().find("Warning: SourceTarvo::downloadPackage: getFileSize is 0 for e, skip "
                            "from downloading!\n"));
  EXPECT_EQ("e-1.0-1.i386.rpm", empty->getFilename());
  EXPECT_EQ(0, requests("/e-1.0-1.i386.rpm"));

  // Debian packages and null are left alone.
  DebPackage deb("d", "1.0-1");
  deb.setFilename("d_1.0-1_all.deb");
  deb.setSize("100");
  dist.downloadPackage(&deb);
  dist.downloadPackage(nullptr);
  EXPECT_EQ("d_1.0-1_all.deb", deb.getFilename());
  EXPECT_EQ(0, requests(".deb"));
}

TEST(ProductSourceHttp, PackageFileNameThatClimbsOutIsRefusedBeforeAnyDownload) {
  // The update source is the server's directory "sub"; its build description
  // lies at the top, so the source's offset is "/dist-rpm/" and "../../x.rpm"
  // leaves the target directory.
  UpdateSource source;
  core_test::TempDir target;
  fileops::create_directory(source.path("sub"));
  core_test::write_file(source.path("sub/top.build.inf3"),
                        core_test::read_file(product_test::fixtureSource() + "/" + kCentos));
  const boost::shared_ptr<Build> build =
      product_test::loadBuild(source.path("sub/top.build.inf3"), "top.build.inf3");
  source.writeGzip("sub/dist-rpm/dist-rpm/headers.xml",
                   cacheBlock("../../x.rpm", "x", "1.0", "1", "i386", "3", std::string(32, '1')));
  source.writeFile("x.rpm", "xxx");
  download_test::HttpServer server(source.root());
  FileFetcher fetcher(SourceUrl(server.url("/files/sub/products.inf3")), target.path());
  fetcher.quiet = true;
  Repository repository;
  SourceDistTarvo dist(&repository, fetcher, build);
  repository.getFullInfo();
  ASSERT_EQ(1u, repository.pkgList().size());
  const auto e = thrown_error([&] { dist.downloadPackage(repository.pkgList().front()); });
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(std::string::npos, e->getText().find("Refusing to store the file")) << e->getText();
  EXPECT_EQ(0, server.count("/files/x.rpm"));
  for (const std::string& request : server.requests()) {
    EXPECT_EQ(std::string::npos, request.find("x.rpm")) << request;
  }
}

}  // namespace
