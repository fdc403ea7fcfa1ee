#include "sources/file_fetcher.h"

#include <memory>

#include <boost/format.hpp>

#include "common/error.h"
#include "core/fileops.h"
#include "core/log/log.h"
#include "core/md5.h"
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

}  // namespace

FileFetcher::FileFetcher(const SourceUrl& source, const std::string& target)
    : mainSource(source), targetDir(target), quiet(false) {
  fileops::ensure_trailing(targetDir, '/');
  baseUrls.push_back(mainSource.getDirectory());
  LogStream(2) << "FileFetcher new object: " << "target_dir=" << targetDir << ", "
               << "main_source_url=" << maskUrlPassword(baseUrls.front()) << std::endl;
}

void FileFetcher::appendSubdirsOffset(const std::string& dir) {
  if (dir.empty()) return;
  subdirsOffset += dir;
  fileops::ensure_trailing(subdirsOffset, '/');
  LogStream(3) << "FileFetcher: current subdirs offset is " << subdirsOffset << std::endl;
}

std::string FileFetcher::getFile(const std::string& relPath, const std::string& md5) const {
  LogStream(2) << "FileFetcher: get file (" + subdirsOffset + ")/" + relPath << std::endl;
  const std::string rel = subdirsOffset + relPath;
  std::string result;
  if (mainSource.isLocal()) {
    result = baseUrls.front() + rel;
  } else {
    std::string name;
    if (!normalise_inside(local_name_of(rel), name) || name.empty()) {
      throw error(1, 1, 1, 2) << "Refusing to store the file " << rel
                              << " outside the target directory " << targetDir;
    }
    result = targetDir + name;
    if (!quiet) LogStream(0) << Messages::getMessage("download_file") + rel + ": ";
    if (!md5.empty()) {
      LogStream(3) << "FileFetcher: calculate md5sum of " << result << std::endl;
      if (md5_file(result) == md5) {
        LogStream(0) << Messages::getMessage("download_completed") << std::endl;
        return result;
      }
    }
    std::unique_ptr<Downloader> downloader(Downloader::create(result, rel));
    for (const std::string& url : baseUrls) downloader->addUrl(url);
    if (!user.empty()) {
      LogStream(3) << "FileFetcher: set auth for downloader: user=" << user << std::endl;
      downloader->setAuth(user, password);
    }
    if (!quiet) downloader->useDefaultProgress();
    downloader->download();
  }
  if (!fileops::is_file(result)) {
    throw error(4, 2, 1, 1) << boost::format(Messages::getMessage("err_misfile")) % result;
  }
  if (!md5.empty()) {
    const std::string computed = md5_file(result);
    if (computed.empty() || computed != md5) {
      LogStream(2) << "MD5 missmatch: " + computed + "\n";
      throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_mk5check")) % result;
    }
  }
  return result;
}
