/*
 * Builds small yum repositories on disk with shell tools and turns the result of reading them into
 * text that tests can compare. Package elements are wrapped into whole documents, the documents
 * are written plain or gzipped, and repomd.xml comes last because its checksums are taken from the
 * finished files. After a read, one function prints the repository and the checksum index without
 * any addresses, and another prints the exception, so that two separate reads can give equal
 * strings. A setup command that fails throws, which keeps a test from going on with half a
 * repository.
 */
#include "sources/tests/repodata_test_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

#include "core/error.h"
#include "core/fileops.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "sources/downloader.h"
#include "sources/source_repodata.h"

#ifndef ZIRADIZI_REPODATA_FIXTURES_DIR
#error "ZIRADIZI_REPODATA_FIXTURES_DIR must name the directory of the repodata fixtures"
#endif

namespace repodata_test {

namespace {

// Makes one shell word of a path. Inside single quotes only the quote itself is special, so each
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& path) {
  std::string out = "'";
  for (char c : path) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void run(const std::string& command) {
  int status = 0;
  core_test::command_output(command, &status);
  if (status != 0) throw std::runtime_error("command failed: " + command);
}

// Does nothing for a path without a slash or with only a leading one, since the current directory
// and the root already exist.
void make_parent(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) run("mkdir -p " + quoted(path.substr(0, slash)));
}

// The member pointer picks which of the four lists is printed. The loop has no count to go by: it
// ends at the first index for which the accessor returns null.
void print_list(std::ostream& out, const char* label, const Package& package,
                Dependency* (Package::*at)(std::size_t) const) {
  out << "  " << label << ":";
  for (std::size_t i = 0; Dependency* dependency = (package.*at)(i); ++i) {
    out << " [";
    // File entries are spelled out field by field to show mode, digest or link, and owner. The
    // owner is printed as self or other, because an address would differ between two reads of the
    // same data.
    if (const auto* file = dynamic_cast<const DependencyFile*>(dependency)) {
      out << "file " << file->name() << " mode " << file->getMode() << " md5/link '"
          << file->getMd5OrLink() << "' owner " << (file->getOwner() == &package ? "self" : "other");
    } else {
      out << *dependency;
    }
    out << "]";
  }
  out << "\n";
}

// Row and column from 1 of the first occurrence of `needle`.
std::pair<int, int> position(const std::string& text, const std::string& needle) {
  // Worked example: in "ab\ncd" the needle "d" is at offset 4. One line feed precedes it, so the
  // row is 2; that line feed is at offset 2, so the column is 4 - 2 = 2. Columns count bytes.
  const std::string::size_type at = text.find(needle);
  if (at == std::string::npos) throw std::runtime_error("not in the text: " + needle);
  const int row = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  // The search starts one before the match, so a needle that itself begins with a line feed still
  // belongs to the line it ends. At offset 0 the subtraction would wrap around and search the
  // whole text, hence the separate case.
  const std::string::size_type lineStart = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
  const int col = static_cast<int>(lineStart == std::string::npos ? at + 1 : at - lineStart);
  return {row, col};
}

}  // namespace

std::string fixtures() { return ZIRADIZI_REPODATA_FIXTURES_DIR; }

void copy_tree(const std::string& from, const std::string& to) {
  run("cp -a " + quoted(from) + " " + quoted(to));
}

std::string tool_digest(const std::string& type, const std::string& path) {
  const std::string line = core_test::command_output(type + "sum " + quoted(path));
  // The tool prints the digest, blanks and then the path; the part before the first blank is the
  // digest.
  return line.substr(0, line.find(' '));
}

void write_gzip(const std::string& path, const std::string& text) {
  make_parent(path);
  core_test::write_file(path + ".plain", text);
  // With -n gzip stores neither name nor time, so the same text does not give different bytes from
  // one run to the next.
  run("gzip -n -c " + quoted(path + ".plain") + " > " + quoted(path));
  ::unlink((path + ".plain").c_str());
}

std::string PrimaryPackage::text() const {
  std::string out = "<package type=\"rpm\">\n";
  // The children come out in this fixed order, whatever a test changed. An empty one leaves no
  // blank line, so the rows after it move up by one.
  for (const std::string* child : {&name, &arch, &version, &checksum, &time, &size, &location, &format}) {
    if (!child->empty()) out += "  " + *child + "\n";
  }
  return out + "</package>\n";
}

// The given texts start on row 3 and must bring their own line feeds. The packages attribute stays
// 0 however many elements are passed.
std::string primary_document(const std::string& packages) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<metadata xmlns=\"http://linux.duke.edu/metadata/common\" "
         "xmlns:rpm=\"http://linux.duke.edu/metadata/rpm\" packages=\"0\">\n" +
         packages + "</metadata>\n";
}

std::string filelists_document(const std::string& packages) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<filelists xmlns=\"http://linux.duke.edu/metadata/filelists\" packages=\"0\">\n" +
         packages + "</filelists>\n";
}

std::string repomd_text(const std::string& dir, const std::vector<MetadataFile>& files) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<repomd xmlns=\"http://linux.duke.edu/metadata/repo\">\n"
      "  <revision>1</revision>\n";
  for (const MetadataFile& file : files) {
    out += "  <data type=\"" + file.type + "\">\n";
    // The digest is of the file on disk, so for a .gz it covers the compressed bytes. Without the
    // flag the file is not read at all.
    if (file.checksum) {
      out += "    <checksum type=\"sha256\">" + tool_digest("sha256", dir + "/" + file.href) +
             "</checksum>\n";
    }
    out += "    <location href=\"" + file.href + "\"/>\n  </data>\n";
  }
  return out + "</repomd>\n";
}

void write_repository(const std::string& dir, const std::vector<MetadataFile>& files) {
  for (const MetadataFile& file : files) {
    const std::string path = dir + "/" + file.href;
    // The length test comes first so that size() - 3 cannot wrap around for a short name.
    if (file.href.size() > 3 && file.href.compare(file.href.size() - 3, 3, ".gz") == 0) {
      write_gzip(path, file.text);
    } else {
      make_parent(path);
      core_test::write_file(path, file.text);
    }
  }
  // Needed when the list is empty or the files lie in other directories, as nothing has made
  // repodata/ then.
  run("mkdir -p " + quoted(dir + "/repodata"));
  core_test::write_file(dir + "/repodata/repomd.xml", repomd_text(dir, files));
}

std::string snapshot(const Repository& repository, const SourceRepodata& source) {
  std::ostringstream out;
  // Maps each package's address to its list position, so that the index below can name packages by
  // number.
  std::map<const Package*, std::size_t> positions;
  const Repository::pkgs_t& packages = repository.pkgList();
  for (std::size_t i = 0; i < packages.size(); ++i) {
    const Package& package = *packages[i];
    positions[&package] = i;
    out << i << " " << package << " type " << package.getType() << " size " << package.getSize()
        << " build " << package.getBuildTime() << " installed " << package.getInstallTime()
        << " file '" << package.getFilename() << "' own source "
        << (package.getSource() == &source) << "\n";
    print_list(out, "requires", package, &Package::getRequire);
    print_list(out, "provides", package, &Package::getProvide);
    print_list(out, "conflicts", package, &Package::getConflict);
    print_list(out, "obsoletes", package, &Package::getObsolete);
  }
  // The copy into a std::map sorts by checksum, which makes the text independent of the order in
  // which the source's own container is walked.
  const std::map<std::string, Package*> index(source.checksumIndex().begin(),
                                              source.checksumIndex().end());
  out << "index:\n";
  for (const auto& [checksum, package] : index) {
    // The pointer is only looked up, not followed, so an entry whose package is not in the
    // repository's list can still be printed.
    const auto found = positions.find(package);
    out << "  " << checksum << " -> "
        << (found == positions.end() ? std::string("not listed") : std::to_string(found->second))
        << "\n";
  }
  return out.str();
}

// The first matching handler wins, so the specific types stand before the general ones; moved
// below its base, a handler would no longer be reached and the text would lose fields such as row
// and column. An exception that matches none of them passes on to the caller.
std::string failure_of(const std::function<void()>& f) {
  std::ostringstream out;
  try {
    f();
    return "no failure";
  } catch (const tinybind::parse_err& e) {
    out << "tinybind::parse_err " << e.code << " '" << e.text << "' row " << e.row << " col " << e.col;
  } catch (const tinybind::notfound& e) {
    out << "tinybind::notfound " << e.code << " '" << e.text << "'";
  } catch (const tinybind::err& e) {
    out << "tinybind::err " << e.code << " '" << e.text << "'";
  } catch (const http_error& e) {
    out << "http_error " << e.code << " " << e.getClass() << e.getRetry() << e.getSystemState()
        << e.getSupport() << " '" << e.getText() << "'";
  } catch (const error& e) {
    out << "error " << e.getClass() << e.getRetry() << e.getSystemState() << e.getSupport() << " '"
        << e.getText() << "'";
  } catch (const std::exception& e) {
    out << "std::exception '" << e.what() << "'";
  }
  return out.str();
}

// A needle at the very start of the text gives " (row:1 col:1)"; one that does not occur throws
// instead of giving a made-up position.
std::string row_col(const std::string& text, const std::string& needle) {
  const auto [row, col] = position(text, needle);
  return " (row:" + std::to_string(row) + " col:" + std::to_string(col) + ")";
}

std::string line_column(const std::string& text, const std::string& needle) {
  const auto [row, col] = position(text, needle);
  return " (line " + std::to_string(row) + " column " + std::to_string(col) + ")";
}

}  // namespace repodata_test
