// The file-suffix factory, the "package" element of build descriptions and
// the placeholder repository seen as a system-package lookup.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/deb_package.h"
#include "packages/intern.h"
#include "packages/package.h"
#include "packages/pkg_package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "packages/std_package.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::thrown_error;

enum class Kind { kRpm, kDeb, kStd, kPort };

// A dynamic_cast also accepts derived classes, so this asks whether the package is usable as the
// kind. For a deb the version object must be a DebVersion as well, because versions are compared
// by the rules of their class.
bool isKind(const Package& package, Kind kind) {
  switch (kind) {
    case Kind::kRpm:
      return dynamic_cast<const RPMPackage*>(&package) != nullptr;
    case Kind::kDeb:
      return dynamic_cast<const DebPackage*>(&package) != nullptr &&
             dynamic_cast<const DebVersion*>(&package.getVersion()) != nullptr;
    case Kind::kStd:
      return dynamic_cast<const StdPackage*>(&package) != nullptr;
    case Kind::kPort:
      return dynamic_cast<const PkgPackage*>(&package) != nullptr;
  }
  // The switch handles all four values. This return covers the path that the language still allows
  // past it.
  return false;
}

TEST(PackageFactory, SuffixChoosesTheClass) {
  struct Row {
    std::string file;
    Kind kind;
  };
  // The last suffix decides: "dir/x.deb.rpm" is an rpm and "x.rpm.sh" a script. A known suffix
  // goes before the port form, so "x/a.sh" is not taken for a port, while "lang/perl5.8" is one
  // because ".8" is no known suffix.
  const Row rows[] = {
      {"a.rpm", Kind::kRpm},
      {"dir/x.deb.rpm", Kind::kRpm},
      {".rpm", Kind::kRpm},
      {"a.deb", Kind::kDeb},
      {"pool/main/a_1.0_amd64.deb", Kind::kDeb},
      {"install.sh", Kind::kStd},
      {"x.rpm.sh", Kind::kStd},
      {"x/a.sh", Kind::kStd},
      {"RPMS/a.rpm", Kind::kRpm},
      {"x/a.deb", Kind::kDeb},
      // Port origins: nothing is read from a ports tree.
      {"lumrod/trv-base", Kind::kPort},
      {"lang/perl5.8", Kind::kPort},
      {"databases/p5-DBD-mysql", Kind::kPort},
      {"x11-toolkits/gtk20", Kind::kPort},
  };
  for (const Row& row : rows) {
    std::unique_ptr<Package> package(Package::createPackageObject("a", "1:2.0-3", row.file));
    EXPECT_TRUE(isKind(*package, row.kind)) << row.file;
    EXPECT_EQ(package->getFilename(), row.file);
    EXPECT_EQ(package->getName(), intern("a"));
    EXPECT_EQ(package->getVersion().getFullVersion(), "1:2.0-3");
    EXPECT_EQ(package->getType(), 'n');
  }
}

TEST(PackageFactory, UnknownSuffixFailsWithCodesZero) {
  // Suffixes are matched with their case, their dot and nothing behind them, so "A.RPM", "rpm" and
  // "a.rpm " fail. The names with a slash show the limits of a port origin: two parts, neither
  // empty, with no blank, no leading dash and no "." or ".." as the first part.
  const std::string files[] = {"A.RPM", "a.tar.gz", "rpm", "sh", "a.Deb", "a.rpm ", "",
                               "lumrod/", "/lumrod/x", "a/b/c", "../x", "./x", "lumrod/x y", "-x/y"};
  for (const std::string& file : files) {
    const auto e = thrown_error([&] { delete Package::createPackageObject("a", "1.0", file); });
    ASSERT_TRUE(e) << file;
    EXPECT_EQ(codes(*e), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(e->getText(), "Unable to create package object from file " + file + "\n");
  }
}

TEST(PackageFactory, EmptyVersionFailsForEveryKind) {
  // The last name has the form of a port origin, so the four names cover the four kinds.
  for (const char* file : {"a.rpm", "a.deb", "a.sh", "lumrod/a"}) {
    const auto e = thrown_error([&] { delete Package::createPackageObject("a", "", file); });
    ASSERT_TRUE(e) << file;
    EXPECT_EQ(e->getMessages().back(), catalogue("err_empty_version"));
  }
}

// A "package" element from its attribute text.
class PackageElement : public testing::Test {
 protected:
  // The returned element lives inside document_. The next call replaces that document, so a
  // reference from an earlier call must not be used after it.
  const TiXmlElement& parse(const std::string& attributes) {
    document_.reset(new TiXmlDocument);
    document_->Parse(("<package " + attributes + "/>").c_str());
    EXPECT_FALSE(document_->Error()) << document_->ErrorDesc();
    return *document_->RootElement();
  }

  std::unique_ptr<TiXmlDocument> document_;
};

// The checksum is in capitals on purpose: the test below expects it back in small letters.
const char kFull[] =
    "name='tarvo-core' file='tarvo-core-9.5.4-1.x86_64.rpm' version='9.5.4' release='1' arch='x86_64' "
    "md5='D41D8CD98F00B204E9800998ECF8427E' buildtime='1700000000' size='4096'";

TEST_F(PackageElement, FullElementFillsEveryField) {
  std::unique_ptr<Package> package(Package::createFromXml(parse(kFull)));
  EXPECT_TRUE(isKind(*package, Kind::kRpm));
  EXPECT_EQ(package->getName(), intern("tarvo-core"));
  EXPECT_EQ(package->getFilename(), "tarvo-core-9.5.4-1.x86_64.rpm");
  // Version and release are separate attributes and are joined with "-" into one full version.
  EXPECT_EQ(package->getVersion().getFullVersion(), "9.5.4-1");
  // getArch() gives a pointer to characters, so the comparison is between addresses. It holds
  // because equal texts have one interned copy.
  EXPECT_EQ(package->getArch(), intern("x86_64"));
  EXPECT_EQ(md5ToHex(package->getMd5()), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(package->getBuildTime(), 1700000000u);
  EXPECT_EQ(package->getSize(), 4096);
  EXPECT_EQ(package->getType(), 'n');
  EXPECT_EQ(package->getSource(), nullptr);
}

TEST_F(PackageElement, VersionReleaseArchAndKinds) {
  struct Row {
    std::string attributes;
    std::string fullVersion;
    const char* arch;
    Kind kind;
  };
  // An empty release adds no "-", so "2:1.0" stays as it is, while "1.0-rc" with release 7 becomes
  // "1.0-rc-7". An empty arch becomes "noarch" here, unlike a cache block without an A line, which
  // gives "all". Empty numbers read as 0.
  const Row rows[] = {
      {"name='a' file='a.deb' version='2:1.0' release='' arch='amd64' md5='' buildtime='' size=''",
       "2:1.0", "amd64", Kind::kDeb},
      {"name='a' file='a.deb' version='1.0' release='3' arch='' md5='' buildtime='0' size='0'", "1.0-3",
       "noarch", Kind::kDeb},
      {"name='a' file='a_v1_build2_os_x_y_z.sh' version='1.0-rc' release='7' arch='i386' md5='' buildtime='' "
       "size=''",
       "1.0-rc-7", "i386", Kind::kStd},
  };
  for (const Row& row : rows) {
    std::unique_ptr<Package> package(Package::createFromXml(parse(row.attributes)));
    EXPECT_EQ(package->getVersion().getFullVersion(), row.fullVersion) << row.attributes;
    EXPECT_EQ(package->getArch(), intern(row.arch)) << row.attributes;
    EXPECT_TRUE(isKind(*package, row.kind)) << row.attributes;
    EXPECT_TRUE(package->getMd5().isZero());
    EXPECT_EQ(package->getBuildTime(), 0u);
  }
}

// Build descriptions and header lists name ports by their origin.
TEST_F(PackageElement, PortsLoadFromElementsAndHeaderLists) {
  std::unique_ptr<Package> element(Package::createFromXml(
      parse("name='trv-base' version='9.5.4' release='' arch='i386' file='lumrod/trv-base' "
            "md5='5f0c2a1d9e8b7c6a5f4e3d2c1b0a9f8e' size='40960' buildtime='1312000000'")));
  // The block holds the same port with blanks after the colons. It has no checksum line, so the
  // loop below compares the other fields and leaves the checksum out.
  core_test::TextStream block("F: lumrod/trv-base\nN: trv-base\nV: 9.5.4\nA: i386\nB: 1312000000\ns: 40960\nX:\n");
  int line = 0;
  std::unique_ptr<Package> cached(Package::createFromCache(block.file, line));
  for (const Package* package : {element.get(), cached.get()}) {
    EXPECT_TRUE(isKind(*package, Kind::kPort));
    EXPECT_EQ(package->getFilename(), "lumrod/trv-base");
    EXPECT_EQ(package->getName(), intern("trv-base"));
    EXPECT_EQ(package->getVersion().getFullVersion(), "9.5.4");
    EXPECT_EQ(package->getBuildTime(), 1312000000u);
    EXPECT_EQ(package->getSize(), 40960);
  }
}

// Package names reach apt-get, apt-cache and up2date-nox as operands: a
// build description's package that begins with "-" is refused. (A product's
// header list is checked where it is read: SourceTarvo.)
TEST_F(PackageElement, NameBeginningWithADashIsRefusedFromElements) {
  // The refused name is quoted inside the message, so the text shows which package of a
  // description was meant.
  const std::string refusal = "Unable to create package object: the package name \"-o\" begins with \"-\"\n";
  const auto element = thrown_error(
      [&] { delete Package::createFromXml(parse("name='-o' version='1' release='1' arch='all' file='x.deb' md5='' buildtime='1' size='1'")); });
  ASSERT_TRUE(element);
  EXPECT_EQ(element->getText(), refusal);
  EXPECT_EQ(codes(*element), (std::vector<int>{1, 1, 1, 3}));
  const auto direct = thrown_error([&] { Package::refuseOptionName("--eval=x"); });
  ASSERT_TRUE(direct);
  // A dash inside a name is an ordinary name.
  EXPECT_NO_THROW(Package::refuseOptionName("zz-tool"));
  // An empty name has no first character to test and passes this check.
  EXPECT_NO_THROW(Package::refuseOptionName(""));
}

TEST_F(PackageElement, MissingAttributeIsLoggedAndReportedAsAConfigurationError) {
  struct Row {
    std::string attributes;
    std::string missing;  // the one the log line names
  };
  // The attributes are read in the order name, file, version, release, arch, md5, buildtime, size.
  // The second row lacks both name and file, and the log names just the first of them.
  const Row rows[] = {
      {"file='a.rpm' version='1' release='' arch='x'", "name"},
      {"version='1' release='' arch='x'", "name"},  // the first missing in reading order
      {"name='a' version='1' release='' arch='x'", "file"},
      {"name='a' file='a.rpm' release='' arch='x'", "version"},
      {"name='a' file='a.rpm' version='1' arch='x'", "release"},
      {"name='a' file='a.rpm' version='1' release='' md5='' buildtime='' size=''", "arch"},
      {"name='a' file='a.rpm' version='1' release='' arch='x' buildtime='1' size='1'", "md5"},
      {"name='a' file='a.rpm' version='1' release='' arch='x' md5='' size='1'", "buildtime"},
      {"name='a' file='a.rpm' version='1' release='' arch='x' md5='' buildtime='1'", "size"},
  };
  for (const Row& row : rows) {
    core_test::LogTail tail;
    // Parsing is done outside the lambda, so a failure there cannot be mistaken for the error
    // under test.
    const TiXmlElement& element = parse(row.attributes);
    const auto e = thrown_error([&] { delete Package::createFromXml(element); });
    ASSERT_TRUE(e) << row.attributes;
    EXPECT_EQ(codes(*e), (std::vector<int>{1, 1, 1, 3}));
    EXPECT_EQ(e->getText(), "There is an error in Holvantis Products Installer's configuration file.\n");
    const std::string log = tail.text();
    EXPECT_NE(log.find("No '" + row.missing + "' attribute for tag 'package'\n"), std::string::npos)
        << row.attributes << "\n" << log;
    // The first and the last occurrence are at the same place, so there is exactly one. The check
    // before it has already ruled out that both are npos.
    EXPECT_EQ(log.find("' attribute for tag 'package'"), log.rfind("' attribute for tag 'package'"))
        << "one line only: " << log;
  }
}

TEST_F(PackageElement, EmptyFileNeedsNoChecksumButHasNoKnownSuffix) {
  // Without arch, md5, buildtime and size: the factory fails before any of
  // them is asked for.
  core_test::LogTail tail;
  const auto e = thrown_error([&] { delete Package::createFromXml(parse("name='a' file='' version='1' release=''")); });
  ASSERT_TRUE(e);
  // The file name in the message is empty, which leaves the blank directly before the newline.
  EXPECT_EQ(e->getText(), "Unable to create package object from file \n");
  EXPECT_EQ(tail.text().find("attribute for tag 'package'"), std::string::npos);
}

TEST_F(PackageElement, OtherFailuresPassUnchanged) {
  struct Row {
    std::string attributes;
    std::string text;
    std::vector<int> codes;
  };
  const std::string head = "name='a' file='a.rpm' version='1' release='' arch='x' ";
  // A missing attribute is turned into the configuration error, but a present one with a bad value
  // keeps its own text and codes. These therefore differ by cause: a bad number or suffix has four
  // zeros, a short checksum starts with 3.
  const Row rows[] = {
      {head + "md5='abc' buildtime='1' size='1'", "MD5 string size is not 32- 3 abc\n", {3, 1, 1, 3}},
      {head + "md5='' buildtime='soon' size='1'", catalogue("err_non_digit") + "\n", {0, 0, 0, 0}},
      {head + "md5='' buildtime='1' size='-'", "", {}},  // "-" reads as 0
      {head + "md5='' buildtime='1' size='4 KB'", catalogue("err_non_digit") + "\n", {0, 0, 0, 0}},
      {"name='a' file='a.tgz' version='1' release='' arch='x' md5='' buildtime='' size=''",
       "Unable to create package object from file a.tgz\n", {0, 0, 0, 0}},
      {"name='a' file='a.rpm' version='' release='' arch='x' md5='' buildtime='' size=''",
       catalogue("err_empty_version") + "\n", {1, 1, 1, 3}},
  };
  for (const Row& row : rows) {
    const TiXmlElement& element = parse(row.attributes);
    const auto e = thrown_error([&] { delete Package::createFromXml(element); });
    // An empty text marks the row that must succeed. There is no error object to look at, so the
    // remaining checks are skipped.
    if (row.text.empty()) {
      EXPECT_FALSE(e) << row.attributes;
      continue;
    }
    ASSERT_TRUE(e) << row.attributes;
    EXPECT_EQ(e->getText(), row.text);
    EXPECT_EQ(codes(*e), row.codes) << row.attributes;
  }
}

}  // namespace
