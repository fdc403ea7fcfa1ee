// The ports tree of `BSDPortsConfigurator`: make variables, the tree's date,
// the system and product ports archives, the indexes and the once-per-hour
// markers.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include <boost/format.hpp>

#include "core/checked_pointer"
#include "core/error.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "package_tools/freebsd_ports/bsd_ports_dir_handle.h"
#include "package_tools/freebsd_ports/bsd_ports_support.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/regexp.h"
#include "core/shell_quote.h"
#include "core/split.h"
#include "core/utils.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "sources/downloader.h"
#include "sources/source_url.h"


namespace {

const char kMarkerPrefix[] = "/tmp/ziradizi_last_";
const char kIndexMarker[] = "update_freebsd_ports_index";
const char kProductMarker[] = "deployProductPorts";
const char kLastUrlsFile[] = "LAST_PRODUCT_PORTS_URLS_FILE";
const char kDateKey[] = "RK_EXTRACTED_PORTS_DATE";
const long kMarkerPeriod = 3600;

// The ports index found last in this process.
std::string g_indexPath;

std::function<std::time_t()> g_clock;

std::time_t now() { return g_clock ? g_clock() : std::time(nullptr); }

std::string markerPath(const std::string& name) { return kMarkerPrefix + name; }

// A private directory "/tmp/ziradizi_ports_XXXXXX" (mode 0700), removed with
// everything in it when the holder goes.
class PrivateTmpDir {
 public:
  PrivateTmpDir() {
    char pattern[] = "/tmp/ziradizi_ports_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      const int code = errno;
      LogStream(1) << message("err_tmp_portsdir") << ": " << system_error_text(code) << std::endl;
      throw error(4, 1, 1, 2) << message("err_tmp_portsdir");
    }
    path_ = pattern;
  }
  ~PrivateTmpDir() {
    try {
      fileops::remove_all(path_);
    } catch (const std::exception& e) {
      LogStream(1) << message("err_rm_tmpdir") << path_ << ": " << e.what() << std::endl;
    }
  }
  PrivateTmpDir(const PrivateTmpDir&) = delete;
  PrivateTmpDir& operator=(const PrivateTmpDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A unique directory made from `pattern` (its last six characters "XXXXXX").
std::string makeUniqueDirectory(const std::string& pattern) {
  if (pattern.size() > 4095) throw error(4, 1, 1, 2) << message("err_tmp_portsdir");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    const int code = errno;
    LogStream(1) << message("err_tmp_portsdir") << ": " << system_error_text(code) << std::endl;
    throw error(4, 1, 1, 2) << message("err_tmp_portsdir");
  }
  return std::string(buffer.data());
}

// Whether the entry is a directory itself (a symbolic link is not).
bool isRealDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Puts `from` in place of `to`, whose old tree goes first.
void replaceTree(const std::string& from, const std::string& to) {
  fileops::remove_all(to);
  fileops::rename(from, to);
}

void checkArchive(const std::string& archive) {
  if (!fileops::is_file(archive)) {
    throw error(4, 2, 1, 2) << boost::format(message("err_no_portbal")) % archive;
  }
  if (fileops::file_size(archive) == 0) {
    throw error(4, 1, 1, 2) << boost::format(message("err_empty_portbal")) % archive;
  }
}

void untar(const std::string& archive, const std::string& directory) {
  try {
    bsd_ports::run("tar xzf " + shell_operand(archive) + " -C " + shell_operand(directory), false,
                   true);
  } catch (error& e) {
    bsd_ports::addContext(e, 4, 1, 1, 2,
                          (boost::format(message("err_unpack_ports")) % archive).str());
    throw;
  }
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name;
  return text;
}

// The archive names of the last deployment, joined, from the file in the
// working directory. That directory may be another user's: only a file of
// this user's own that nobody else may write counts, and a link at the name
// is never followed (read_own_file); anything else reads as no file.
std::string lastDeployedNames() {
  std::string text;
  fileops::read_own_file(kLastUrlsFile, text, fileops::AtLink::kRefuse);
  std::istringstream in(text);
  std::vector<std::string> last;
  for (std::string word; in >> word;) last.push_back(word);
  return joined(last);
}

// Writes the archive names for the next run's skip: a new file of this
// user's own is made beside the name and renamed onto it, so whatever
// stands at the name (a link, a second name of another file) is replaced,
// never written through. A failure only costs the next run's skip.
void noteDeployedNames(const std::vector<std::string>& names) {
  if (fileops::replace_file_atomically(kLastUrlsFile, joined(names), 0644)) return;
  const int code = errno;
  LogStream(1) << "Can't write " << kLastUrlsFile << ": " << system_error_text(code) << std::endl;
}

}  // namespace

namespace bsd_ports_testing {

void setClock(std::function<std::time_t()> clock) { g_clock = std::move(clock); }

}  // namespace bsd_ports_testing

std::string BSDPortsConfigurator::getMakeVar(const std::string& directory,
                                             const std::string& variable) {
  const std::string where =
      !directory.empty() && fileops::exists(directory) ? directory : std::string("/");
  std::string value;
  try {
    const std::vector<std::string> lines = getCommandOutput(
        bsd_ports::inDirectory(where, "make -V " + shell_operand(variable) + " .MAIN"), "");
    if (!lines.empty()) value = lines.front();
  } catch (const error& e) {
    if (Progress::isCancelled()) throw;
    LogStream(2) << "getMakeVar: ERROR: " << e.getText() << std::endl;
    return std::string();
  }
  LogStream(2) << ("getMakeVar: " + variable + "='" + value + "'") << std::endl;
  return value;
}

std::string BSDPortsConfigurator::getPortsDir() {
  std::string directory = get_env("PORTSDIR");
  if (directory.empty()) directory = getMakeVar("", "PORTSDIR");
  if (directory.empty()) directory = "/usr/ports";
  fileops::strip_trailing(directory, '/');
  return directory;
}

bool BSDPortsConfigurator::hasPortsMakefile() const {
  return fileops::is_file(portsdir_ + "/Makefile");
}

std::string BSDPortsConfigurator::getExtractedPortsDate() const {
  std::ifstream in(portsdir_ + "/UPDATING");
  if (!in) return std::string();
  Regexp pattern(std::string("^") + kDateKey + ": (.+)$", true);
  std::string date;
  for (std::string line; std::getline(in, line);) {
    if (pattern.matchSub(line)) date = pattern.getMatch(1);
  }
  return date;
}

void BSDPortsConfigurator::appendDistSubdir(std::string& sites) {
  std::string out;
  for (std::string site : split_space_separated(sites)) {
    if (site.find("${DIST_SUBDIR}") == std::string::npos) {
      fileops::strip_trailing(site, '/');
      site += "/${DIST_SUBDIR}/";
    }
    if (!out.empty()) out += ' ';
    out += site;
  }
  sites = out;
}

bool BSDPortsConfigurator::lastRunMarkerExpired(const std::string& name, long seconds) {
  const std::string path = markerPath(name);
  // Only a file that this program could have left counts: a regular file of
  // this user's with a single link. Anything else at the name (a link,
  // another user's node, a second name of some other file, a device) counts
  // as no marker and is never opened; the next update replaces it.
  struct stat st;
  const bool own = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                   st.st_uid == ::geteuid();
  if (!own) return true;
  return static_cast<long>(now() - st.st_mtime) > seconds;
}

void BSDPortsConfigurator::touchLastRunMarker(const std::string& name) {
  const std::string path = markerPath(name);
  // The marker is opened as the log file is (open_own_file): anything but
  // this user's own file with a single link is replaced, never followed or
  // changed, and another user's directory is moved aside whole. Its time is
  // set through the descriptor. A marker that cannot be written only costs
  // the work again next time, so it never fails the run.
  OwnFileOpening opening = open_own_file(path, 0, 0600);
  if (opening.fd < 0) {
    LogStream(1) << "Warning: unable to update the marker " << path << ": " << opening.failure
                 << std::endl;
    return;
  }
  if (!opening.replaced.empty()) {
    LogStream(1) << "Warning: the marker " << path << " was made anew (" << opening.replaced << ")."
                 << std::endl;
  }
  if (::futimens(opening.fd, nullptr) != 0) {
    LogStream(1) << "Warning: unable to update the marker " << path << ": "
                 << system_error_text(errno) << std::endl;
  }
  ::close(opening.fd);
}

void BSDPortsConfigurator::deploySystemPorts(const std::string& archive) {
  if (archive.empty()) return;
  try {
    std::unique_ptr<PrivateTmpDir> download;
    std::string local = archive;
    // A file URL names a local archive (the downloader fetches only
    // network schemes).
    if (locationScheme(archive) == "file") local.erase(0, 7);
    if (local.empty()) throw error(2, 1, 1, 1) << message("err_bad_ports_url");
    if (local[0] != '/') {
      const std::string::size_type slash = archive.rfind('/');
      const std::string base = slash == std::string::npos ? std::string() : archive.substr(0, slash + 1);
      const std::string file = slash == std::string::npos ? archive : archive.substr(slash + 1);
      if (slash == std::string::npos || slash == 0 || file.empty() || file == "." || file == "..") {
        throw error(2, 1, 1, 1) << message("err_bad_ports_url");
      }
      download.reset(new PrivateTmpDir());
      local = download->path() + "/" + file;
      LogStream(0) << message("download_file") << archive << ": ";
      const std::unique_ptr<Downloader> downloader(Downloader::create(local, file));
      downloader->addUrl(base);
      downloader->useDefaultProgress();
      downloader->download();
    }

    LogStream(3) << "Extract system ports archive from file " << local << std::endl;
    bsd_ports::step("deploying_sysports");
    if (ends_with(portsdir_, "/ports")) {
      LogStream(2) << "Ports dir is " << portsdir_ << ", exract ports archive to it directly"
                   << std::endl;
      checkArchive(local);
      // The new tree is unpacked and checked beside the old one, which goes
      // only once the new one is complete.
      const std::string parent = fileops::dirname(portsdir_);
      const long start = bsd_ports::nowSeconds();
      const std::string unpacked = makeUniqueDirectory(parent + "/.ziradizi_ports_XXXXXX");
      try {
        untar(local, unpacked);
        const long extracted = bsd_ports::nowSeconds();
        if (!isRealDirectory(unpacked + "/ports")) {
          throw error(1, 1, 1, 3) << boost::format(message("err_unpack_noports")) % local;
        }
        if (!fileops::is_file(unpacked + "/ports/Makefile")) {
          throw error(1, 1, 1, 3) << boost::format(message("err_ports_makefile")) % portsdir_;
        }
        LogStream(3) << "Remove old ports dir" << std::endl;
        std::uintmax_t removed = 0;
        try {
          removed = fileops::remove_all(portsdir_);
          fileops::rename(unpacked + "/ports", portsdir_);
        } catch (const std::exception& e) {
          throw bsd_ports::fileSystemError(e);
        }
        const long moved = bsd_ports::nowSeconds();
        LogStream(3) << "Removing of " << portsdir_ << " takes " << (moved - extracted) << " sec. ("
                     << static_cast<unsigned long long>(removed) << " files removed)\n"
                     << "Extracting of " << local << " takes " << (extracted - start) << " sec.\n"
                     << (moved - start) << " sec. total.\n";
      } catch (...) {
        try {
          fileops::remove_all(unpacked);
        } catch (const std::exception& e) {
          LogStream(1) << message("err_rm_tmpdir") << unpacked << ": " << e.what() << std::endl;
        }
        throw;
      }
      fileops::remove_all(unpacked);
    } else {
      extractPortsArchive(local, sysports_tmpdir_);
    }

    if (archive == build_ports_archive_) {
      const checked_pointer<SourceManager> sources(source_manager_);
      const std::string updating = portsdir_ + "/UPDATING";
      std::ofstream out(updating, std::ios::app);
      if (!out) throw error(4, 1, 1, 2) << "Can't write to " << updating;
      out << "\n" << kDateKey << ": " << sources->portsArchiveDate << "\n";
      out.close();
      if (!out) throw error(4, 1, 1, 2) << "Can't write to " << updating;
    }
    download.reset();
    // The tree in place is no longer the one the product ports were
    // deployed into: they go in again, whatever their marker says.
    redeploy_product_ports_ = true;
    bsd_ports::logDone();
  } catch (error& e) {
    bsd_ports::addContext(e, 4, 1, 1, 2, message("err_sysports_install"));
    throw;
  } catch (const std::exception& e) {
    error failure = bsd_ports::fileSystemError(e);
    bsd_ports::addContext(failure, 4, 1, 1, 2, message("err_sysports_install"));
    throw failure;
  }
}

void BSDPortsConfigurator::extractPortsArchive(const std::string& archive, std::string& tmpdir) {
  checkArchive(archive);
  fileops::create_directory(portsdir_);
  tmpdir = makeUniqueDirectory(portsdir_ + "/tmp_extract_ports_XXXXXX");
  const long start = bsd_ports::nowSeconds();
  untar(archive, tmpdir);
  const long extracted = bsd_ports::nowSeconds();

  std::string source;
  try {
    source = getCommandOutputLine(
        "find " + shell_operand(tmpdir) + " -maxdepth 2 -name ports -type d", "");
  } catch (const error& e) {
    if (Progress::isCancelled()) throw;
    LogStream(2) << "Can't find ports directory in extracted archive: " << e.getText() << std::endl;
    throw error(1, 1, 1, 3) << boost::format(message("err_unpack_noports")) % archive;
  }

  // One level deep: a category of the archive joins the tree's category of
  // that name port by port, so the tree's other ports stay.
  try {
    DirHandle top(source);
    for (std::string entry; top.next(entry);) {
      const std::string from = source + "/" + entry;
      const std::string to = portsdir_ + "/" + entry;
      if (!isRealDirectory(from)) {
        replaceTree(from, to);
        continue;
      }
      fileops::create_directory(to);
      DirHandle category(from);
      for (std::string port; category.next(port);) replaceTree(from + "/" + port, to + "/" + port);
      category.close();
    }
    top.close();
  } catch (const std::exception& e) {
    throw bsd_ports::fileSystemError(e);
  }

  if (!fileops::is_file(portsdir_ + "/Makefile")) {
    throw error(1, 1, 1, 3) << boost::format(message("err_ports_makefile")) % portsdir_;
  }
  const long moved = bsd_ports::nowSeconds();
  LogStream(3) << "Extracting of " << archive << " takes " << (extracted - start) << " sec.\n"
               << "Moving extracted dirs to " << portsdir_ << " takes " << (moved - extracted)
               << " sec.\n"
               << "Total time of extracting and moving is " << (moved - start) << " sec."
               << std::endl;
}

void BSDPortsConfigurator::deployProductPorts() {
  const checked_pointer<SourceManager> sources(source_manager_);
  const std::vector<std::string> names = sources->getDistributionNames();
  if (redeploy_product_ports_) {
    LogStream(2) << "the system ports tree was deployed anew in this run, deploy product ports again"
                 << std::endl;
  } else if (!lastRunMarkerExpired(kProductMarker, kMarkerPeriod) &&
             lastDeployedNames() == joined(names)) {
    LogStream(1) << "skip extract products ports- it was done less than 60 minutes ago" << std::endl;
    return;
  }
  bsd_ports::step("deploying_prodports");
  if (names.empty()) throw INTERNAL_ERROR();
  try {
    for (const std::string& name : names) {
      const std::string archive = fetcher_.getFile(name, "");
      product_ports_archives_[name] = archive;
      extracted_product_.push_back(std::string());
      extractPortsArchive(archive, extracted_product_.back());
    }
  } catch (error& e) {
    bsd_ports::addContext(e, 4, 1, 1, 2, message("err_prodports_install"));
    throw;
  }
  redeploy_product_ports_ = false;
  noteDeployedNames(names);
  touchLastRunMarker(kProductMarker);
  bsd_ports::logDone();
}

void BSDPortsConfigurator::cleanProductPorts() {
  LogStream(0) << message("process_clean_space");
  try {
    bsd_ports::run(bsd_ports::inDirectory(portsdir_ + "/lumrod", "make clean"), false, true);
  } catch (const error& e) {
    if (Progress::isCancelled()) throw;
    LogStream(0) << "\nError: " << e.getText() << std::endl;
    return;
  }
  bsd_ports::logDone();
}

void BSDPortsConfigurator::updateSystemPortsIndex() {
  if (sysports_from_build_) return;
  if (!lastRunMarkerExpired(kIndexMarker, kMarkerPeriod)) {
    LogStream(1) << "skip update freeBSD system ports index - it was done less than 60 min ago"
                 << std::endl;
    return;
  }
  bsd_ports::step("downloading_ports_index");
  int status = 0;
  try {
    status = bsd_ports::run("portsdb -F", true, false);
  } catch (const error&) {
    LogStream(0) << message("err_downl_ports_index") << std::endl;
    throw;
  }
  if (status != 0) {
    LogStream(0) << message("err_downl_ports_index") << "\n"
                 << message("no_ports_index") << "\n"
                 << message("gen_ports_index") << std::endl;
    try {
      bsd_ports::run(bsd_ports::inDirectory(portsdir_, "make index"), false, true);
    } catch (error& e) {
      bsd_ports::addContext(e, 4, 1, 1, 2, message("err_make_idx"));
      throw;
    }
  }
  touchLastRunMarker(kIndexMarker);
}

void BSDPortsConfigurator::reindexPorts() {
  indexProductPorts();
  updateBinaryIndex();
}

void BSDPortsConfigurator::indexProductPorts() {
  bsd_ports::step("indexing_prod_ports");
  const long start = bsd_ports::nowSeconds();
  try {
    bsd_ports::run(bsd_ports::inDirectory(portsdir_ + "/lumrod", "make index"), false, true);
  } catch (error& e) {
    bsd_ports::addContext(e, 4, 1, 1, 3, message("err_port_idx"));
    throw;
  }
  bsd_ports::logDone();
  LogStream(3) << "(It takes " << bsd_ports::elapsedSeconds(start) << " sec.)" << std::endl;
}

void BSDPortsConfigurator::updateBinaryIndex() {
  bsd_ports::step("updating_ports_binindex");
  const long start = bsd_ports::nowSeconds();
  try {
    if (bsd_ports::run("portsdb -u", false, false) != 0) {
      LogStream(0) << message("err_update_ports_binindex") << std::endl;
    }
    LogStream(0) << message("updating_pkg_dbase") << std::endl;
    if (bsd_ports::run("pkgdb --update", false, false) != 0) {
      LogStream(0) << message("err_update_pkg_dbase") << std::endl;
    }
  } catch (const error&) {
    if (Progress::isCancelled()) throw;
    LogStream(0) << message("err_update_binindex") << std::endl;
  }
  LogStream(3) << "(It takes " << bsd_ports::elapsedSeconds(start) << " sec.)" << std::endl;
}

std::string BSDPortsConfigurator::getIndexFileName() {
  std::string index = getMakeVar(portsdir_, "INDEXFILE");
  if (!index.empty() && !fileops::exists(portsdir_ + "/" + index)) {
    LogStream(1) << "Warning: index filename from make is " << index << " but it does not exist in "
                 << portsdir_ << std::endl;
    index.clear();
  }
  if (index.empty()) {
    LogStream(1) << "Notice: try to find index file in portsdir" << std::endl;
    for (const char* candidate : {"INDEX-7", "INDEX-6", "INDEX-5", "INDEX"}) {
      if (fileops::exists(portsdir_ + "/" + candidate)) {
        index = candidate;
        break;
      }
    }
    if (index.empty()) return g_indexPath;
  }
  g_indexPath = portsdir_ + "/" + index;
  return g_indexPath;
}

void BSDPortsConfigurator::removePkgdbFiles() {
  fileops::remove("/var/db/pkg/pkgdb.db");
  // An interrupted run starts no command any more, make included: the
  // index found earlier in the process names the database.
  const std::string index = Progress::isCancelled() ? g_indexPath : getIndexFileName();
  // Without any index there is no database of one either.
  if (!index.empty()) fileops::remove(index + ".db");
}
