#ifndef ZIRADIZI_SOURCES_SOURCE_DIRECTORY_H
#define ZIRADIZI_SOURCES_SOURCE_DIRECTORY_H

// `SourceDirectory`: the packages of a local directory tree of .rpm files,
// an additional source of type "directory". The files are used where they
// lie: nothing is downloaded or copied (downloadPackage and isRemote keep
// the base behaviour), and each package's file name is the path of its file.
//
// The brief read lists every regular file whose name ends in ".rpm" at any
// depth below the directory ("find -H": a directory named through a
// symbolic link is listed like the directory itself; links below it are not
// followed, and links to files are not listed) and asks rpm for each file's
// name, epoch, version, release, architecture and build time as a package
// cache block. Every path goes into the command lines as one quoted shell
// word, and rpm reads each file as a package only ("--nomanifest": a text
// file ending in ".rpm" is refused instead of being taken as a list of
// other package files).
//
// rpm is asked about up to kQueryBatch files per command. A batch counts
// only when rpm succeeded and answered exactly one well-formed block per
// file; otherwise its files are asked about one command per file, so the
// packages, their order and the error for a file rpm cannot read are those
// of one query per file.
//
// The source keeps no list of its own packages: the full read finds them in
// the repository by their source.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "packages/source.h"

class Package;
class Repository;

class SourceDirectory : public Source {
 public:
  // Files per rpm command. One rpm start costs about 6.5 ms, which made a
  // directory of thousands of files take tens of seconds; with 200 files a
  // command the start is spread thin, while a batch that must be asked
  // again file by file (a broken file in it) stays cheap. A batch also ends
  // before its command line would pass kQueryBatchBytes, well below the
  // limit the kernel puts on one argument of /bin/sh.
  static constexpr std::size_t kQueryBatch = 200;
  static constexpr std::size_t kQueryBatchBytes = 64 * 1024;

  // The source over `directory`, the additional source's text as written
  // (used unchanged as a local path, relative to the working directory when
  // it is relative). Registers the source; nothing is read yet.
  // `batch` is the number of files per rpm command (kQueryBatch; 1 asks
  // about every file with a command of its own).
  SourceDirectory(Repository* repository, const std::string& directory,
                  std::size_t batch = kQueryBatch);

  // The progress step "read_dir_pkglist" ("Reading a list of packages from
  // the directory <D>", also logged at level 0), then one package per
  // listed file in find's order: type 'u', the printed path as file name,
  // the header fields rpm prints (an absent epoch empty, install time 0), no
  // dependency lists. Failures:
  //   - no such directory: (4, 1, 1, 2) "err_open_missingdir";
  //   - find fails: getCommandOutput's error;
  //   - a file rpm cannot read, or whose answer is no valid block: the
  //     inner error's text logged at level 1, then (4, 1, 1, 2)
  //     "err_pkgread" naming the file; the files after it are not read.
  // A cancel request passes as the user-cancelled error.
  void doGetBrief() override;
  // The progress step "read_dir_pkginfo" (logged at level 0), then
  // Package::readInfo of every package of this source in the repository's
  // order; its errors pass unchanged.
  void doGetFull() override;

  const std::string& getDirectory() const { return directory_; }

  // The rpm query, ending in one blank; the paths follow it.
  static const char* const kQuery;

  // Reads rpm's answer to one query about `count` files: exactly `count`
  // blocks of the query's form, one per file in order (lines "F:" with the
  // query's placeholder name, "N:", "E:", "V:" (not empty), "L:", "A:",
  // "f:", "B:", "X:" with nothing after it), each read as a package cache
  // block. Appends the packages (type 'n', no file name, no source) to
  // `packages` and returns true; for any other answer appends nothing and
  // returns false. Never throws for any answer; writes no log line for an
  // answer of that form.
  static bool readQueryAnswer(const std::string& answer, std::size_t count,
                              std::vector<std::unique_ptr<Package>>& packages);

 private:
  // One batch of paths[begin, end) through one rpm command; false when
  // the batch must be asked about file by file.
  bool queryBatch(const std::vector<std::string>& paths, std::size_t begin, std::size_t end);
  // One file through a command of its own, as the brief read's failure
  // rules say.
  void queryOne(const std::string& path);

  std::string directory_;
  std::size_t batch_;
};

#endif
