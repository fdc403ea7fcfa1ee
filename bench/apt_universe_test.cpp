// The benchmark's converter: relation texts, version split, whole records
// written as cache blocks that the package reader takes with the intended
// meaning, and the installed-files read over a scratch dpkg database.

#include "bench/apt_universe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/dependency.h"
#include "packages/package.h"

namespace {

using apt_universe::CacheBlock;
using apt_universe::Counts;
using apt_universe::Record;

using Stream = core_test::TextStream;

// What a function writes to a stream, as text.
template <typename F>
std::string written(F&& write) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  write(out);
  // open_memstream brings `buffer` and `size` up to date on a flush or close, so the text can be
  // taken only after this. The buffer then belongs to the caller, hence the free below.
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The next block of a cache stream, past the blank lines between blocks
// (the repository's reader skips them the same way).
Package* nextBlock(FILE* stream, int& line) {
  int c;
  while ((c = std::getc(stream)) == '\n') ++line;
  // The loop has read one character too many, the first of the block's tag, and the reader needs
  // it back. At the end of the stream, ungetc with EOF does nothing.
  std::ungetc(c, stream);
  return Package::createFromCache(stream, line);
}

std::string printed(const Dependency* dependency) {
  std::ostringstream text;
  dependency->print(text);
  return text.str();
}

TEST(AptUniverseTest, RelationEntriesBecomeCacheDependencyTexts) {
  // The pairs cover each operator form, a condition without a space after its operator, both
  // stripped qualifiers, an explicit architecture that stays, outer blanks and the empty entry.
  const struct {
    const char* entry;
    const char* text;
  } cases[] = {
      {"libc6 (>= 2.34)", "libc6 >= 2.34"},
      {"foo (<< 1.0-1)", "foo < 1.0-1"},
      {"foo (>> 1:2.0)", "foo > 1:2.0"},
      {"foo (<= 2)", "foo <= 2"},
      {"foo (= 1.0~rc1-2)", "foo = 1.0~rc1-2"},
      {"foo (>=2.0)", "foo >= 2.0"},
      {"perl:any", "perl"},
      {"python3:any (>= 3.11~)", "python3 >= 3.11~"},
      {"gcc:native (<< 13)", "gcc < 13"},
      {"libc6-x32:i386", "libc6-x32:i386"},
      {"  mawk  ", "mawk"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(apt_universe::relationText(c.entry), c.text) << c.entry;
}

TEST(AptUniverseTest, AlternativeGroupsKeepTheirFirstMemberAndCountTheRest) {
  std::vector<std::string> texts;
  std::size_t dropped = 0;
  // The first group drops one member (b) and the third drops two (e and f), 3 in all. The trailing
  // comma makes an empty group that must add neither a text nor a drop.
  apt_universe::appendRelations("a | b (>= 1), c:any, d (<< 2) | e | f,", texts, dropped);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "c", "d < 2"}));
  EXPECT_EQ(dropped, 3u);
}

// The third case has two dashes: the revision starts after the last one, so "1.2-rc" keeps the
// first. The cases without a colon or a dash must leave the epoch or the release empty.
TEST(AptUniverseTest, VersionSplitsAtTheFirstColonAndTheLastDash) {
  const struct {
    const char* text;
    const char* epoch;
    const char* version;
    const char* release;
  } cases[] = {
      {"1:2.0-3", "1", "2.0", "3"},
      {"2.0", "", "2.0", ""},
      {"3:1.2-rc-4+deb12u1", "3", "1.2-rc", "4+deb12u1"},
      {"2:1.0", "2", "1.0", ""},
  };
  for (const auto& c : cases) {
    std::string epoch, version, release;
    apt_universe::splitVersion(c.text, epoch, version, release);
    EXPECT_EQ(epoch, c.epoch) << c.text;
    EXPECT_EQ(version, c.version) << c.text;
    EXPECT_EQ(release, c.release) << c.text;
  }
}

// The text carries the awkward parts of the format: a blank line before the first record, two
// between records, a Depends field folded over two lines, a Description whose folded line must not
// become a field, and a last record that ends without a blank line. "unrelated" stands in Replaces
// but in no conflict field, so it must not become an obsolete.
const char kRecords[] =
    "\n"
    "Package: tool\n"
    "Version: 1:2.0-3\n"
    "Architecture: amd64\n"
    "Pre-Depends: dpkg (>= 1.15.6~)\n"
    "Depends: libc6 (>= 2.34), mawk | gawk,\n"
    " perl:any (<< 6)\n"
    "Provides: tool-api (= 2), awk-helper\n"
    "Conflicts: old-tool (<< 1.0)\n"
    "Breaks: other (>> 3)\n"
    "Replaces: old-tool (<< 1.0), unrelated, other\n"
    "Description: a tool\n"
    " with a long description\n"
    "Filename: pool/main/t/tool/tool_2.0-3_amd64.deb\n"
    "Size: 1234\n"
    "MD5sum: 0123456789abcdef0123456789abcdef\n"
    "\n"
    "\n"
    "Package: foreign\n"
    "Version: 1.0\n"
    "Architecture: i386\n"
    "\n"
    "Package: data\n"
    "Version: 5\n"
    "Architecture: all\n";

TEST(AptUniverseTest, RecordsOfTheMachineArchitectureAndAllBecomeBlocks) {
  Stream in(kRecords);
  Counts counts;
  const std::string text = written([&](FILE* out) { counts = apt_universe::convertRecords(in.file, out, "amd64", 0); });
  // The i386 record leaves no trace in the output. "data" has no Filename, so its F line is built
  // from name, version and architecture, and the E and L lines are absent because version "5" has
  // neither part.
  EXPECT_EQ(text,
            "F:tool_2.0-3_amd64.deb\n"
            "N:tool\n"
            "E:1\n"
            "V:2.0\n"
            "L:3\n"
            "A:amd64\n"
            "s:1234\n"
            "M:0123456789abcdef0123456789abcdef\n"
            "R:dpkg >= 1.15.6~\n"
            "R:libc6 >= 2.34\n"
            "R:mawk\n"
            "R:perl < 6\n"
            "P:tool = 1:2.0-3\n"
            "P:tool-api = 2\n"
            "P:awk-helper\n"
            "C:old-tool < 1.0\n"
            "C:other > 3\n"
            "O:old-tool < 1.0\n"
            "O:other\n"
            "X:\n"
            "\n"
            "F:data_5_all.deb\n"
            "N:data\n"
            "V:5\n"
            "A:all\n"
            "P:data = 5\n"
            "X:\n"
            "\n");
  EXPECT_EQ(counts.records, 3u);
  EXPECT_EQ(counts.skipped, 1u);
  EXPECT_EQ(counts.packages, 2u);
  EXPECT_EQ(counts.requireCount, 4u);
  // Three provides of "tool", its own one included, and the own one of "data".
  EXPECT_EQ(counts.provideCount, 4u);
  EXPECT_EQ(counts.conflictCount, 2u);
  EXPECT_EQ(counts.obsoleteCount, 2u);
  // Just "gawk" is dropped, from "mawk | gawk".
  EXPECT_EQ(counts.droppedAlternatives, 1u);
  // 4 requires, 4 provides, 2 conflicts and 2 obsoletes; there are no file provides in this
  // conversion.
  EXPECT_EQ(counts.dependencies(), 12u);

  // A slice stops after its number of blocks.
  Stream again(kRecords);
  const std::string slice =
      written([&](FILE* out) { counts = apt_universe::convertRecords(again.file, out, "amd64", 1); });
  EXPECT_EQ(counts.packages, 1u);
  EXPECT_EQ(slice.find("N:data"), std::string::npos);
}

// The same records as testsolv's repository: one "=Pkg:" line (the epoch
// in the version, "-" for no release) and the dependency texts of the cache
// blocks, so that both resolvers see one universe.
TEST(AptUniverseTest, RecordsBecomeTesttagsPackagesWithTheBlocksDependencies) {
  Stream in(kRecords);
  std::string testtags;
  // The two streams are nested: the inner call catches the testtags and closes them before the
  // outer one returns. The cache text is thrown away, as the test above checks it.
  written([&](FILE* out) {
    testtags = written([&](FILE* tags) { apt_universe::convertRecords(in.file, out, "amd64", 0, tags); });
  });
  EXPECT_EQ(testtags,
            "=Ver: 2.0\n"
            "=Pkg: tool 1:2.0 3 amd64\n"
            "=Req: dpkg >= 1.15.6~\n"
            "=Req: libc6 >= 2.34\n"
            "=Req: mawk\n"
            "=Req: perl < 6\n"
            "=Prv: tool = 1:2.0-3\n"
            "=Prv: tool-api = 2\n"
            "=Prv: awk-helper\n"
            "=Con: old-tool < 1.0\n"
            "=Con: other > 3\n"
            "=Obs: old-tool < 1.0\n"
            "=Obs: other\n"
            "=Pkg: data 5 - all\n"
            "=Prv: data = 5\n");

  const std::string testcase =
      written([&](FILE* out) { apt_universe::writeTestcase(out, "amd64", {"apache2", "libapache2-mod-php"}); });
  EXPECT_EQ(testcase,
            "repo system 0 testtags system.repo\n"
            "repo available 0 testtags available.repo\n"
            "system amd64 deb system\n"
            "job install name apache2\n"
            "job install name libapache2-mod-php\n");
}

// The installed packages for the resolver: the installed records of the
// status file, with pool file names and no file lists.
TEST(AptUniverseTest, InstalledRecordsOfTheStatusFileBecomeBlocksWithoutFiles) {
  core_test::TempDir root;
  // Four records, of which two are installed: "gone" has only its configuration files left and
  // "half" is not fully configured, while "held" has the other accepted selection. None has a
  // Filename, so both F lines are built.
  core_test::write_file(root / "status",
                        "Package: gone\nStatus: deinstall ok config-files\nArchitecture: amd64\nVersion: 1\n\n"
                        "Package: libx\nStatus: install ok installed\nArchitecture: amd64\nVersion: 2:1.0-1\n"
                        "Depends: liby (>= 1) | libz, libw (<< 3)\nProvides: libx-api (= 1)\n\n"
                        "Package: half\nStatus: install ok half-configured\nArchitecture: amd64\nVersion: 1\n\n"
                        "Package: held\nStatus: hold ok installed\nArchitecture: all\nVersion: 3\n");
  Counts counts;
  std::string testtags;
  const std::string text = written([&](FILE* out) {
    testtags = written(
        [&](FILE* tags) { counts = apt_universe::convertInstalledPackages(root / "status", out, 0, tags); });
  });
  EXPECT_EQ(text,
            "F:libx_1.0-1_amd64.deb\nN:libx\nE:2\nV:1.0\nL:1\nA:amd64\nR:liby >= 1\nR:libw < 3\n"
            "P:libx = 2:1.0-1\nP:libx-api = 1\nX:\n\n"
            "F:held_3_all.deb\nN:held\nV:3\nA:all\nP:held = 3\nX:\n\n");
  EXPECT_EQ(counts.packages, 2u);
  EXPECT_EQ(counts.skipped, 2u);
  // "libz", the second member of "liby (>= 1) | libz".
  EXPECT_EQ(counts.droppedAlternatives, 1u);
  EXPECT_EQ(testtags,
            "=Ver: 2.0\n=Pkg: libx 2:1.0 1 amd64\n=Req: liby >= 1\n=Req: libw < 3\n=Prv: libx = 2:1.0-1\n"
            "=Prv: libx-api = 1\n=Pkg: held 3 - all\n=Prv: held = 3\n");
}

// The package reader takes the written block with the meaning of the
// Debian record: strict operators stay strict, the epoch and revision form
// the version, the package's own provide names its full version.
TEST(AptUniverseTest, WrittenBlocksReadBackWithTheRecordsMeaning) {
  Stream in(kRecords);
  // The limit of 1 stops after "tool", so the stream holds one block and the reader can start at
  // its first line.
  const std::string text = written([&](FILE* out) { apt_universe::convertRecords(in.file, out, "amd64", 1); });
  Stream cache(text);
  int line = 0;
  std::unique_ptr<Package> package(Package::createFromCache(cache.file, line));
  std::ostringstream name;
  package->print(name);
  EXPECT_EQ(name.str(), "tool-1:2.0-3.amd64");
  EXPECT_EQ(package->getFilename(), "tool_2.0-3_amd64.deb");
  EXPECT_EQ(package->getSize(), 1234);

  // Requires keep the order in which they were written: dpkg at 0 from Pre-Depends, then libc6,
  // mawk and perl at 3. The last one carries "<<", which has to arrive as a strict less-than.
  const auto* perl = dynamic_cast<const DependencyLogical*>(package->getRequire(3));
  ASSERT_NE(perl, nullptr);
  EXPECT_EQ(std::string(perl->getName()), "perl");
  EXPECT_EQ(perl->getOperator(), DependencyLogical::op_lt);
  // Index 1 is the Breaks entry, which follows the one from Conflicts; its ">>" must not turn into
  // ">=".
  const auto* other = dynamic_cast<const DependencyLogical*>(package->getConflict(1));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->getOperator(), DependencyLogical::op_gt);
  EXPECT_TRUE(package->getProvide(0)->matches(*package->getSelfProvide()));
  EXPECT_EQ(printed(package->getObsolete(0)), "old-tool < 1.0");
  // There are two obsoletes, so index 2 is past the end and gives null.
  EXPECT_EQ(package->getObsolete(2), nullptr);
}

TEST(AptUniverseTest, InstalledFilesBecomeFileProvidesWithModeAndMd5OrLink) {
  core_test::TempDir root;
  const std::string admin = root / "dpkg";
  ASSERT_EQ(::mkdir(admin.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((admin + "/info").c_str(), 0755), 0);
  const std::string tree = root / "tree";
  ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
  core_test::write_file(tree + "/file", "content\n");
  core_test::write_file(tree + "/conffile", "setting\n");
  // The target is relative to the link's directory. The provide must carry this text as stored,
  // "file", and not a resolved path.
  ASSERT_EQ(::symlink("file", (tree + "/link").c_str()), 0);
  core_test::write_file(admin + "/status",
                        "Package: gone\nStatus: deinstall ok config-files\nArchitecture: amd64\nVersion: 1\n\n"
                        "Package: libx\nStatus: install ok installed\nArchitecture: amd64\nVersion: 2:1.0-1\n"
                        "Depends: liby (>= 1) | libz\n\n"
                        "Package: held\nStatus: hold ok installed\nArchitecture: all\nVersion: 3\n");
  // Multi-Arch packages have their lists under "<name>:<arch>".
  core_test::write_file(admin + "/info/libx:amd64.list", "/.\n" + tree + "\n" + tree + "/file\n" + tree + "/link\n" +
                                                             tree + "/conffile\n" + tree + "/missing\n");
  // The digest list names paths without their leading '/', hence substr(1). "conffile" is left out
  // on purpose, to show a regular file whose digest stays empty.
  core_test::write_file(admin + "/info/libx:amd64.md5sums",
                        "0123456789abcdef0123456789abcdef  " + tree.substr(1) + "/file\n");
  // The name has no architecture, so "held:all.list" is not found and the reader must fall back to
  // this one. It holds nothing but the root entry.
  core_test::write_file(admin + "/info/held.list", "/.\n");

  Counts counts;
  const std::string text = written([&](FILE* out) { counts = apt_universe::convertInstalledFiles(admin, out, 0); });
  EXPECT_EQ(counts.packages, 2u);
  EXPECT_EQ(counts.skipped, 1u);
  // The directory, "file", "link" and "conffile" of libx; "held" adds none.
  EXPECT_EQ(counts.fileCount, 4u);
  EXPECT_EQ(counts.missingFiles, 1u);
  EXPECT_EQ(counts.droppedAlternatives, 1u);

  Stream cache(text);
  int line = 0;
  // A blank line separates the two blocks, so they are read with nextBlock, in the order of the
  // status file.
  std::unique_ptr<Package> libx(nextBlock(cache.file, line));
  std::unique_ptr<Package> held(nextBlock(cache.file, line));
  EXPECT_EQ(libx->getFilename(), "libx_1.0-1_amd64.deb");
  EXPECT_EQ(held->getFilename(), "held_3_all.deb");
  EXPECT_EQ(printed(libx->getRequire(0)), "liby >= 1");

  struct Expected {
    std::string path;
    bool directory;
    std::string md5OrLink;
  };
  // In the order of the file list, which the provides keep.
  const Expected expected[] = {
      {tree, true, ""},
      {tree + "/file", false, "0123456789abcdef0123456789abcdef"},
      {tree + "/link", false, "file"},
      {tree + "/conffile", false, ""},  // not in the md5sums list
  };
  for (std::size_t i = 0; i < 4; ++i) {
    // Provide 0 is the package's own logical one, so the files start at index 1. The cast gives
    // null for a logical provide, which would show a path that was not read as a file.
    const auto* file = dynamic_cast<const DependencyFile*>(libx->getProvide(i + 1));
    ASSERT_NE(file, nullptr) << expected[i].path;
    EXPECT_EQ(file->name(), expected[i].path);
    EXPECT_EQ(file->isDirectory(), expected[i].directory) << expected[i].path;
    EXPECT_EQ(file->getMd5OrLink(), expected[i].md5OrLink) << expected[i].path;
  }
  // One own provide and four files fill indexes 0 to 4, so a provide at 5 would mean that the
  // missing path or "/." had got through.
  EXPECT_EQ(libx->getProvide(5), nullptr);
  // A package that lists only "/." keeps nothing but its own provide.
  EXPECT_EQ(held->getProvide(1), nullptr);
}

}  // namespace
