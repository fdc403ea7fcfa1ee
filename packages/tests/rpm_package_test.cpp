// RPMPackage::readInfo against rpm -qp --queryformat on the rpmbuild-made
// fixtures (packages/tests/fixtures/*.spec), the packages read from them
// through the package cache and back, and the reader's failures.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <rpm/rpmmacro.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/tests/test_support.h"
#include "packages/dependency.h"
#include "packages/rpm_package.h"
#include "packages/tests/reader_test_support.h"

using core_test::codes;
using core_test::TempDir;
using core_test::thrown_error;
using reader_test::commandOutput;

namespace {

const std::string kFixtures = ZIRADIZI_RPM_FIXTURES_DIR;

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The .rpm files of the fixture directory, sorted.
std::vector<std::string> fixtureFiles() { return core_test::files_ending_in(kFixtures, ".rpm"); }

std::string fixture(const std::string& name) { return kFixtures + "/" + name; }

struct FileEntry {
  std::string path;
  int mode;
  std::string digest;
  std::string link;
};

// What rpm itself reads from a package file.
struct RpmQuery {
  std::string name, epoch, version, release, arch, buildTime;
  std::vector<std::string> requires, provides, conflicts, obsoletes;
  std::vector<FileEntry> files;
};

// A dependency triple as rpm formats it ("name", or "name <op> version").
std::string dependencyText(const std::vector<std::string>& fields) {
  if (fields.at(3).empty()) return fields.at(1);
  return fields.at(1) + " " + fields.at(2) + " " + fields.at(3);
}

RpmQuery rpmQuery(const std::string& file) {
  const char* format =
      "N\t%{NAME}\\nE\t%{EPOCH}\\nV\t%{VERSION}\\nL\t%{RELEASE}\\nA\t%{ARCH}\\nB\t%{BUILDTIME}\\n"
      "[R\t%{REQUIRENAME}\t%{REQUIREFLAGS:depflags}\t%{REQUIREVERSION}\\n]"
      "[P\t%{PROVIDENAME}\t%{PROVIDEFLAGS:depflags}\t%{PROVIDEVERSION}\\n]"
      "[C\t%{CONFLICTNAME}\t%{CONFLICTFLAGS:depflags}\t%{CONFLICTVERSION}\\n]"
      "[O\t%{OBSOLETENAME}\t%{OBSOLETEFLAGS:depflags}\t%{OBSOLETEVERSION}\\n]"
      "[F\t%{FILENAMES}\t%{FILEMODES}\t%{FILEDIGESTS}\t%{FILELINKTOS}\\n]";
  const std::string output = commandOutput("rpm -qp --nosignature --nodigest --queryformat '" + std::string(format) +
                                           "' " + shell_quote(file));
  RpmQuery query;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = split(line, '\t');
    const std::string& tag = fields.at(0);
    if (tag == "N") query.name = fields.at(1);
    else if (tag == "E") query.epoch = fields.at(1);
    else if (tag == "V") query.version = fields.at(1);
    else if (tag == "L") query.release = fields.at(1);
    else if (tag == "A") query.arch = fields.at(1);
    else if (tag == "B") query.buildTime = fields.at(1);
    else if (tag == "R") query.requires.push_back(dependencyText(fields));
    else if (tag == "P") query.provides.push_back(dependencyText(fields));
    else if (tag == "C") query.conflicts.push_back(dependencyText(fields));
    else if (tag == "O") query.obsoletes.push_back(dependencyText(fields));
    else if (tag == "F") query.files.push_back({fields.at(1), std::stoi(fields.at(2)), fields.at(3), fields.at(4)});
    else ADD_FAILURE() << "unexpected rpm output line " << line;
  }
  return query;
}

std::string text(const Dependency& dependency) {
  std::ostringstream out;
  out << dependency;
  return out.str();
}

std::string text(const Package& package) {
  std::ostringstream out;
  out << package;
  return out.str();
}

template <typename Getter>
std::vector<std::string> texts(const Package& package, Getter get) {
  std::vector<std::string> result;
  for (std::size_t i = 0; const Dependency* dependency = (package.*get)(i); ++i) result.push_back(text(*dependency));
  return result;
}

// A package of the fixture, made by the file-suffix factory and read.
std::unique_ptr<Package> readFixture(const std::string& file) {
  std::unique_ptr<Package> package(Package::createPackageObject("unread", "0.0", file));
  EXPECT_NE(dynamic_cast<RPMPackage*>(package.get()), nullptr);
  package->readInfo();
  return package;
}

class RpmFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(fixtureFiles().size(), 4u) << "the rpm fixtures were not built into " << kFixtures
                                         << " (run the packages_rpm_fixtures test first)";
  }
};

TEST_F(RpmFixtures, EveryFixtureReadsAsRpmQueryShowsIt) {
  for (const std::string& file : fixtureFiles()) {
    SCOPED_TRACE(file);
    const RpmQuery expected = rpmQuery(file);
    const std::unique_ptr<Package> package = readFixture(file);

    EXPECT_STREQ(package->getName(), expected.name.c_str());
    const Version& version = package->getVersion();
    if (expected.epoch == "(none)") {
      EXPECT_FALSE(version.hasEpoch());
    } else {
      EXPECT_TRUE(version.hasEpoch());
      EXPECT_EQ(std::to_string(version.getEpoch()), expected.epoch);
    }
    EXPECT_EQ(version.getVersionPart(), expected.version);
    EXPECT_EQ(version.getRelease(), expected.release);
    EXPECT_STREQ(package->getArch(), expected.arch.c_str());
    EXPECT_EQ(std::to_string(package->getBuildTime()), expected.buildTime);

    std::vector<std::string> requires;
    for (const std::string& require : expected.requires) {
      if (require.compare(0, 7, "rpmlib(") != 0) requires.push_back(require);
    }
    EXPECT_EQ(texts(*package, &Package::getRequire), requires);

    // The declared provides first, then one file provide per payload entry
    // in payload order.
    std::vector<std::string> provides = texts(*package, &Package::getProvide);
    ASSERT_EQ(provides.size(), expected.provides.size() + expected.files.size());
    EXPECT_EQ(std::vector<std::string>(provides.begin(), provides.begin() + expected.provides.size()),
              expected.provides);
    for (std::size_t i = 0; i < expected.files.size(); ++i) {
      const FileEntry& entry = expected.files[i];
      SCOPED_TRACE(entry.path);
      const auto* provide = dynamic_cast<const DependencyFile*>(package->getProvide(expected.provides.size() + i));
      ASSERT_NE(provide, nullptr);
      EXPECT_EQ(provide->name(), entry.path);
      EXPECT_EQ(provide->getMode(), entry.mode);
      std::string carried;
      if (S_ISLNK(entry.mode)) {
        carried = entry.link;
      } else if (S_ISREG(entry.mode)) {
        carried = entry.digest;
      }
      EXPECT_EQ(provide->getMd5OrLink(), carried);
    }
    EXPECT_EQ(texts(*package, &Package::getConflict), expected.conflicts);
    EXPECT_EQ(texts(*package, &Package::getObsolete), expected.obsoletes);

    const reader_test::FileFacts facts = reader_test::factsOf(file);
    EXPECT_EQ(package->getInstallTime(), facts.mtime);
    EXPECT_EQ(package->getSize(), facts.size);
    EXPECT_EQ(md5ToHex(package->getMd5()), reader_test::md5sumOf(file));
  }
}

// The cases the fixtures exist for, named, so that a change of the .spec
// files cannot make the comparison above pass without them.
TEST_F(RpmFixtures, NamedCasesOfTheFixtures) {
  const std::unique_ptr<Package> alpha = readFixture(fixture("alpha-1.5-3.x86_64.rpm"));
  const std::vector<std::string> requires = texts(*alpha, &Package::getRequire);
  EXPECT_THAT(requires, ::testing::IsSupersetOf({"bar <= 2.4", "baz >= 1.0", "qux = 3:1.2-1", "zlib", "/bin/sh"}));
  for (const std::string& require : requires) EXPECT_THAT(require, ::testing::Not(::testing::StartsWith("rpmlib(")));
  EXPECT_EQ(alpha->getVersion().getFullVersion(), "2:1.5-3");
  EXPECT_EQ(texts(*alpha, &Package::getConflict), (std::vector<std::string>{"oldthing < 1.0", "rival > 2:0.1"}));
  EXPECT_EQ(texts(*alpha, &Package::getObsolete), (std::vector<std::string>{"alpha-legacy <= 1.4"}));

  bool link = false, longPath = false, directory = false;
  for (std::size_t i = 0; const Dependency* provide = alpha->getProvide(i); ++i) {
    const auto* file = dynamic_cast<const DependencyFile*>(provide);
    if (file == nullptr) continue;
    if (file->name() == "/opt/ziradizi-fixture/alpha/data-link") {
      link = true;
      EXPECT_EQ(file->getMd5OrLink(), "data.txt");
    }
    if (file->name() == "/opt/ziradizi-fixture/alpha/emptydir") {
      directory = true;
      EXPECT_TRUE(file->isDirectory());
      EXPECT_EQ(file->getMd5OrLink(), "");
    }
    if (file->name().size() > 127 && file->isRegularFile()) {
      longPath = true;
      EXPECT_THAT(file->name(), ::testing::EndsWith("/file-at-the-end-of-a-long-path.txt"));
      // The build's default file digest, SHA-256, whole.
      EXPECT_EQ(file->getMd5OrLink().size(), 64u);
    }
  }
  EXPECT_TRUE(link);
  EXPECT_TRUE(directory);
  EXPECT_TRUE(longPath);

  // One spec, two targets: same name and version, two architectures.
  const std::unique_ptr<Package> alpha32 = readFixture(fixture("alpha-1.5-3.i686.rpm"));
  EXPECT_STREQ(alpha32->getName(), alpha->getName());
  EXPECT_STREQ(alpha32->getArch(), "i686");
  EXPECT_STREQ(alpha->getArch(), "x86_64");

  // No Epoch tag: no epoch. Epoch 0: epoch 0, present.
  const std::unique_ptr<Package> beta = readFixture(fixture("beta-0.9-1.noarch.rpm"));
  EXPECT_FALSE(beta->getVersion().hasEpoch());
  EXPECT_EQ(beta->getVersion().getFullVersion(), "0.9-1");
  const std::unique_ptr<Package> gamma = readFixture(fixture("gamma-2.0.1-7.el8.noarch.rpm"));
  EXPECT_TRUE(gamma->getVersion().hasEpoch());
  EXPECT_EQ(gamma->getVersion().getFullVersion(), "0:2.0.1-7.el8");
}

// The package file's reading compared with what the package cache keeps of
// it: a dependency of `back` against the same one of `read`, and every
// difference the cache format allows asserted where it occurs.
void expectSameDependency(const Dependency& read, const Dependency& back, const Package& backOwner) {
  EXPECT_EQ(text(back), text(read));
  EXPECT_EQ(back.getOwner(), &backOwner);
  const auto* readFile = dynamic_cast<const DependencyFile*>(&read);
  const auto* backFile = dynamic_cast<const DependencyFile*>(&back);
  EXPECT_EQ(backFile != nullptr, readFile != nullptr);
  if (readFile == nullptr || backFile == nullptr) return;
  EXPECT_EQ(backFile->getMode(), readFile->getMode());
  EXPECT_STREQ(backFile->getLinkTarget(), readFile->getLinkTarget());
  if (readFile->getMd5() != nullptr && readFile->getMd5()->isZero()) {
    // An all-zero checksum is written as an empty "5:" line and reads back
    // as no checksum at all.
    EXPECT_EQ(backFile->getMd5(), nullptr);
    EXPECT_EQ(backFile->getMd5OrLink(), "");
    return;
  }
  EXPECT_EQ(backFile->getMd5() != nullptr, readFile->getMd5() != nullptr);
  EXPECT_EQ(backFile->getMd5OrLink(), readFile->getMd5OrLink());
}

// The whole contents of a scratch stream, which is left at its start.
std::string contents(FILE* stream) {
  std::rewind(stream);
  std::string all;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) all.append(buffer, n);
  std::rewind(stream);
  return all;
}

TEST_F(RpmFixtures, EveryFixtureReadsBackFromThePackageCacheAsItWasDumped) {
  using Getter = Dependency* (Package::*)(std::size_t) const;
  const struct {
    const char* name;
    Getter get;
  } lists[] = {{"requires", &Package::getRequire},
               {"provides", &Package::getProvide},
               {"conflicts", &Package::getConflict},
               {"obsoletes", &Package::getObsolete}};
  for (const std::string& file : fixtureFiles()) {
    SCOPED_TRACE(file);
    const std::unique_ptr<Package> read = readFixture(file);
    std::unique_ptr<FILE, int (*)(FILE*)> stream(std::tmpfile(), &std::fclose);
    ASSERT_NE(stream, nullptr);

    // As read, the package has no type yet and is not written.
    ASSERT_EQ(read->getType(), 'n');
    {
      core_test::LogTail tail;
      read->dumpToCache(stream.get());
      EXPECT_THAT(tail.text(), ::testing::HasSubstr("skip dump package of no type\n"));
      EXPECT_EQ(contents(stream.get()), "");
    }

    read->setType('s');
    read->dumpToCache(stream.get());
    const std::string block = contents(stream.get());
    int lines = 0;
    std::unique_ptr<Package> back;
    const auto e = thrown_error([&] { back.reset(Package::createFromCache(stream.get(), lines)); });
    ASSERT_FALSE(e) << e->getText() << block;
    SCOPED_TRACE(block);
    ASSERT_NE(dynamic_cast<RPMPackage*>(back.get()), nullptr);

    // Type and source are not part of the block.
    EXPECT_EQ(back->getType(), 'n');
    EXPECT_EQ(back->getSource(), nullptr);
    // rpm always names an architecture, so the "all" of an unset one does
    // not come into play.
    ASSERT_STRNE(read->getArch(), "");
    EXPECT_STREQ(back->getArch(), read->getArch());
    EXPECT_EQ(text(*back), text(*read));
    EXPECT_EQ(back->getVersion().hasEpoch(), read->getVersion().hasEpoch());
    EXPECT_EQ(back->getVersion().getFullVersion(), read->getVersion().getFullVersion());
    EXPECT_EQ(back->getFilename(), read->getFilename());
    EXPECT_EQ(back->getInstallTime(), read->getInstallTime());
    // rpm's build times are 32-bit, and these are recent: below 2^31, so
    // they read back.
    ASSERT_LE(read->getBuildTime(), 2147483647u);
    EXPECT_EQ(back->getBuildTime(), read->getBuildTime());
    EXPECT_EQ(back->getSize(), read->getSize());
    EXPECT_EQ(md5ToHex(back->getMd5()), md5ToHex(read->getMd5()));

    for (const auto& list : lists) {
      SCOPED_TRACE(list.name);
      std::size_t i = 0;
      for (; (read.get()->*list.get)(i) != nullptr; ++i) {
        const Dependency* backDependency = (back.get()->*list.get)(i);
        ASSERT_NE(backDependency, nullptr) << "entry " << i;
        expectSameDependency(*(read.get()->*list.get)(i), *backDependency, *back);
      }
      EXPECT_EQ((back.get()->*list.get)(i), nullptr) << "entries beyond the " << i << " read";
    }
    // A block read back and written again is the same block.
    std::unique_ptr<FILE, int (*)(FILE*)> again(std::tmpfile(), &std::fclose);
    ASSERT_NE(again, nullptr);
    back->setType('s');
    back->dumpToCache(again.get());
    EXPECT_EQ(contents(again.get()), block);
  }
}

// A package signed with a key that no keyring holds reads like the unsigned
// one; rpm itself calls the key missing.
TEST_F(RpmFixtures, SignedWithAMissingKeyReads) {
  const std::string signedFile = fixture("signed/gamma-2.0.1-7.el8.noarch.rpm");
  if (!core_test::lexists(signedFile)) GTEST_SKIP() << "no signed fixture (gpg is not installed)";
  EXPECT_THAT(commandOutput("rpm -Kv " + shell_quote(signedFile) + " 2>&1 || true"), ::testing::HasSubstr("NOKEY"));

  // librpm's warning of the key goes to the log, not to the console.
  ::testing::internal::CaptureStderr();
  const std::unique_ptr<Package> signedPackage = readFixture(signedFile);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const std::unique_ptr<Package> unsignedPackage = readFixture(fixture("gamma-2.0.1-7.el8.noarch.rpm"));
  std::ostringstream signedText, unsignedText;
  signedText << *signedPackage;
  unsignedText << *unsignedPackage;
  EXPECT_EQ(signedText.str(), unsignedText.str());
  EXPECT_EQ(texts(*signedPackage, &Package::getProvide), texts(*unsignedPackage, &Package::getProvide));
}

// An rpm database of the test's own, which librpm's reads in this process
// take their keys from while it lives: the database path is pushed over the
// configuration that the reader read, and popped at the end.
class ScratchRpmDatabase {
 public:
  ScratchRpmDatabase() {
    commandOutput("rpm --dbpath " + shell_quote(dir.path()) + " --initdb");
    RPMPackage::readRpmConfig();
    rpmPushMacro(nullptr, "_dbpath", nullptr, dir.path().c_str(), RMIL_CMDLINE);
  }
  ~ScratchRpmDatabase() { rpmPopMacro(nullptr, "_dbpath"); }
  ScratchRpmDatabase(const ScratchRpmDatabase&) = delete;
  ScratchRpmDatabase& operator=(const ScratchRpmDatabase&) = delete;

  void importKey(const std::string& key) {
    commandOutput("rpm --dbpath " + shell_quote(dir.path()) + " --import " + shell_quote(key));
  }
  // What "rpm -Kv" says of a package file against this database.
  std::string check(const std::string& file) {
    return commandOutput("rpm --dbpath " + shell_quote(dir.path()) + " -Kv " + shell_quote(file) + " 2>&1 || true");
  }

  TempDir dir;
};

// A copy of a signed package whose header signature has its last byte
// changed: the signature no longer holds, while the digests of the header
// and the payload, which do not cover the signature, still do.
void writeWithDamagedSignature(const std::string& file, const std::string& copy) {
  const std::string hex = commandOutput("rpm -qp --nosignature --queryformat '%{DSAHEADER}' " + shell_quote(file));
  ASSERT_GT(hex.size(), 2u) << "no header signature in " << file;
  std::string signature;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    signature += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  std::string bytes = core_test::read_file(file);
  const std::size_t at = bytes.find(signature);
  ASSERT_NE(at, std::string::npos);
  bytes[at + signature.size() - 1] ^= 1;
  core_test::write_file(copy, bytes);
}

// With the signer's key in the rpm database, the signature must hold: the
// package reads as the unsigned one does, while a copy with a damaged
// signature is refused with librpm's word for it. Without the key the
// damaged copy cannot be checked and reads (NOKEY).
TEST_F(RpmFixtures, ASignatureWhoseKeyIsInstalledMustHold) {
  const std::string signedFile = fixture("signed/gamma-2.0.1-7.el8.noarch.rpm");
  if (!core_test::lexists(signedFile)) GTEST_SKIP() << "no signed fixture (gpg is not installed)";
  TempDir work;
  const std::string damaged = work / "gamma-2.0.1-7.el8.noarch.rpm";
  writeWithDamagedSignature(signedFile, damaged);
  ScratchRpmDatabase database;

  EXPECT_THAT(database.check(damaged), ::testing::HasSubstr("NOKEY"));
  EXPECT_NO_THROW(readFixture(damaged));

  database.importKey(fixture("signed/signer.asc"));
  const std::string verdict = database.check(damaged);
  EXPECT_THAT(verdict, ::testing::HasSubstr("Signature, key ID"));
  EXPECT_THAT(verdict, ::testing::HasSubstr(": BAD"));
  EXPECT_THAT(verdict, ::testing::Not(::testing::HasSubstr("digest: BAD")));
  EXPECT_THAT(verdict, ::testing::HasSubstr("Header SHA256 digest: OK"));

  std::unique_ptr<Package> package(Package::createPackageObject("unread", "0.0", damaged));
  const auto e = thrown_error([&] { package->readInfo(); });
  ASSERT_TRUE(e) << "a damaged signature was read";
  EXPECT_EQ(codes(*e), (std::vector<int>{4, 1, 1, 2}));
  ASSERT_EQ(e->getMessages().size(), 1u);
  const std::string& message = e->getMessages().back();
  EXPECT_THAT(message, ::testing::StartsWith(core_test::catalogue("err_pkgread", damaged) + ": "));
  EXPECT_THAT(message, ::testing::HasSubstr("BAD"));

  EXPECT_THAT(database.check(signedFile), ::testing::HasSubstr("Signature, key ID"));
  EXPECT_EQ(text(*readFixture(signedFile)), text(*readFixture(fixture("gamma-2.0.1-7.el8.noarch.rpm"))));
}

// A package file that librpm cannot read, or that is not there: class 4,
// "Failed to read the <path> package file." followed by ": " and the reason.
TEST(RPMPackageReader, UnreadableFilesFail) {
  TempDir dir;
  const std::string text = dir / "x.rpm";
  core_test::write_file(text, "this is not an rpm package\n");
  const std::string empty = dir / "empty.rpm";
  core_test::write_file(empty, "");
  const std::string truncated = dir / "truncated.rpm";
  const std::string whole = core_test::read_file(fixture("alpha-1.5-3.x86_64.rpm"));
  core_test::write_file(truncated, whole.substr(0, whole.size() / 2));
  const std::string missing = dir / "missing.rpm";

  struct Case {
    std::string file;
    std::string reason;  // "" when librpm words it
  };
  // The truncated file comes first: librpm's message about it must not
  // stick to the files after it.
  const std::vector<Case> cases = {Case{truncated, ""}, Case{text, ""}, Case{empty, ""},
                                   Case{missing, std::strerror(ENOENT)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<Package> package(Package::createPackageObject("unread", "0.0", c.file));
    const auto e = thrown_error([&] { package->readInfo(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), (std::vector<int>{4, 1, 1, 2}));
    ASSERT_EQ(e->getMessages().size(), 1u);
    const std::string prefix = core_test::catalogue("err_pkgread", c.file) + ": ";
    const std::string& message = e->getMessages().back();
    EXPECT_THAT(message, ::testing::StartsWith(prefix));
    if (c.reason.empty()) {
      EXPECT_GT(message.size(), prefix.size());
    } else {
      EXPECT_EQ(message, prefix + c.reason);
    }
    EXPECT_EQ(message.find('\n'), std::string::npos);
    for (const Case& other : cases) {
      if (other.file != c.file) {
        EXPECT_EQ(message.find(other.file), std::string::npos) << message;
      }
    }
  }
}

}  // namespace
