#ifndef ZIRADIZI_SOURCES_DOWNLOADER_H
#define ZIRADIZI_SOURCES_DOWNLOADER_H

// The download service. A Downloader fetches one file, named by a path
// relative to a base URL, into one local path, and throws when that fails.
// Downloader::create makes the libcurl implementation (CurlDownloader,
// curl_downloader.h). The service also holds the process-wide proxy
// settings, which start-up fills from the options before anything is
// downloaded, and the error of a finally failed download (http_error).
//
// Calling order: create, any number of addUrl, optionally setAuth and
// useDefaultProgress, download once, delete.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

class Downloader {
 public:
  // A progress observer: (total bytes, bytes received so far); the total is 0
  // while unknown.
  typedef void (*ProgressCallback)(unsigned total, unsigned received);

  // The proxy of every transfer. Empty host: no proxy.
  struct Proxy {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
  };

  // Read by every transfer; set only through the two setters below, on the
  // main thread before any download starts.
  static Proxy proxy;

  // Host and port of the proxy for every later transfer.
  static void setProxy(const std::string& host, int port);
  // User and password of the proxy for every later transfer.
  static void setProxyAuth(const std::string& user, const std::string& password);

  // A new CurlDownloader for (local path, relative path); the caller deletes
  // it. Creates the directory of the local path (see the constructor).
  static Downloader* create(const std::string& localPath, const std::string& relPath);

  // Stores both paths and creates the directory of the local path (the part
  // before its last '/'; nothing without a '/'). A failed creation is
  // rethrown with a new newest message "err_download_mkdir" (codes still 0
  // become 4, 1, 1, 2).
  Downloader(const std::string& localPath, const std::string& relPath);
  virtual ~Downloader();
  // The constructor's creation of the directory of `localPath`, with its
  // errors, for callers that need the directory before a downloader exists.
  static void createDirectoryOf(const std::string& localPath);
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Appends a base URL, with a '/' added unless it ends with one. Only the
  // first base URL is ever contacted.
  void addUrl(const std::string& url);
  // Credentials for the server; an empty user means none.
  void setAuth(const std::string& user, const std::string& password);
  // Console progress through printProgress, starting from 0%.
  void useDefaultProgress();

  // Performs the download once; later calls do nothing. Throws on failure.
  virtual void download() = 0;

  // The default progress printer: on one console line (level 0), the
  // percentage each time its tens digit grows ("10%..23%..") and finally
  // "100% was finished." with an end of line. Nothing while the total is 0.
  static void printProgress(unsigned total, unsigned received);
  // The percentage printed last by printProgress.
  static int lastPercent;

  // The pause between two transfers of one download: 15 seconds. Only tests
  // shorten it.
  static void setRetryPause(std::chrono::milliseconds pause);
  static std::chrono::milliseconds retryPause();

  // A transfer that receives less than 1 byte per second for the stall time
  // fails, and is retried like any other failed transfer, so that a server
  // that stops sending cannot hold a run forever. kStallTime unless a test
  // shortens it (libcurl counts whole seconds).
  static constexpr std::chrono::seconds kStallTime{120};
  static void setStallTime(std::chrono::seconds time);
  static std::chrono::seconds stallTime();

  // Initialises libcurl for the whole process. Call once at program start
  // before any thread exists; later calls do nothing. The first downloader
  // also calls it.
  static void globalInit();

  const std::string& localPath() const { return localPath_; }
  const std::string& relPath() const { return relPath_; }
  const std::vector<std::string>& baseUrls() const { return baseUrls_; }

 protected:
  std::string localPath_;
  std::string relPath_;
  std::vector<std::string> baseUrls_;
  ProgressCallback progress_;
  std::string user_;
  std::string password_;
};

// A download that failed for good: an `error` (by default class repository,
// retry 2, stable, support maybe) that also carries the full URL and the
// HTTP response code of the last transfer (0 when none was obtained, always
// for FTP).
class http_error : public error {
 public:
  http_error(const std::string& failed_url, int response_code, int e_class = 1, int retry = 2,
             int state = 1, int support = 2);
  ~http_error() override;
  http_error(const http_error&) = default;
  http_error& operator=(const http_error&) = default;

  // Appending text keeps the type, so that `throw http_error(...) << text`
  // throws an http_error and not only its `error` part.
  template <typename T>
  http_error& operator<<(T&& value) {
    static_cast<error&>(*this) << std::forward<T>(value);
    return *this;
  }

  std::string url;
  int code;
};

// Whether the failure is a 404 of the maker's own update server (its URL
// begins with kDefaultUpdateSource): a file missing there is the maker's
// fault, so the failure needs support.
bool isDefaultServer404(const http_error& failure);

#endif
