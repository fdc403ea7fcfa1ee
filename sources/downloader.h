#ifndef ZIRADIZI_SOURCES_DOWNLOADER_H
#define ZIRADIZI_SOURCES_DOWNLOADER_H

// The download service: for now its process-wide proxy settings, which
// start-up fills from the options before anything is downloaded, and the
// error of a finally failed download. The transfers themselves
// (Downloader::create, CurlDownloader) join this header with the download
// code.

#include <string>
#include <utility>

#include "common/error.h"

class Downloader {
 public:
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

  virtual ~Downloader();
};

// A download that failed for good: an `error` (by default class repository,
// retry 2, stable, support maybe) that also carries the full URL and the
// HTTP response code of the last transfer (0 when none was obtained).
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

#endif
