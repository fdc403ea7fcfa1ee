#include "sources/file_fetcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/checksum.h"
#include "core/fileops.h"
#include "core/md5.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "sources/downloader.h"

namespace {

// The local form of a relative path: the characters that some file systems
// and tools refuse are replaced by '_'.
std::string local_name_of(const std::string& rel) {
  std::string name = rel;
  for (char& c : name) {
    switch (c) {
      case ':':
      case '*':
      case '?':
      case '<':
      case '>':
      case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return name;
}

// `name` without empty and "." segments and with every ".." resolved
// against the segment before it; false when a ".." would climb above the
// start. A trailing '/' is kept.
bool normalise_inside(const std::string& name, std::string& out) {
  std::vector<std::string> segments;
  std::string::size_type start = 0;
  while (start <= name.size()) {
    std::string::size_type end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string segment = name.substr(start, end - start);
    if (segment == "..") {
      if (segments.empty()) return false;
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  out.clear();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) out += '/';
    out += segments[i];
  }
  if (!name.empty() && name.back() == '/' && !out.empty()) out += '/';
  return true;
}

// The process's file creation mask. Read from /proc, so that no other
// thread ever sees a changed mask; where /proc does not tell, it is set and
// put back at once.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// A hidden temporary file beside a final path ("." + base name +
// ".part-XXXXXX"), created empty with mode 0666 less the umask, as the
// final file would have been. Removed when the object goes, unless
// commit() renamed it over the final path.
class PartFile {
 public:
  explicit PartFile(const std::string& finalPath) {
    const std::string::size_type slash = finalPath.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
    path_ = directory + "." + finalPath.substr(directory.size()) + ".part-XXXXXX";
    const int fd = ::mkstemp(&path_[0]);
    if (fd < 0) {
      const int code = errno;
      throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_filewrite1")) % path_ %
                                     system_error_text(code);
    }
    created_ = true;
    const int fchmodResult = ::fchmod(fd, 0666 & ~current_umask());
    const int code = errno;
    ::close(fd);
    if (fchmodResult != 0) {
      throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_filewrite1")) % path_ %
                                     system_error_text(code);
    }
  }
  ~PartFile() {
    if (created_ && ::unlink(path_.c_str()) != 0 && errno != ENOENT) {
      LogStream(1) << "FileFetcher: can't remove '" << path_ << "': " << system_error_text(errno)
                   << std::endl;
    }
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  const std::string& path() const { return path_; }

  // Puts the file in place of `finalPath` in one rename(2): the final name
  // holds either its earlier content or the new one, never a part.
  void commit(const std::string& finalPath) {
    LogStream(3) << "FileFetcher: rename '" << path_ << "' to '" << finalPath << "'" << std::endl;
    if (::rename(path_.c_str(), finalPath.c_str()) != 0) {
      const int code = errno;
      throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_filewrite1")) % finalPath %
                                     system_error_text(code);
    }
    created_ = false;
  }

 private:
  std::string path_;
  bool created_ = false;
};

// What makes the changeable level that `found` names so, as the refusal
// says it.
std::string why_changeable(const fileops::DirectoryOwners& found) {
  switch (found.reason) {
    case fileops::DirectoryOwners::kOthersWritable:
      return Messages::getMessage("err_download_dir_others_writable");
    case fileops::DirectoryOwners::kGroupWritable:
      return (boost::format(Messages::getMessage("err_download_dir_group_writable")) %
              fileops::group_name(found.group))
          .str();
    case fileops::DirectoryOwners::kOtherOwner:
      break;
  }
  return Messages::getMessage("err_download_dir_other_owner");
}

// Called between the walk that found a level of the target missing and the
// creation of the missing levels; set only by the tests.
std::function<void(const std::string&)>& before_making_missing_levels() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

FileFetcher::FileFetcher(const SourceUrl& source, const std::string& target)
    : mainSource(source),
      targetDir(target),
      quiet(false),
      replaceAtomically(false),
      keepSourceNames(false),
      safeTargets_(std::make_shared<SafeTargets>()) {
  fileops::ensure_trailing(targetDir, '/');
  baseUrls.push_back(mainSource.getDirectory());
  LogStream(2) << "FileFetcher new object: " << "target_dir=" << targetDir << ", "
               << "main_source_url=" << baseUrls.front() << std::endl;
}

void FileFetcher::appendSubdirsOffset(const std::string& dir) {
  if (dir.empty()) return;
  subdirsOffset += dir;
  fileops::ensure_trailing(subdirsOffset, '/');
  LogStream(3) << "FileFetcher: current subdirs offset is " << subdirsOffset << std::endl;
}

namespace {

// The digest of a file by the given kind's rule; "" when it cannot be read.
std::string computed(const std::string& path, bool sha256) {
  return sha256 ? file_checksum(path, "sha256") : md5_file(path);
}

}  // namespace

std::string FileFetcher::getFile(const std::string& relPath, const std::string& md5) const {
  return fetch(relPath, md5, Digest::md5);
}

std::string FileFetcher::getPackageFile(const std::string& relPath, const std::string& digest) const {
  return fetch(relPath, digest, digest.size() == 64 ? Digest::sha256 : Digest::md5);
}

std::string FileFetcher::fetch(const std::string& relPath, const std::string& md5, Digest digest) const {
  LogStream(2) << "FileFetcher: get file (" + subdirsOffset + ")/" + relPath << std::endl;
  const std::string rel = subdirsOffset + relPath;
  if (mainSource.isLocal()) {
    const std::string result = baseUrls.front() + rel;
    checkFetched(result, result, md5, digest);
    return result;
  }
  requireOwnTarget();
  std::string name;
  if (!normalise_inside(keepSourceNames ? rel : local_name_of(rel), name) || name.empty()) {
    throw error(1, 1, 1, 2) << "Refusing to store the file " << rel
                            << " outside the target directory " << targetDir;
  }
  const std::string result = targetDir + name;
  if (!quiet) LogStream(0) << Messages::getMessage("download_file") + rel + ": ";
  if (!md5.empty()) {
    LogStream(3) << "FileFetcher: calculate " << (digest == Digest::sha256 ? "sha256sum" : "md5sum") << " of "
                 << result << std::endl;
    if (md5_matches(computed(result, digest == Digest::sha256), md5)) {
      LogStream(0) << Messages::getMessage("download_completed") << std::endl;
      return result;
    }
  }
  if (!replaceAtomically) {
    download(result, rel);
    checkFetched(result, result, md5, digest);
    return result;
  }
  // The temporary file needs its directory before the downloader would
  // make it.
  Downloader::createDirectoryOf(result);
  PartFile part(result);
  download(part.path(), rel);
  checkFetched(part.path(), result, md5, digest);
  part.commit(result);
  return result;
}

void FileFetcher::requireOwnTarget() const {
  if (mainSource.isLocal()) return;
  const std::lock_guard<std::mutex> hold(safeTargets_->lock);
  if (safeTargets_->directories.count(targetDir) != 0) return;
  const unsigned user = ::geteuid();
  fileops::DirectoryOwners found = fileops::check_directory_owners(targetDir, user);
  if (found.verdict == fileops::DirectoryOwners::kMissing) {
    // The missing levels become this user's. Whoever made one of them first
    // meanwhile owns it: the second look finds it.
    if (before_making_missing_levels()) before_making_missing_levels()(found.level);
    Downloader::createDirectoryOf(targetDir);
    found = fileops::check_directory_owners(targetDir, user);
    if (found.verdict == fileops::DirectoryOwners::kMissing) {
      throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_download_mkdir")) % found.level;
    }
  }
  if (found.verdict == fileops::DirectoryOwners::kChangeable) {
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_download_dir_unsafe")) % found.absolute %
                                   found.level % fileops::user_name(found.owner) % why_changeable(found);
  }
  safeTargets_->directories.insert(targetDir);
}

void FileFetcher::download(const std::string& localPath, const std::string& rel) const {
  std::unique_ptr<Downloader> downloader(Downloader::create(localPath, rel));
  for (const std::string& url : baseUrls) downloader->addUrl(url);
  if (!user.empty()) {
    LogStream(3) << "FileFetcher: set auth for downloader: user=" << user << std::endl;
    downloader->setAuth(user, password);
  }
  if (!quiet) downloader->useDefaultProgress();
  downloader->download();
}

void FileFetcher::checkFetched(const std::string& path, const std::string& shownPath, const std::string& expected,
                               Digest digest) const {
  if (!fileops::is_file(path)) {
    throw error(4, 2, 1, 1) << boost::format(Messages::getMessage("err_misfile")) % shownPath;
  }
  if (expected.empty()) return;
  const std::string actual = computed(path, digest == Digest::sha256);
  if (md5_matches(actual, expected)) return;
  if (digest == Digest::sha256) {
    LogStream(2) << "SHA-256 mismatch: " + actual + "\n";
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_sha256check")) % shownPath;
  }
  LogStream(2) << "MD5 missmatch: " + actual + "\n";
  throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_mk5check")) % shownPath;
}

void file_fetcher_testing::setBeforeMakingMissingLevels(std::function<void(const std::string& level)> hook) {
  before_making_missing_levels() = std::move(hook);
}
