// The package cache format: reading blocks (results and exact errors, line
// counting, warnings), and writing canonical blocks that read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/deb_package.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/rpm_package.h"
#include "packages/std_package.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::thrown_error;

using Stream = core_test::TextStream;

// The package as the tests compare it: print form, class, file name, the
// numbers and every dependency list (a file provide with its mode and
// checksum or link target).
std::string describe(const Package& package) {
  std::ostringstream out;
  // The stream operator gives the print form, such as "a-2:1.0-3.i386". The space after it ends
  // that form, and the round-trip test relies on finding that first space.
  out << package << " ";
  // The three tests are independent, so a package of none of these classes prints no class word
  // and fails the comparison through the gap it leaves.
  if (dynamic_cast<const RPMPackage*>(&package)) out << "rpm";
  if (dynamic_cast<const DebPackage*>(&package)) out << "deb";
  if (dynamic_cast<const StdPackage*>(&package)) out << "sh";
  // A zero checksum becomes "0", which keeps the expected strings short. Any other checksum is
  // printed whole, so a shortened one shows up as a difference.
  out << " F=" << package.getFilename() << " f=" << package.getInstallTime() << " s=" << package.getSize()
      << " B=" << package.getBuildTime() << " M=" << (package.getMd5().isZero() ? "0" : md5ToHex(package.getMd5()));
  // Member pointers let one loop walk all four lists. The table order fixes the order in the text:
  // requirements come before provides, conflicts and obsoletes, wherever their lines stood in the
  // block.
  const struct {
    const char* tag;
    Dependency* (Package::*get)(std::size_t) const;
  } lists[] = {{"R", &Package::getRequire},
               {"P", &Package::getProvide},
               {"C", &Package::getConflict},
               {"O", &Package::getObsolete}};
  for (const auto& list : lists) {
    // The getters return null for the index equal to the list's length, and that null ends the
    // loop. No length is asked for.
    for (std::size_t i = 0; const Dependency* dependency = (package.*list.get)(i); ++i) {
      // This has to be EXPECT: the ASSERT macros return without a value, which a function
      // returning a string does not allow. A wrong owner is still reported in the test that
      // called.
      EXPECT_EQ(dependency->getOwner(), &package);
      out << " " << list.tag << "[" << *dependency;
      // The cast separates a file from a logical dependency on the same path. "P:/usr/bin/c"
      // without an m or 5 line prints as "P[/usr/bin/c]", while a file provide also shows "m=" and
      // "5=".
      if (const auto* file = dynamic_cast<const DependencyFile*>(dependency)) {
        out << " m=" << file->getMode() << " 5=" << file->getMd5OrLink();
      }
      out << "]";
    }
  }
  return out.str();
}

// Two checksum lengths are in use: this one has 32 hex digits, the next one 64. A reader or writer
// that assumes the shorter length fails on the second.
const std::string kDigest = "0123456789abcdef0123456789abcdef";
const std::string kSha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(PackageCache, BlocksGiveTheirPackage) {
  struct Row {
    std::string block;
    std::string package;
    int lines;  // the counter after the block
  };
  // The text is 7 + 1500 + 7 = 1514 characters long. If the reader split such a line, the counter
  // would go past 4 and the rest of the name would be read as a line of its own.
  const std::string longRequire = "longreq" + std::string(1500, 'x') + " >= 1.0";
  // Without an F line the file name is made up as "dummy_filename_" + name + "-" + full version +
  // ".rpm", which also makes the package an rpm. For N:a, E:2, V:1.0, L:3 and A:i386 that is
  // "dummy_filename_a-2:1.0-3.rpm": the epoch and release are in it, the arch is not. A missing
  // arch reads as "all" and a missing name as "nameless". Modes are decimal: 33261 is octal
  // 0100755, 33188 is 0100644 and 41471 is 0120777, a symbolic link.
  const Row rows[] = {
      {"F:a.rpm\nN:a\nV:1.0\nX:\n", "a-1.0.all rpm F=a.rpm f=0 s=0 B=0 M=0", 4},
      {"N:a\nV:1.0\nX:\n", "a-1.0.all rpm F=dummy_filename_a-1.0.rpm f=0 s=0 B=0 M=0", 3},
      {"N:a\nE:(none)\nV:1.0\nL:(none)\nA:(none)\nX:\n", "a-1.0.all rpm F=dummy_filename_a-1.0.rpm f=0 s=0 B=0 M=0", 6},
      {"N:a\nE:2\nV:1.0\nL:3\nA:i386\nX:\n", "a-2:1.0-3.i386 rpm F=dummy_filename_a-2:1.0-3.rpm f=0 s=0 B=0 M=0", 6},
      {"V:1\nX:\n", "nameless-1.all rpm F=dummy_filename_nameless-1.rpm f=0 s=0 B=0 M=0", 2},
      // An empty earlier value may be given again.
      {"N:\nN:a\nV:1\nX:\n", "a-1.all rpm F=dummy_filename_a-1.rpm f=0 s=0 B=0 M=0", 4},
      // White space around lines and after the colon; comments are skipped
      // but counted.
      {"  N:   a  \n# a comment\n\tV:1\nS:ignored\nX:\n", "a-1.all rpm F=dummy_filename_a-1.rpm f=0 s=0 B=0 M=0", 5},
      // "(none)", the package tools' word for an absent value, is dropped
      // only as a whole value; inside a name, a version, a dependency or a
      // path it is part of the text.
      {"N:lib(none)x\nE: (none)\nV:1.(none)\nX:\n",
       "lib(none)x-1.(none).all rpm F=dummy_filename_lib(none)x-1.(none).rpm f=0 s=0 B=0 M=0", 4},
      {"N:a((none)none)\nV:1\nf:(none)\nM:(none)\nR:(none)\nR:need(none) >= 1\nP:/opt/(none)/a\nm:33188\n"
       "5:(none)\nP:(none)cap\nC:(none)\nX:\n",
       "a((none)none)-1.all rpm F=dummy_filename_a((none)none)-1.rpm f=0 s=0 B=0 M=0 R[need(none) >= 1] "
       "P[/opt/(none)/a m=33188 5=] P[(none)cap]",
       12},
      {"F:a.deb\nN:a\nV:1.0\nL:2\nA:amd64\nX:\n", "a-1.0-2.amd64 deb F=a.deb f=0 s=0 B=0 M=0", 6},
      {"F:install.sh\nN:a\nV:1.0\nX:\n", "a-1.0.all sh F=install.sh f=0 s=0 B=0 M=0", 4},
      // Numbers above 2147483647 are valid times and sizes.
      {"N:a\nV:1\nf:3000000000\ns:5000000000\nB:4294967296\nM:" + kDigest + "\nX:\n",
       "a-1.all rpm F=dummy_filename_a-1.rpm f=3000000000 s=5000000000 B=4294967296 M=" + kDigest, 7},
      {"N:a\nV:1\nf:\ns:\nB:\nM:\nX:\n", "a-1.all rpm F=dummy_filename_a-1.rpm f=0 s=0 B=0 M=0", 7},
      // Requirements: rpmlib( is dropped, a path is a file with mode 0.
      {"N:a\nV:1\nR:rpmlib(CompressedFileNames) <= 3.0.4-1\nR:/bin/sh\nR:perl >= 5.8\nC:b < 2\nO:c\nR:\nX:\n",
       "a-1.all rpm F=dummy_filename_a-1.rpm f=0 s=0 B=0 M=0 R[/bin/sh m=0 5=] R[perl >= 5.8] C[b < 2] O[c]", 9},
      // A comparison outside the five, as Debian writes them, is read.
      {"N:a\nV:1\nR:foo => 2\nR:bar >> 1.0\nX:\n",
       "a-1.all rpm F=dummy_filename_a-1.rpm f=0 s=0 B=0 M=0 R[foo = 2] R[bar >= 1.0]", 5},
      // Provides: m and 5 lines make a file provide; without them a path is
      // a logical provide; the last m and 5 count.
      {"N:a\nV:1\nP:/usr/bin/a\nm:33261\n5:\nP:/usr/bin/b\n5:" + kDigest + "\nm:33188\nP:/usr/bin/c\nP:/usr/bin/l\n"
       "m:41471\n5:/usr/bin/a\nP:cap = 2\nP:/usr/bin/d\nm:1\nm:33188\n5:" + std::string(32, 'f') + "\n5:" + kDigest +
       "\nX:\n",
       "a-1.all rpm F=dummy_filename_a-1.rpm f=0 s=0 B=0 M=0 P[/usr/bin/a m=33261 5=] P[/usr/bin/b m=33188 5=" + kDigest +
           "] P[/usr/bin/c] P[/usr/bin/l m=41471 5=/usr/bin/a] P[cap = 2] P[/usr/bin/d m=33188 5=" + kDigest + "]",
       19},
      // Unknown tags are skipped, also m and 5 that follow no P line.
      {"N:a\nV:1\nQ:anything\nR:x\nm:1\n5:abc\nX:\n", "a-1.all rpm F=dummy_filename_a-1.rpm f=0 s=0 B=0 M=0 R[x]", 7},
      // A long line is one line.
      {"N:a\nV:1\nR:" + longRequire + "\nX:\n", "a-1.all rpm F=dummy_filename_a-1.rpm f=0 s=0 B=0 M=0 R[" + longRequire + "]",
       4},
  };
  for (const Row& row : rows) {
    Stream stream(row.block);
    int lines = 0;
    std::unique_ptr<Package> package;
    // The package is stored inside the lambda, so it has an owner as soon as the call returns.
    // When the call throws, the pointer stays null.
    const auto e = thrown_error([&] { package.reset(Package::createFromCache(stream.file, lines)); });
    // ASSERT ends the test here because the lines below dereference the package. The message after
    // it is evaluated on failure alone, so a null error is not touched when the block was read.
    ASSERT_FALSE(e) << row.block << "\n" << e->getText();
    EXPECT_EQ(describe(*package), row.package) << row.block;
    // A block has no line for the package type, so a package just read has the type 'n' and no
    // source.
    EXPECT_EQ(package->getType(), 'n');
    EXPECT_EQ(package->getSource(), nullptr);
    EXPECT_EQ(lines, row.lines) << row.block;
  }
}

// Each row expects an exception whose messages run from the cause outwards: the cause first, then
// the text that names the input line. The codes and, for some rows, a log line are compared as
// well.
TEST(PackageCache, MalformedBlocksFailWithTheLineThatWasBeingRead) {
  struct Row {
    std::string block;
    std::string inner;     // the message before the line message
    std::string line;      // "" when no line message is added
    std::vector<int> codes;
    std::string log;       // a log line that comes first ("" for none)
  };
  // These are the codes of errors in the block's form. The rows with four zeros fail in the number
  // parser or in the suffix factory instead, and adding the line message leaves those codes as
  // they were.
  const std::vector<int> cache = {1, 1, 1, 3};
  const std::vector<int> none = {0, 0, 0, 0};
  const std::string internal = "An internal error occured in ravel-kit, rev.303666 ";
  const Row rows[] = {
      {"R:foo\n", catalogue("err_cache_pkgvers"), "1: R:foo", cache, ""},
      {"N:a\nL:2\nX:\n", catalogue("err_cache_pkgvers"), "3: X:", cache, " 'L=2' 'N=a'\n"},
      {"V:1\nR:foo\nN:a\nX:\n", catalogue("err_cache_semicolon"), "3: N:a", cache,
       "Invalid cache format: multi-occured fields mixed with single-occured fields\n"},
      {"N:a\nN:b\nV:1\nX:\n", catalogue("err_cache_multitag"), "2: N:b", cache,
       "Invalid cache format: tag 'N' occured twice, second in 'N:b'\n"},
      {"N:a\n# comment\nN:b\n", catalogue("err_cache_multitag"), "3: N:b", cache, ""},
      {"N:a\n\nV:1\nX:\n", catalogue("err_cache_shortline"), "2: ", cache, ""},
      {"N:a\nV\n", catalogue("err_cache_shortline"), "2: V", cache, ""},
      {"N:a\nE:(none)\nV:1\nX(none)\n", catalogue("err_cache_semicolon"), "4: X(none)", cache, ""},
      {"N a\n", catalogue("err_cache_semicolon"), "1: N a", cache, ""},
      {"N:a\nV:1\nP:/usr/bin/a", catalogue("err_cache_descend"), "3: P:/usr/bin/a", cache, ""},
      {"N:a\nV:1\nP:/usr/bin/a\nm:33188\n", catalogue("err_cache_descend"), "4: m:33188", cache, ""},
      {"N:a\nV:1\nP:/usr/bin/a\nm 1\nX:\n", catalogue("err_cache_semicolon"), "4: m 1", cache, ""},
      {"N:a\nV:1\nR:x\n", catalogue("err_cache_unexpend"), "", cache,
       "createFromCache(): package must terminated with 'X' \n"},
      {"F:a.tgz\nV:1\nX:\n", "Unable to create package object from file a.tgz", "3: X:", none, ""},
      {"V:1\nf:soon\nX:\n", catalogue("err_non_digit"), "3: X:", none, ""},
      {"V:1\ns:9223372036854775808\nX:\n", catalogue("err_non_digit"), "3: X:", none, ""},
      {"V:1\nM:abc\nX:\n", "MD5 string size is not 32- 3 abc", "3: X:", {3, 1, 1, 3}, ""},
      {"N:a\nV:1\nP:/a\nm:x\nX:\n", catalogue("err_non_digit"), "4: m:x", none, ""},
      {"N:a\nV:1\nP:/a\nm:33188\n5:abc\nX:\n", "MD5 string size is not 32- 3 abc", "5: 5:abc", {3, 1, 1, 3}, ""},
      {"N:a\nV:1\nP:\nX:\n", internal + "DependencyLogical, line 27.", "3: P:", {3, 1, 1, 3},
       "Error: empty data for dependency of package "},
      // A version printed as "(none)" is no version.
      {"N:a\nV: (none)\nX:\n", catalogue("err_cache_pkgvers"), "3: X:", cache, ""},
      {"N:a\nV:-1\nX:\n", catalogue("err_empty_version"), "3: X:", cache, ""},
  };
  for (const Row& row : rows) {
    Stream stream(row.block);
    int lines = 0;
    // The tail has to exist before the call, because the expected log lines are written while the
    // block is read.
    core_test::LogTail tail;
    // If the call returns after all, the delete frees the package and the assertion below fails.
    // If it throws, there is nothing to delete.
    const auto e = thrown_error([&] { delete Package::createFromCache(stream.file, lines); });
    ASSERT_TRUE(e) << row.block;
    EXPECT_EQ(codes(*e), row.codes) << row.block;
    const auto& messages = e->getMessages();
    // An empty line text marks the block that ends without its X line. No input line is at fault
    // there, so the cause itself is the last message.
    if (row.line.empty()) {
      EXPECT_EQ(messages.back(), row.inner) << row.block;
    } else {
      // With fewer than two messages, size() - 2 would wrap round to a huge unsigned index in the
      // lookup below.
      ASSERT_GE(messages.size(), 2u);
      EXPECT_EQ(messages.back(), "Error in Package::createFromCache: input line  " + row.line) << row.block;
      EXPECT_EQ(messages[messages.size() - 2], row.inner) << row.block;
    }
    if (!row.log.empty()) {
      EXPECT_NE(tail.text().find(row.log), std::string::npos) << row.block << tail.text();
    }
  }
}

// An unknown tag is no failure: the reader logs the line with its tag and value, goes on to the X
// line and still returns a package.
TEST(PackageCache, WarningsNameTheWholeLine) {
  Stream stream("N:a\nV:1\nQ:anything at all\nX:\n");
  int lines = 0;
  core_test::LogTail tail;
  std::unique_ptr<Package> package(Package::createFromCache(stream.file, lines));
  EXPECT_NE(tail.text().find("Warning: unknow tag in cache, whole line is: Q:anything at all'\n"), std::string::npos)
      << tail.text();
}

TEST(PackageCache, TheStreamStandsAfterTheBlockAndTheCounterGoesOn) {
  Stream stream("N:a\nV:1\nX:\nN:b\nV:2\n# note\nX:\nN:c\n");
  int lines = 10;
  std::unique_ptr<Package> first(Package::createFromCache(stream.file, lines));
  EXPECT_EQ(lines, 13);
  std::unique_ptr<Package> second(Package::createFromCache(stream.file, lines));
  EXPECT_EQ(lines, 17);
  // Seven characters cover exactly "a-1.all", the print form, so the made-up file name does not
  // matter here.
  EXPECT_EQ(describe(*first).substr(0, 7), "a-1.all");
  EXPECT_EQ(describe(*second).substr(0, 7), "b-2.all");
  const auto e = thrown_error([&] { delete Package::createFromCache(stream.file, lines); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getMessages().back(), catalogue("err_cache_unexpend"));
  EXPECT_EQ(lines, 18);
}

// A stream to write into and read back.
struct ScratchFile {
  // tmpfile() gives a file that is removed when it is closed. The check is EXPECT because ASSERT
  // contains a return with a value expression, which a constructor cannot have.
  ScratchFile() : file(std::tmpfile()) { EXPECT_NE(file, nullptr); }
  ~ScratchFile() { std::fclose(file); }
  // A copy would hold the same FILE pointer, and the two destructors would close it twice.
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // C requires a repositioning call between writing to a stream and reading from it, and the first
  // rewind is that call. The second leaves the stream at its start, so a write after text() would
  // overwrite the content and not append to it.
  std::string text() {
    std::rewind(file);
    std::string all;
    char buffer[4096];
    // A read of zero bytes ends the loop. Appending by count keeps zero bytes, which appending the
    // buffer as a C string would cut off.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) all.append(buffer, n);
    std::rewind(file);
    return all;
  }

  FILE* file;
};

// Packages built in code, as a reader of package files fills them.
std::vector<std::unique_ptr<Package>> codeBuiltPackages() {
  // TheCanonicalBlock picks packages by position: 0 is "full", 1 is "hashed" and 2 is "plain". Add
  // new ones behind these, or change the indexes there too.
  std::vector<std::unique_ptr<Package>> packages;

  std::unique_ptr<Package> full(Package::createPackageObject("full", "3:1.2.3-4.el5", "full-1.2.3-4.el5.x86_64.rpm"));
  full->setArch("x86_64");
  // A type has to be set on each of these packages, because dumpToCache writes nothing for a
  // package without one.
  full->setType('s');
  // The sum is 4294967301, too large for 32 bits. A build time cut to 32 bits would come back as
  // 5.
  full->setBuildTime(4294967296u + 5);
  full->setInstallTime(3000000000LL);
  full->setSize("5000000000");
  full->setMd5(kDigest);
  full->addRequire("/bin/sh");
  full->addRequire("libc.so.6()(64bit)");
  full->addRequire("perl >= 1:5.8-2");
  full->addProvide("full = 3:1.2.3-4.el5");
  full->addProvide("config(full) = 3:1.2.3");
  // The package takes over the new object, and its own address goes in as the owner, which
  // describe() checks. The modes are octal here and come out in decimal, so 0100755 is written as
  // "m:33261".
  full->addProvide(new DependencyFile("/usr/bin/full", 0100755, std::string(32, 'c'), full.get()));
  full->addProvide(new DependencyFile("/usr/bin/full-link", 0120777, "/usr/bin/full", full.get()));
  full->addProvide(new DependencyFile("/usr/share/full", 040755, "", full.get()));
  // 32 zeros stand for a checksum that is all zero. It is written as an empty "5:" line, so this
  // provide does not read back literally and the round-trip test adjusts its expectation.
  full->addProvide(new DependencyFile("/etc/full.conf", 0100644, std::string(32, '0'), full.get()));
  full->addProvide(new DependencyFile("/usr/share/full/" + std::string(200, 'n'), 0100644, kDigest, full.get()));
  full->addProvide(new DependencyFile("/usr/lib/full.so", 0100755, kSha256, full.get()));
  full->addConflict("other < 2");
  full->addObsolete("full-old <= 1.0");
  // Moving the unique_ptr leaves the package at its address, so the owner pointers stored in its
  // dependencies stay valid.
  packages.push_back(std::move(full));

  std::unique_ptr<Package> hashed(Package::createPackageObject("hashed", "1.0-1", "hashed-1.0-1.noarch.rpm"));
  hashed->setType('u');
  hashed->setMd5(kSha256);
  packages.push_back(std::move(hashed));

  // An epoch of 0 that was given must survive as "E:0" and not vanish like a missing one. Setting
  // an empty arch is not the same as setting none: it is written as "A:noarch", while "hashed"
  // gets an empty "A:".
  std::unique_ptr<Package> plain(Package::createPackageObject("plain", "0:2.0", "plain-2.0.noarch.rpm"));
  plain->setArch("");
  plain->setType('b');
  packages.push_back(std::move(plain));

  std::unique_ptr<Package> bare(Package::createPackageObject("bare", "1.0-1", "bare.rpm"));
  bare->setType('u');
  packages.push_back(std::move(bare));

  std::unique_ptr<Package> deb(Package::createPackageObject("debian", "1:2.0-1ubuntu1", "debian_2.0_all.deb"));
  deb->setArch("all");
  deb->setType('t');
  deb->addRequire("libfoo >= 1");
  packages.push_back(std::move(deb));
  return packages;
}

TEST(PackageCache, DumpedBlocksReadBackAsTheSamePackages) {
  for (const auto& package : codeBuiltPackages()) {
    ScratchFile scratch;
    package->dumpToCache(scratch.file);
    // The dump leaves the stream at its end, so without this the reader would find no block.
    std::rewind(scratch.file);
    int lines = 0;
    std::unique_ptr<Package> back;
    const auto e = thrown_error([&] { back.reset(Package::createFromCache(scratch.file, lines)); });
    ASSERT_FALSE(e) << e->getText() << scratch.text();
    std::string expected = describe(*package);
    // An arch that was never set is written empty and read back as "all".
    if (*package->getArch() == '\0') {
      // Replacing zero characters inserts the text before the first space, the one that ends the
      // print form: "hashed-1.0-1 rpm" becomes "hashed-1.0-1.all rpm".
      expected.replace(expected.find(' '), 0, ".all");
    }
    // A file provide with an all-zero checksum is written with an empty "5:"
    // line and reads back without a checksum.
    const std::string zeroChecksum = " 5=" + std::string(32, '0') + "]";
    // The search starts from the beginning each time and still ends, since the replacement no
    // longer contains the pattern. The "]" in the pattern keeps it from matching the front of a
    // longer checksum.
    for (std::string::size_type at; (at = expected.find(zeroChecksum)) != std::string::npos;) {
      expected.replace(at, zeroChecksum.size(), " 5=]");
    }
    EXPECT_EQ(describe(*back), expected) << scratch.text();
    EXPECT_EQ(back->getVersion().hasEpoch(), package->getVersion().hasEpoch());
  }
}

TEST(PackageCache, TheCanonicalBlock) {
  auto packages = codeBuiltPackages();
  ScratchFile scratch;
  // The second argument replaces the package's own file name in the F line, here
  // "plain-2.0.noarch.rpm".
  packages[2]->dumpToCache(scratch.file, "renamed.rpm");
  EXPECT_EQ(scratch.text(),
            "F:renamed.rpm\nN:plain\nE:0\nV:2.0\nL:\nA:noarch\nf:0\ns:0\nB:0\nM:" + std::string(32, '0') + "\nX:\n");

  ScratchFile full;
  packages[0]->dumpToCache(full.file);
  const std::string text = full.text();
  // This fixes the order of the block: single fields first, then requirements and provides, each
  // file provide followed by its m and 5 lines. The link keeps its target in the 5 line and the
  // directory has it empty.
  const std::string head = "F:full-1.2.3-4.el5.x86_64.rpm\nN:full\nE:3\nV:1.2.3\nL:4.el5\nA:x86_64\nf:3000000000\n"
                           "s:5000000000\nB:4294967301\nM:" + kDigest + "\nR:/bin/sh\nR:libc.so.6()(64bit)\n"
                           "R:perl >= 1:5.8-2\nP:full = 3:1.2.3-4.el5\nP:config(full) = 3:1.2.3\n"
                           "P:/usr/bin/full\nm:33261\n5:" + std::string(32, 'c') + "\nP:/usr/bin/full-link\nm:41471\n"
                           "5:/usr/bin/full\nP:/usr/share/full\nm:16877\n5:\nP:/etc/full.conf\nm:33188\n5:\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // A SHA-256 digest is written whole, of the package and of a file.
  const std::string tail = "P:/usr/lib/full.so\nm:33261\n5:" + kSha256 + "\nC:other < 2\nO:full-old <= 1.0\nX:\n";
  // The start and the end are compared separately. The provide with the 200-letter name lies
  // between them and is covered by the round-trip test.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  ScratchFile hashed;
  packages[1]->dumpToCache(hashed.file);
  // No E line is written for a version without an epoch, whereas an arch that was not set still
  // gets its empty line.
  EXPECT_EQ(hashed.text(), "F:hashed-1.0-1.noarch.rpm\nN:hashed\nV:1.0\nL:1\nA:\nf:0\ns:0\nB:0\nM:" + kSha256 + "\nX:\n");
}

TEST(PackageCache, PackagesWithoutTypeOrNamesAreNotDumped) {
  ScratchFile scratch;
  core_test::LogTail tail;
  // The file name is set so that the missing type is the one reason to skip this package. The two
  // below have a type and lack just the name or just the file name.
  Package untyped("untyped", "1");
  untyped.setFilename("untyped.rpm");
  untyped.dumpToCache(scratch.file);
  EXPECT_NE(tail.text().find("skip dump package of no type\n"), std::string::npos) << tail.text();

  Package unnamed("", "1");
  unnamed.setFilename("x.rpm");
  unnamed.setType('s');
  unnamed.dumpToCache(scratch.file);
  Package unfiled("unfiled", "1");
  unfiled.setType('s');
  unfiled.dumpToCache(scratch.file);
  // The log writes an empty piece as "~empty".
  EXPECT_NE(tail.text().find("Cant dump package if name or filename is empty(name=~empty filename=x.rpm\n"),
            std::string::npos)
      << tail.text();
  EXPECT_NE(tail.text().find("Cant dump package if name or filename is empty(name=unfiled filename=~empty\n"),
            std::string::npos)
      << tail.text();
  // The three calls share one file, so this shows that none of them wrote even the start of a
  // block.
  EXPECT_EQ(scratch.text(), "");
}

}  // namespace
