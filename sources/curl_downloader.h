#ifndef ZIRADIZI_SOURCES_CURL_DOWNLOADER_H
#define ZIRADIZI_SOURCES_CURL_DOWNLOADER_H

// The Downloader on libcurl's easy interface (HTTP, HTTPS, FTP): at most 4
// transfers (the first and 3 retries, Downloader::retryPause apart); HTTP
// 401 to 404 and 418 end the attempts; connect timeout 120 s; a transfer
// that receives less than 1 byte per second for Downloader::stallTime()
// (120 s) fails and is retried; at most one redirect, and from an https URL
// only to https; peer and host verification as libcurl's defaults have them
// (on). Only the download schemes (isDownloadScheme, source_url.h) are
// fetched: a URL of another scheme is refused (2, 1, 1, 2) with
// downloadSchemeRefusalText before anything is opened or sent, and a
// redirect to another scheme (or from https to cleartext) is refused by
// libcurl and not retried. The body is written straight to the local path; a
// failed or cancelled download leaves the partial file.

#include <cstdio>

#include <curl/curl.h>

#include "sources/downloader.h"

class CurlDownloader : public Downloader {
 public:
  enum State { kNoHandle = 0, kReady = 1, kDone = 2, kFailed = 3 };

  // Runs the Downloader constructor and obtains a libcurl handle; without one
  // throws (4, 1, 1, 2) "err_curl_init".
  CurlDownloader(const std::string& localPath, const std::string& relPath);
  ~CurlDownloader() override;

  void download() override;

  int state() const { return state_; }

 private:
  static int progressCallback(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                              curl_off_t uploadTotal, curl_off_t uploaded);
  // Sets the options of a transfer; the first code libcurl rejects, else 0.
  CURLcode setupOptions(FILE* file, const char* url);

  int state_;
  CURL* handle_;
};

#endif
