#ifndef ZIRADIZI_SOURCES_FILE_FETCHER_H
#define ZIRADIZI_SOURCES_FILE_FETCHER_H

// `FileFetcher`: maps relative paths of the update source to local files
// under the target directory and fetches them with an MD5 check.
//
// This build cannot fetch: creating a fetcher fails with "FileFetcher is not
// available in this build.".

#include <string>

class SourceUrl;

class FileFetcher {
 public:
  // The fetcher of catalogue files and packages of `source`, stored under
  // `targetDirectory`.
  FileFetcher(const SourceUrl& source, const std::string& targetDirectory);
  virtual ~FileFetcher();
};

#endif
