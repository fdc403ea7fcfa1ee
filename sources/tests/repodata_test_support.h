#ifndef ZIRADIZI_SOURCES_TESTS_REPODATA_TEST_SUPPORT_H
#define ZIRADIZI_SOURCES_TESTS_REPODATA_TEST_SUPPORT_H

// Helpers of the yum metadata source tests: the fixture repositories, small
// inline metadata files with real checksums, and texts of what a read left
// behind (the repository's packages, the checksum index, a failure), so
// that two reads can be compared as a whole.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Repository;
class SourceRepodata;

namespace repodata_test {

// The directory that the CTest fixture repodata_rpm_fixtures fills: the two
// .rpm files, repo/ (createrepo_c's defaults) and repo-simple/.
std::string fixtures();
// cp -a of a directory tree (to must not exist).
void copy_tree(const std::string& from, const std::string& to);
// The digest that the coreutils tool "<type>sum" prints for the file.
std::string tool_digest(const std::string& type, const std::string& path);
// Writes `text` gzip-compressed to `path`.
void write_gzip(const std::string& path, const std::string& text);

// One "package" element of a primary file, each child as a whole element
// text, so that a test can drop or change one ("" leaves it out).
struct PrimaryPackage {
  std::string name = "<name>foo</name>";
  std::string arch = "<arch>noarch</arch>";
  std::string version = R"(<version epoch="0" ver="1.0" rel="2"/>)";
  std::string checksum = R"(<checksum type="sha256" pkgid="YES">c0ffee</checksum>)";
  std::string time = R"(<time file="100" build="200"/>)";
  std::string size = R"(<size package="12" installed="3" archive="4"/>)";
  std::string location = R"(<location href="Packages/foo-1.0-2.noarch.rpm"/>)";
  std::string format =
      R"(<format><rpm:provides><rpm:entry name="foo" flags="EQ" epoch="0" ver="1.0" rel="2"/></rpm:provides></format>)";

  // The element, one child a line, ending with a line feed.
  std::string text() const;
};

// A whole primary document around the given package texts.
std::string primary_document(const std::string& packages);
// A whole filelists document around the given package texts.
std::string filelists_document(const std::string& packages);

// One metadata file of an inline repository.
struct MetadataFile {
  std::string type;      // "primary", "filelists", ...
  std::string href;      // relative to the repository; ".gz" makes it gzip-compressed
  std::string text;      // the uncompressed content
  bool checksum = true;  // whether repomd.xml gives its sha256
};

// Writes the files under `dir` and a repodata/repomd.xml that names them in
// order, each with the sha256 of the file as written when asked to.
void write_repository(const std::string& dir, const std::vector<MetadataFile>& files);
// The repomd.xml text for the files already written under `dir`.
std::string repomd_text(const std::string& dir, const std::vector<MetadataFile>& files);

// Everything the repository holds of each package, in list order (name,
// version, type, architecture, size, times, file name, the four dependency
// lists and every file provide with its mode and MD5 or link text), then
// the source's checksum index, sorted by checksum, each entry naming its
// package by list position (or "not listed").
std::string snapshot(const Repository& repository, const SourceRepodata& source);

// How `f` failed: the exception's kind and everything it carries (type,
// code, text, row and column; an error's codes and whole text), or
// "no failure".
std::string failure_of(const std::function<void()>& f);

// The row and column (from 1) where `needle` first occurs in `text`, as
// tinybind's errors write them: " (row:<r> col:<c>)".
std::string row_col(const std::string& text, const std::string& needle);
// The same as err_repodata_badnumber writes it: " (line <r> column <c>)".
std::string line_column(const std::string& text, const std::string& needle);

}  // namespace repodata_test

#endif
