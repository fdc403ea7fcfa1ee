#ifndef ZIRADIZI_SOURCES_FILE_FETCHER_H
#define ZIRADIZI_SOURCES_FILE_FETCHER_H

// `FileFetcher`: how the rest of the installer obtains a file of the update
// source. It maps a path relative to the source to a local file and returns
// that file's path. A local source is used in place; a remote one is
// downloaded under the target directory (Downloader), unless a copy with the
// expected MD5 is already there. Every fetched file is checked for existence
// and, when an MD5 is given, for its checksum. The file is opened again by
// name when it is used, so a target directory that anyone but root and the
// effective user could change is refused before anything is fetched.
//
// Copied by value (each product package source holds its own copy); no lock,
// used on one thread at a time (the record of safe target directories that
// the copies share has a lock of its own).
//
// Two behaviours serve the mirror, whose target directory is read back later
// as an update source; both are off unless a caller sets them:
//   replaceAtomically  a download goes into a hidden temporary file beside the
//                      final one ("." + base name + ".part-XXXXXX"), is
//                      checked there and only then renamed over the final
//                      name, with mode 0666 less the umask; any failure or
//                      cancellation removes the temporary file, so the final
//                      name keeps its earlier content or stays absent;
//   keepSourceNames    the local name is the relative path exactly, without
//                      the replacement of ":*?<>|".

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sources/source_url.h"

class FileFetcher {
 public:
  // The fetcher of `mainSource`, storing remote files under `targetDir` ('/'
  // appended when missing). Base URLs: the directory of the source. Logs the
  // new object at level 2.
  FileFetcher(const SourceUrl& mainSource, const std::string& targetDir);

  // Appends `dir` and a '/' (unless the offset then ends with one) to the
  // sub-directory offset put in front of every relative path. An empty `dir`
  // changes nothing.
  void appendSubdirsOffset(const std::string& dir);

  // The local path of offset + `relPath`, after it has been checked. `md5` is
  // the expected MD5 as 32 lower-case hexadecimal digits, or empty for no
  // check. For a remote source the local name has every character of
  // ":*?<>|" replaced by '_' (the URL keeps them); a name that would leave
  // the target directory is refused before any download. Throws:
  //   the download's own error, unchanged;
  //   (4, 2, 1, 1) "err_misfile" when the result is not a regular file;
  //   (4, 1, 1, 2) "err_mk5check" when the MD5 differs (the file stays,
  //                unless replaceAtomically removes the download);
  //   (1, 1, 1, 2) "Refusing to store the file ..." for an escaping name;
  //   (4, 1, 1, 2) "err_download_dir_unsafe" for a remote source whose
  //                target directory someone else could change (see
  //                requireOwnTarget), before anything is fetched.
  std::string getFile(const std::string& relPath, const std::string& md5) const;
  // getFile for a package file, whose expected digest is given as the
  // package's record keeps it: 32 hex digits are its MD5, 64 its SHA-256
  // (which a header list or a build description may give in place of the
  // MD5), checked whole; empty for no check. A SHA-256 that differs throws
  // (4, 1, 1, 2) "err_sha256check"; everything else is as in getFile.
  std::string getPackageFile(const std::string& relPath, const std::string& digest) const;

  // For a remote source, before a file is looked for or stored under the
  // target directory (getFile does it first; a caller that must report the
  // refusal alone asks before): the directory, with its missing levels
  // made, can be changed by nobody but root and the effective user
  // (fileops::check_directory_owners), so that a file stays as it was
  // checked until it is used. Throws (4, 1, 1, 2) "err_download_dir_unsafe"
  // naming the directory, the level, its owner and what is wrong with it
  // (another owner, group- or others-writable), or the creation's error.
  // A directory found safe is not looked at again by this fetcher or its
  // copies: nobody else can change it any more. Nothing for a local source.
  void requireOwnTarget() const;

  // Base URLs, each ending with '/'; only the first is ever contacted.
  std::vector<std::string> baseUrls;
  // The update source handed to the constructor.
  SourceUrl mainSource;
  // Local directory of downloaded files, always ending with '/'.
  std::string targetDir;
  // Put in front of every relative path; empty or ending with '/'.
  std::string subdirsOffset;
  // Set: a fetch writes no "File downloading" line and no progress.
  bool quiet;
  // Set: downloads replace the final file in one rename (see above).
  bool replaceAtomically;
  // Set: local names keep every character of the relative path.
  bool keepSourceNames;
  // Credentials of the downloads, used when the user is not empty.
  std::string user;
  std::string password;

 private:
  // The digest a file is checked by.
  enum class Digest { md5, sha256 };

  // getFile with the expected digest `expected` of the kind `digest`.
  std::string fetch(const std::string& relPath, const std::string& expected, Digest digest) const;
  // Downloads offset-relative `rel` into `localPath`.
  void download(const std::string& localPath, const std::string& rel) const;
  // The checks of a fetched file at `path`: a regular file, with the
  // digest when one is expected; the errors name `shownPath`.
  void checkFetched(const std::string& path, const std::string& shownPath, const std::string& expected,
                    Digest digest) const;

  // The target directories that requireOwnTarget found safe, as given;
  // shared by the copies of a fetcher, which may change their target.
  struct SafeTargets {
    std::mutex lock;
    std::set<std::string> directories;
  };
  std::shared_ptr<SafeTargets> safeTargets_;
};

// Seams for the tests; the program never sets them.
namespace file_fetcher_testing {

// Called by requireOwnTarget with the first missing level of the target
// directory, after the walk that found it missing and before the missing
// levels are made (nothing when empty).
void setBeforeMakingMissingLevels(std::function<void(const std::string& level)> hook);

}  // namespace file_fetcher_testing

#endif
