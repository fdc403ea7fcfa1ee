#ifndef ZIRADIZI_WEBUI_PRODUCT_ICON_H
#define ZIRADIZI_WEBUI_PRODUCT_ICON_H

// The command get_product_icon: the browser never fetches the catalogue's
// icon URLs itself; the back end downloads the picture and answers it in a
// `data` element. Icons are served at any time: no page, failure or job is
// checked.
//
// The web pages serve the icons to any visitor, logged in or not, and the
// command loop serves one request at a time, so an icon request never
// waits for its download longer than a moment (ProductIconCache): the
// download runs in a thread of its own, and until the icon has arrived the
// request is answered with an error, for which the web pages show the
// built-in picture. Each URL is downloaded once and kept; a URL whose
// download failed is tried again only after a pause that doubles with each
// failure.

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/tinybind.h"
#include "webui/download_url.h"

class BackendProtocol;
class BuildManager;

// The icons downloaded in this run of the web interface, by URL, with the
// downloads under way and the failures. At most kMaxIcons icons and
// kMaxBytes bytes are kept; a new one makes room by dropping those used
// longest ago (never one whose download runs). Only the command loop's
// thread calls it; each download's thread touches only the record of its
// own download.
class ProductIconCache {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t kMaxIcons = 64;
  static constexpr std::size_t kMaxBytes = 4 * DownloadUrl::kMaxBytes;

  struct Settings {
    // How long the request that starts a download waits for it: an icon
    // that comes at once is answered at once.
    std::chrono::milliseconds arrivalWait{250};
    // The pause after a URL's first failure, doubled after each further
    // one up to retryCeiling.
    std::chrono::seconds firstRetry{60};
    std::chrono::seconds retryCeiling{960};
    // Downloads under way at once, each of another URL.
    std::size_t maxDownloads = 4;
  };

  ProductIconCache() = default;
  explicit ProductIconCache(const Settings& settings) : settings_(settings) {}
  // Stops the downloads under way (stopDownloads).
  ~ProductIconCache();
  ProductIconCache(const ProductIconCache&) = delete;
  ProductIconCache& operator=(const ProductIconCache&) = delete;

  // The bytes at `url` (not empty): those kept, else those of a download
  // that ends within arrivalWait. Throws the error of the last failed
  // download while its pause lasts, and while no icon has arrived the
  // system error (4, 2, 1, 1) "The product icon has not been downloaded
  // yet." Starts the download when none runs for the URL, its pause is over
  // and fewer than maxDownloads run.
  const std::vector<unsigned char>& fetch(const std::string& url, const DownloadUrl::Limits& limits,
                                          Clock::time_point now = Clock::now());

  // The pause before a URL is tried again after its n-th failure in a row
  // (n from 1).
  std::chrono::seconds retryPause(int failures) const;

  // Ends the downloads under way at once and waits for their threads; their
  // URLs are forgotten. The loop calls it before it ends or restarts the
  // program.
  void stopDownloads();

 private:
  struct Download;
  struct Entry {
    std::vector<unsigned char> bytes;
    std::optional<error> failure;
    int failures = 0;                      // in a row
    Clock::time_point retryAt;             // while `failure` is set
    std::shared_ptr<Download> download;    // until its end is collected
    std::thread worker;                    // the download's thread
    std::list<std::string>::iterator use;  // its place in uses_
  };

  // Takes the outcome of every download that has ended.
  void collectEnded(Clock::time_point now);
  // Takes the ended download of the entry: its icon, or its failure with
  // the next pause.
  void collect(const std::string& url, Entry& entry, Clock::time_point now);
  // Drops the entries used longest ago, but those whose download has not
  // been collected, until `bytes` more (and a new entry, when `newEntry`)
  // fit.
  void makeRoom(std::size_t bytes, bool newEntry);
  void drop(const std::string& url);

  Settings settings_;
  std::unordered_map<std::string, Entry> entries_;
  // The URLs, the one used last first.
  std::list<std::string> uses_;
  std::size_t bytes_ = 0;
  std::size_t running_ = 0;
};

// Answers the request's `prod_id` and `enabled` with the product's enabled or
// disabled icon, from `icons`. No catalogue is an internal error; a product
// the catalogue lacks, or an empty URL, the repository error (1, 1, 1, 1) "A
// URL for a product icon is not defined."; an icon not there yet, and
// download failures, ProductIconCache::fetch's errors.
void sendProductIcon(BackendProtocol& answer, const BuildManager* catalogue,
                     const tinybind::ConstElement& request, ProductIconCache& icons,
                     const DownloadUrl::Limits& limits = DownloadUrl::Limits());

#endif
