#ifndef ZIRADIZI_CATALOGUE_INF3_GUARD_H
#define ZIRADIZI_CATALOGUE_INF3_GUARD_H

// `ProductInf3FileGuard`: fetches one build description of the update source,
// keeps its MD5 and, when it is destroyed while an exception propagates (a
// failing flow unwinding), fetches the file again and compares. A changed
// file tells the user that a new build was published and sets the
// process-wide `newBuildAvailable`, which the text wizard reads after a
// failed installation.
//
// The build loader creates one guard per fetched build description and
// appends it to its caller's vector, which keeps the guards for the rest of
// the flow. A guard destroyed on a normal path, or in a cancelled run, only
// releases its fields: no network access. The destructor never throws: a
// failing re-check is logged and the propagating error stays the one the
// caller sees. A caller whose error handler runs while its guards are still
// alive (the console wizard) asks for the re-check itself with `recheck`.

#include <string>

#include "sources/file_fetcher.h"

// Set by any guard that found its file changed on the update source; never
// reset.
extern bool newBuildAvailable;

class ProductInf3FileGuard {
 public:
  // Fetches `path` (relative to the update source) with its own copy of
  // `fetcher` and computes the MD5 of the local file. The fetch's errors
  // pass; a file whose MD5 cannot be computed throws "err_md5_pre" (4, 1, 1,
  // 2) naming the local path.
  ProductInf3FileGuard(const FileFetcher& fetcher, const std::string& path);
  ~ProductInf3FileGuard();

  // Unless the run was cancelled, fetches the file again (quietly), compares
  // its MD5 with the kept one and, when it changed, logs "new_build_avail"
  // at level 0 and sets `newBuildAvailable`. Returns whether it changed.
  // Runs once: a later call returns the first answer. Never throws: an MD5
  // that cannot be computed and a failed fetch are logged and count as
  // unchanged.
  bool recheck();
  ProductInf3FileGuard(const ProductInf3FileGuard&) = delete;
  ProductInf3FileGuard& operator=(const ProductInf3FileGuard&) = delete;

  FileFetcher fetcher;
  std::string path;
  std::string localPath;
  std::string md5;

 private:
  // The number of uncaught exceptions when the guard was made: the
  // destructor runs during unwinding when there are more.
  int uncaughtAtConstruction_;
  bool rechecked_ = false;
  bool changed_ = false;
};

#endif
