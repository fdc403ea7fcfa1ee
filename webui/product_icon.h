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
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/tinybind.h"
#include "webui/download_url.h"

class BackendProtocol;
class BuildManager;

// The icons downloaded in this run of the web interface, by URL, the
// downloads under way and the failures. At most kMaxIcons icons and
// kMaxBytes bytes are kept; a new one makes room by dropping those used
// longest ago. A failure is kept apart from them, with its pause, until
// forgetFailures: the URLs are those of the catalogue, which a visitor
// cannot choose, so the failures of one catalogue are at most its icon
// URLs, however many of them fail. A download under way is never dropped:
// its thread is stopped and joined before its record goes, whatever ends
// it. Only the command loop's thread calls the cache; each download's
// thread touches only the record of its own download.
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
  // URLs are forgotten (a failure kept for one stays). The loop calls it
  // before it ends or restarts the program.
  void stopDownloads();

  // Forgets the failures and their pauses: the catalogue whose URLs they
  // are has gone.
  void forgetFailures();

 private:
  struct Download;
  // A download under way and its thread, started with it. However the
  // record goes, it first stops the download and joins the thread: no
  // thread is ever left running behind it.
  class Running {
   public:
    explicit Running(const std::shared_ptr<Download>& download);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // Asks the download to end at once.
    void stop();
    // Whether the download has ended, waiting up to `wait` for it.
    bool ended(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // The outcome of the ended download.
    DownloadUrl::Outcome takeOutcome();

   private:
    std::shared_ptr<Download> download_;
    std::thread worker_;
  };
  struct Icon {
    std::vector<unsigned char> bytes;
    std::list<std::string>::iterator use;  // its place in uses_
  };
  struct Failure {
    error failure;
    int failures = 0;  // in a row
    Clock::time_point retryAt;
  };

  // Takes the outcome of every download that has ended.
  void collectEnded(Clock::time_point now);
  // Takes the ended download of `url`: its icon, or its failure with the
  // next pause.
  void collect(const std::string& url, Clock::time_point now);
  // Drops the icons used longest ago until one more of `bytes` fits.
  void makeRoom(std::size_t bytes);

  Settings settings_;
  std::unordered_map<std::string, Icon> icons_;
  // The icons' URLs, the one used last first.
  std::list<std::string> uses_;
  std::size_t bytes_ = 0;
  std::unordered_map<std::string, Failure> failures_;
  std::unordered_map<std::string, Running> running_;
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
