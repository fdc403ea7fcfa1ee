// The element-by-element reader of the yum metadata source against a
// whole-document walk of the same files (the same per-package code over one
// loaded TinyXML document): for every file of the table both leave the same
// packages, dependency lists, file provides and checksum index, or fail with
// the same exception, code, text, row and column.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "log/posix_io.h"
#include "packages/repository.h"
#include "sources/source_repodata.h"
#include "sources/tests/repodata_test_support.h"
#include "sources/tests/whole_document_repodata.h"

namespace {

using core_test::read_file;
using core_test::TempDir;
using repodata_test::failure_of;
using repodata_test::filelists_document;
using repodata_test::MetadataFile;
using repodata_test::primary_document;
using repodata_test::PrimaryPackage;

const Opsys kCentos5("Linux", "CentOS", "5.5", "x86_64", "");

// The product's reader, fed through a pipe in writes of a few bytes each, so
// that element boundaries, tags, attribute values, comments and CDATA fall
// across reads.
class TinyWritesRepodata : public SourceRepodata {
 public:
  using SourceRepodata::SourceRepodata;

 protected:
  void walkMetadata(const ReadFn& read, const std::string& rootName, const ElementFn& each) override {
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    std::thread writer([&] {
      char buffer[4096];
      std::size_t piece = 1;
      for (std::size_t got; (got = read(buffer, sizeof buffer)) != 0;) {
        for (std::size_t at = 0; at < got; at += piece, piece = piece % 7 + 1) {
          if (write_all(ends[1], buffer + at, std::min(piece, got - at)) != 0) break;
        }
      }
      ::close(ends[1]);
    });
    const int out = ends[0];
    auto fromPipe = [out](char* buffer, std::size_t size) -> std::size_t {
      const ssize_t got = ::read(out, buffer, size);
      return got > 0 ? static_cast<std::size_t>(got) : 0;
    };
    try {
      SourceRepodata::walkMetadata(fromPipe, rootName, each);
    } catch (...) {
      char sink[4096];
      while (::read(out, sink, sizeof sink) > 0) {
      }
      writer.join();
      ::close(out);
      throw;
    }
    char sink[4096];
    while (::read(out, sink, sizeof sink) > 0) {
    }
    writer.join();
    ::close(out);
  }
};

// What a read left: the failure and the snapshot of the repository.
struct Outcome {
  std::string failure;
  std::string snapshot;
};

template <typename SourceType>
Outcome read_with(const std::string& dir, const std::string& target, bool full) {
  Repository repository;
  SourceType source(&repository, dir, "", "", target, kCentos5);
  Outcome outcome;
  outcome.failure = failure_of([&] {
    if (full) {
      source.getFull();
    } else {
      source.getBrief();
    }
  });
  outcome.snapshot = repodata_test::snapshot(repository, source);
  return outcome;
}

// A deterministic repository of `count` packages in the shape createrepo_c
// writes: provides, versioned and plain requires, some conflicts and
// obsoletes, primary files and file lists with a directory each.
void generated(int count, std::string& primary, std::string& filelists) {
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  const char* flags[] = {"EQ", "LT", "LE", "GT", "GE"};
  std::string packages;
  std::string files;
  for (int i = 0; i < count; ++i) {
    const std::string name = "pkg" + std::to_string(i);
    const std::string checksum = "sum" + std::to_string(i * 7919);
    std::string p = "<package type=\"rpm\">\n  <name>" + name + "</name>\n  <arch>x86_64</arch>\n";
    p += "  <version epoch=\"" + std::to_string(next(3)) + "\" ver=\"" + std::to_string(next(9)) +
         "." + std::to_string(next(20)) + "\" rel=\"" + std::to_string(1 + next(5)) + ".el5\"/>\n";
    p += "  <checksum type=\"sha256\" pkgid=\"YES\">" + checksum + "</checksum>\n";
    p += "  <summary>Package &amp; number " + std::to_string(i) + "</summary>\n";
    p += "  <time file=\"" + std::to_string(1700000000 + i) + "\" build=\"" +
         std::to_string(1600000000 + i) + "\"/>\n";
    p += "  <size package=\"" + std::to_string(1000 + next(100000)) + "\" installed=\"1\" archive=\"2\"/>\n";
    p += "  <location href=\"Packages/" + name + "-1.0-1.x86_64.rpm\"/>\n  <format>\n";
    auto entries = [&](const char* section, int n) {
      if (n == 0) return;
      p += std::string("    <rpm:") + section + ">\n";
      for (int k = 0; k < n; ++k) {
        p += "      <rpm:entry name=\"cap" + std::to_string(next(5000)) + "\"";
        if (next(10) < 3) {
          p += std::string(" flags=\"") + flags[next(5)] + "\" epoch=\"0\" ver=\"" +
               std::to_string(next(10)) + "\"";
          if (next(2) != 0) p += " rel=\"" + std::to_string(next(4)) + "\"";
        }
        p += "/>\n";
      }
      p += std::string("    </rpm:") + section + ">\n";
    };
    entries("provides", 1 + next(8));
    entries("requires", 3 + next(18));
    if (next(20) == 0) entries("conflicts", 1 + next(2));
    if (next(20) == 0) entries("obsoletes", 1 + next(2));
    const int primaryFiles = next(5);
    for (int k = 0; k < primaryFiles; ++k) p += "    <file>/usr/bin/" + name + "-" + std::to_string(k) + "</file>\n";
    p += "  </format>\n</package>\n";
    packages += p;

    files += "<package pkgid=\"" + checksum + "\" name=\"" + name + "\" arch=\"x86_64\">\n";
    files += "  <version epoch=\"0\" ver=\"1.0\" rel=\"1\"/>\n";
    files += "  <file type=\"dir\">/usr/share/" + name + "</file>\n";
    const int listed = 5 + next(76);
    for (int k = 0; k < listed; ++k) {
      files += "  <file" + std::string(k % 13 == 12 ? " type=\"ghost\"" : "") + ">/usr/share/" + name +
               "/f" + std::to_string(k) + "</file>\n";
    }
    files += "</package>\n";
  }
  primary = primary_document(packages);
  filelists = filelists_document(files);
}

std::string one_package() { return primary_document(PrimaryPackage().text()); }

struct Row {
  std::string name;
  std::string primary;
  std::string filelists;  // "" for a good one over the primary's packages... or none
  bool gzip = false;
  bool full = false;
  // Also fed in tiny writes (a few bytes a syscall: slow for large files).
  bool tiny = true;
};

class ReaderEquivalence : public ::testing::Test {
 protected:
  // Writes the row's repository and compares the readers on it. Returns the
  // product's outcome.
  Outcome compare(const Row& row) {
    SCOPED_TRACE(row.name);
    const std::string dir = root_ / row.name;
    const std::string suffix = row.gzip ? ".xml.gz" : ".xml";
    std::vector<MetadataFile> files = {{"primary", "repodata/primary" + suffix, row.primary}};
    if (!row.filelists.empty()) {
      files.push_back({"filelists", "repodata/filelists" + suffix, row.filelists});
    }
    repodata_test::write_repository(dir, files);
    const Outcome product = read_with<SourceRepodata>(dir, target_ / "p", row.full);
    const Outcome walk = read_with<WholeDocumentRepodata>(dir, target_ / "w", row.full);
    EXPECT_EQ(walk.failure, product.failure);
    EXPECT_EQ(walk.snapshot, product.snapshot);
    if (row.tiny) {
      const Outcome tiny = read_with<TinyWritesRepodata>(dir, target_ / "t", row.full);
      EXPECT_EQ(walk.failure, tiny.failure);
      EXPECT_EQ(walk.snapshot, tiny.snapshot);
    }
    return product;
  }

  TempDir root_;
  TempDir target_;
};

TEST_F(ReaderEquivalence, GoodFilesGiveTheSameRepository) {
  // The fixture repository.
  const std::string fixture = repodata_test::fixtures() + "/repo-simple/repodata/";
  const std::string fixturePrimary = core_test::command_output("zcat '" + fixture + "primary.xml.gz'");
  const std::string fixtureFilelists = core_test::command_output("zcat '" + fixture + "filelists.xml.gz'");
  Outcome outcome = compare({"fixture", fixturePrimary, fixtureFilelists, true, true});
  EXPECT_EQ("no failure", outcome.failure);
  EXPECT_NE(std::string::npos, outcome.snapshot.find("/usr/lib/zf-extra/plugin.so"));

  // A generated sample.
  std::string primary;
  std::string filelists;
  generated(2000, primary, filelists);
  outcome = compare({"generated", primary, filelists, true, true, false});
  EXPECT_EQ("no failure", outcome.failure);
  EXPECT_NE(std::string::npos, outcome.snapshot.find("1999 pkg1999-"));

  // Comments, CDATA and processing instructions that hold "<package", between
  // packages and inside them; packages starting in the middle of a line; an
  // element named like a package but longer; a long comment after the root.
  PrimaryPackage a;
  a.name = "<name>a</name>";
  a.checksum = "<checksum type=\"sha256\">ca</checksum>";
  a.format =
      "<format><!-- <package> --><rpm:provides><rpm:entry name=\"a\"/></rpm:provides>"
      "<rpm:requires><rpm:entry name=\"x&lt;package\"/></rpm:requires></format>";
  PrimaryPackage b;
  b.name = "<name><![CDATA[b]]></name>";
  b.checksum = "<checksum type=\"sha256\">cb</checksum>";
  b.location = "<location href=\"Packages/b&gt;1.rpm\" xml:base=\"<package\"/>";
  const std::string tricky = primary_document(
      "<!-- <package type=\"rpm\"><name>ghost</name></package> -->\n" + a.text() +
      "<![CDATA[ <package> ]]>\n<?pi <package ?>\n<packages/><packagex><name>no</name></packagex>"
      "  " + b.text() + "<package\ntype=\"rpm\"\n>" + a.text().substr(a.text().find('\n') + 1)) +
      "<!-- " + std::string(200000, 'x') + " -->\n";
  outcome = compare({"tricky", tricky, "", true, false});
  EXPECT_EQ("no failure", outcome.failure);
  EXPECT_EQ(std::string::npos, outcome.snapshot.find("ghost"));
  EXPECT_NE(std::string::npos, outcome.snapshot.find("2 a-1.0-2.noarch"));
  EXPECT_NE(std::string::npos, outcome.snapshot.find("b-1.0-2.noarch"));

  // Text after the point where the document ends for TinyXML (a NUL byte)
  // is never parsed, but zcat must still be allowed to write it all.
  outcome = compare({"after nul", one_package() + std::string(1, '\0') + std::string(300000, 'j'), "",
                     true, false, false});
  EXPECT_EQ("no failure", outcome.failure);

  // An empty primary.
  outcome = compare({"empty root", primary_document(""), "", false, false});
  EXPECT_EQ("no failure", outcome.failure);
}

TEST_F(ReaderEquivalence, BrokenFilesFailTheSameWay) {
  auto with = [](std::string PrimaryPackage::*child, const std::string& element) {
    PrimaryPackage good;
    PrimaryPackage broken;
    broken.name = "<name>broken</name>";
    broken.*child = element;
    // A good package first, so that the failing one is not at the start.
    return primary_document(good.text() + "  " + broken.text());
  };
  PrimaryPackage good;
  const std::string one = primary_document(good.text());
  std::vector<Row> rows;
  for (std::string PrimaryPackage::*child :
       {&PrimaryPackage::name, &PrimaryPackage::version, &PrimaryPackage::arch, &PrimaryPackage::checksum,
        &PrimaryPackage::size, &PrimaryPackage::time, &PrimaryPackage::location, &PrimaryPackage::format}) {
    rows.push_back({"missing " + std::to_string(rows.size()), with(child, ""), "", false, false});
  }
  const std::vector<std::pair<std::string, std::string>> values = {
      {"empty name", "<name></name>"},
      {"mixed name", "<name>a<x/>b</name>"},
  };
  for (const auto& [name, element] : values) rows.push_back({name, with(&PrimaryPackage::name, element), "", false, false});
  rows.push_back({"bad size", with(&PrimaryPackage::size, "<size package=\"12a\"/>"), "", true, false});
  rows.push_back({"bad time", with(&PrimaryPackage::time, "<time build=\"x\"/>"), "", false, false});
  for (const char* entry : {R"(name="a" flags="XX")", R"(name="")", R"(flags="EQ")"}) {
    rows.push_back({std::string("entry ") + entry,
                    with(&PrimaryPackage::format,
                         std::string("<format><rpm:requires><rpm:entry ") + entry + "/></rpm:requires></format>"),
                    "", false, false});
  }
  const std::string whole = with(&PrimaryPackage::name, "<name>b</name>");
  rows.push_back({"cut inside a package", whole.substr(0, whole.find("<version", whole.find("broken") - 20) + 5), "", false, false});
  rows.push_back({"cut inside a package gz", whole.substr(0, whole.find("<version", whole.find("broken") - 20) + 5), "", true, false});
  rows.push_back({"root never closes", whole.substr(0, whole.find("</metadata>")), "", false, false});
  rows.push_back({"wrong root", "<?xml version=\"1.0\"?>\n<metadatax>" + good.text() + "</metadatax>\n", "", false, false});
  rows.push_back({"no root", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", "", false, false});
  rows.push_back({"not xml", "just text\n", "", false, false});
  rows.push_back({"mismatched end", primary_document(good.text() + "<package><name>x</nam></package>\n"), "", false, false});
  rows.push_back({"second root element", one + "<metadata/>\n", "", false, false});
  // The file lists.
  const std::vector<std::pair<std::string, std::string>> lists = {
      {"unknown pkgid", R"(<package pkgid="beef" name="foo"><file>/x</file></package>)"},
      {"other name", R"(<package pkgid="c0ffee" name="bar"><file>/x</file></package>)"},
      {"empty file", R"(<package pkgid="c0ffee" name="foo"><file></file></package>)"},
      {"file types", R"(<package pkgid="c0ffee" name="foo"><file type="dir">/d</file><file type="ghost">/g</file><file type="x">/x</file></package>)"},
      {"cut list", R"(<package pkgid="c0ffee" name="foo"><file>/x</fi)"},
  };
  for (const auto& [name, list] : lists) {
    rows.push_back({"filelists " + name, one, filelists_document(std::string(list) + "\n"), false, true});
  }

  for (const Row& row : rows) {
    const Outcome outcome = compare(row);
    // TinyXML reads the first root element and lets the rest pass.
    if (row.name != "filelists file types" && row.name != "second root element") {
      EXPECT_NE("no failure", outcome.failure) << row.name;
    }
  }
}

}  // namespace
