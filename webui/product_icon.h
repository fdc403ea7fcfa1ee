#ifndef ZIRADIZI_WEBUI_PRODUCT_ICON_H
#define ZIRADIZI_WEBUI_PRODUCT_ICON_H

// The command get_product_icon: the browser never fetches the catalogue's
// icon URLs itself; the back end downloads the picture and answers it in a
// `data` element. Icons are served at any time: no page, failure or job is
// checked.
//
// The web pages serve the icons to any visitor, logged in or not, so a
// request costs the back end a download only now and then: each URL is
// downloaded once and kept (ProductIconCache), and a download that failed
// is not tried again for a minute; its failure is answered meanwhile.

#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/tinybind.h"
#include "webui/download_url.h"

class BackendProtocol;
class BuildManager;

// The icons downloaded in this run of the web interface, by URL, with the
// failures of the last minute. At most kMaxIcons icons and kMaxBytes bytes
// are kept; a new one makes room by dropping those used longest ago.
class ProductIconCache {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t kMaxIcons = 64;
  static constexpr std::size_t kMaxBytes = 4 * DownloadUrl::kMaxBytes;
  // How long a failed download is answered with its failure before the URL
  // is tried again.
  static constexpr std::chrono::seconds kRetryAfter{60};

  // The bytes at `url`: those kept, else downloaded (DownloadUrl) and kept.
  // A download that fails throws its error, and so does every call for the
  // URL within kRetryAfter of it.
  const std::vector<unsigned char>& fetch(const std::string& url, const DownloadUrl::Limits& limits,
                                          Clock::time_point now = Clock::now());

 private:
  struct Entry {
    std::vector<unsigned char> bytes;
    std::optional<error> failure;
    Clock::time_point failedAt;
    std::list<std::string>::iterator use;  // its place in uses_
  };

  // Drops the entries used longest ago until `bytes` more fit.
  void makeRoom(std::size_t bytes);
  void drop(const std::string& url);

  std::unordered_map<std::string, Entry> entries_;
  // The URLs, the one used last first.
  std::list<std::string> uses_;
  std::size_t bytes_ = 0;
};

// Answers the request's `prod_id` and `enabled` with the product's enabled or
// disabled icon, from `icons`. No catalogue is an internal error; a product
// the catalogue lacks, or an empty URL, the repository error (1, 1, 1, 1) "A
// URL for a product icon is not defined."; download failures are
// DownloadUrl's.
void sendProductIcon(BackendProtocol& answer, const BuildManager* catalogue,
                     const tinybind::ConstElement& request, ProductIconCache& icons,
                     const DownloadUrl::Limits& limits = DownloadUrl::Limits());

#endif
