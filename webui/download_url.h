#ifndef ZIRADIZI_WEBUI_DOWNLOAD_URL_H
#define ZIRADIZI_WEBUI_DOWNLOAD_URL_H

// DownloadUrl: the small in-memory download of a product icon, which the
// back end hands to the browser base64-encoded.
//
// The URL comes from the update source, so the download is held to what an
// icon needs: HTTP and HTTPS only (a "file://" URL would hand root's files to
// the browser), no redirect followed, an error status of the server is a
// failure (not an icon), at most 1 MiB, 10 s to connect and 30 s in all. It
// uses no proxy option and obeys no cancellation of the run; the proxy of
// the environment (http_proxy and the like) applies as libcurl chooses it.
//
// The transfer (transfer()) may run in a thread of its own: it reads neither
// the environment nor the message catalogue, which the command loop's
// thread changes. The proxy is read from the environment beforehand
// (environmentProxy) and the outcome turned into the error afterwards
// (failureOf), both on the caller's thread; another thread may end the
// transfer at once through its Stop.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

// The time limits of one download, in seconds.
struct DownloadUrlLimits {
  long connectSeconds = 10;
  long totalSeconds = 30;
};

class DownloadUrl {
 public:
  using Limits = DownloadUrlLimits;

  // The most bytes kept: a chunk that would go past it fails the download.
  static constexpr std::size_t kMaxBytes = 1048576;

  // The proxy libcurl would take from the environment for a URL: the
  // lower-case "<scheme>_proxy" (for https also "HTTPS_PROXY"; never
  // "HTTP_PROXY", which the installer sets for its own downloads), else
  // "all_proxy" or "ALL_PROXY"; the hosts it spares from "no_proxy" or
  // "NO_PROXY". Empty values count as unset; empty results mean none.
  struct Proxy {
    std::string proxy;
    std::string noProxy;
  };
  static Proxy environmentProxy(const std::string& url);

  // What one transfer gave: libcurl's result (0 for success), its text of
  // the failure, and the bytes received (none after a failure).
  struct Outcome {
    int result = 0;
    std::string reason;
    std::vector<unsigned char> bytes;
  };

  // Ends a transfer from another thread: request() makes the transfer that
  // runs with it, or the next one, end at once with a failure.
  class Stop {
   public:
    void request();

   private:
    friend class DownloadUrl;
    std::mutex mutex_;
    bool requested_ = false;
    void* multi_ = nullptr;  // the running transfer's libcurl multi handle
  };

  // Downloads the whole resource: environmentProxy, transfer and
  // failureOf. An empty URL is the internal error of DownloadUrl; an
  // oversized resource the system error (4, 1, 1, 2) "err_no_space2"; any
  // other failure of libcurl (also an error status) the same codes with
  // "err_pkg_dwnld" naming the URL and libcurl's text.
  explicit DownloadUrl(const std::string& url, const Limits& limits = Limits());

  // The bytes received (none for an empty body).
  const std::vector<unsigned char>& bytes() const { return bytes_; }

  // One transfer of a non-empty URL through `proxy`; never throws. `stop`,
  // when given, must outlive the call.
  static Outcome transfer(const std::string& url, const Limits& limits, const Proxy& proxy,
                          Stop* stop = nullptr);
  // The error of an outcome that failed (the texts of the constructor's
  // errors), none for a success.
  static std::optional<error> failureOf(const Outcome& outcome, const std::string& url);

  // libcurl's write callback: appends the chunk to the vector at `data`, or
  // takes nothing (ending the transfer) when the chunk would take it past
  // kMaxBytes.
  static std::size_t writeData(char* received, std::size_t size, std::size_t count, void* data);

 private:
  std::vector<unsigned char> bytes_;
};

#endif
