#include "webui/product_icon.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <utility>

#include <boost/shared_ptr.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "sources/downloader.h"
#include "webui/backend_protocol.h"

// One download, shared by the command loop and the download's thread: the
// thread reads what was set before it started and writes only the outcome
// and `ended`, under the mutex.
struct ProductIconCache::Download {
  std::string url;
  DownloadUrl::Limits limits;
  DownloadUrl::Proxy proxy;
  DownloadUrl::Stop stop;

  std::mutex mutex;
  std::condition_variable arrived;
  bool ended = false;
  DownloadUrl::Outcome outcome;

  // The thread's work.
  static void run(const std::shared_ptr<Download>& download) {
    DownloadUrl::Outcome outcome;
    try {
      outcome = DownloadUrl::transfer(download->url, download->limits, download->proxy,
                                      &download->stop);
    } catch (...) {
      // Only memory can run out here; no exception may leave the thread.
      outcome = DownloadUrl::Outcome();
      outcome.result = CURLE_OUT_OF_MEMORY;
    }
    std::lock_guard<std::mutex> lock(download->mutex);
    download->outcome = std::move(outcome);
    download->ended = true;
    download->arrived.notify_all();
  }
};

namespace {

error notDownloadedYet() {
  return error(4, 2, 1, 1) << "The product icon has not been downloaded yet.";
}

}  // namespace

ProductIconCache::~ProductIconCache() { stopDownloads(); }

const std::vector<unsigned char>& ProductIconCache::fetch(const std::string& url,
                                                          const DownloadUrl::Limits& limits,
                                                          Clock::time_point now) {
  if (url.empty()) throw INTERNAL_ERROR();
  collectEnded(now);
  auto found = entries_.find(url);
  if (found != entries_.end()) {
    Entry& entry = found->second;
    uses_.splice(uses_.begin(), uses_, entry.use);
    if (entry.download) throw notDownloadedYet();
    if (!entry.failure) return entry.bytes;
    if (now < entry.retryAt) throw *entry.failure;
  }
  if (running_ >= settings_.maxDownloads) {
    if (found != entries_.end()) throw *found->second.failure;
    throw notDownloadedYet();
  }

  const bool fresh = found == entries_.end();
  if (fresh) {
    makeRoom(0, true);
    uses_.push_front(url);
    found = entries_.emplace(url, Entry()).first;
    found->second.use = uses_.begin();
  }
  Entry& entry = found->second;
  auto download = std::make_shared<Download>();
  download->url = url;
  download->limits = limits;
  // Read here: the command loop's thread changes the environment.
  download->proxy = DownloadUrl::environmentProxy(url);
  Downloader::globalInit();
  try {
    entry.worker = std::thread(&Download::run, download);
  } catch (...) {
    if (fresh) drop(url);
    throw;
  }
  entry.download = download;
  ++running_;

  bool ended = false;
  {
    std::unique_lock<std::mutex> lock(download->mutex);
    ended = download->arrived.wait_for(lock, settings_.arrivalWait,
                                       [&download] { return download->ended; });
  }
  if (!ended) throw notDownloadedYet();
  collect(url, entry, now);
  if (entry.failure) throw *entry.failure;
  return entry.bytes;
}

std::chrono::seconds ProductIconCache::retryPause(int failures) const {
  std::chrono::seconds pause = settings_.firstRetry;
  for (int n = 1; n < failures && pause < settings_.retryCeiling; ++n) pause *= 2;
  return std::min(pause, settings_.retryCeiling);
}

void ProductIconCache::stopDownloads() {
  std::vector<std::string> stopped;
  for (auto& [url, entry] : entries_) {
    if (!entry.download) continue;
    entry.download->stop.request();
    stopped.push_back(url);
  }
  for (const std::string& url : stopped) {
    Entry& entry = entries_.at(url);
    entry.worker.join();
    entry.download.reset();
    drop(url);
  }
  running_ = 0;
}

void ProductIconCache::collectEnded(Clock::time_point now) {
  if (running_ == 0) return;
  std::vector<std::string> ended;
  for (auto& [url, entry] : entries_) {
    if (!entry.download) continue;
    std::lock_guard<std::mutex> lock(entry.download->mutex);
    if (entry.download->ended) ended.push_back(url);
  }
  // Entries whose download has not been collected are never dropped.
  for (const std::string& url : ended) collect(url, entries_.at(url), now);
}

void ProductIconCache::collect(const std::string& url, Entry& entry, Clock::time_point now) {
  DownloadUrl::Outcome outcome;
  {
    std::lock_guard<std::mutex> lock(entry.download->mutex);
    outcome = std::move(entry.download->outcome);
  }
  entry.worker.join();
  --running_;
  std::optional<error> failure = DownloadUrl::failureOf(outcome, url);
  if (failure) {
    entry.download.reset();
    entry.failure = std::move(failure);
    ++entry.failures;
    entry.retryAt = now + retryPause(entry.failures);
    return;
  }
  // Room is made while the download still marks the entry as its own.
  makeRoom(outcome.bytes.size(), false);
  entry.download.reset();
  entry.failure.reset();
  entry.failures = 0;
  entry.bytes = std::move(outcome.bytes);
  bytes_ += entry.bytes.size();
}

void ProductIconCache::makeRoom(std::size_t bytes, bool newEntry) {
  auto place = uses_.end();
  while (place != uses_.begin() &&
         (entries_.size() + (newEntry ? 1 : 0) > kMaxIcons || bytes_ + bytes > kMaxBytes)) {
    --place;
    if (entries_.at(*place).download) continue;
    const std::string url = *place;
    place = std::next(place);
    drop(url);
  }
}

void ProductIconCache::drop(const std::string& url) {
  const auto found = entries_.find(url);
  bytes_ -= found->second.bytes.size();
  uses_.erase(found->second.use);
  entries_.erase(found);
}

void sendProductIcon(BackendProtocol& answer, const BuildManager* catalogue,
                     const tinybind::ConstElement& request, ProductIconCache& icons,
                     const DownloadUrl::Limits& limits) {
  if (catalogue == nullptr) throw INTERNAL_ERROR();
  const BackendProtocol::IconRequest icon = BackendProtocol::parseIconRequest(request);
  const boost::shared_ptr<Product> product = catalogue->getProduct(icon.productId);
  const std::string url = !product       ? std::string()
                          : icon.enabled ? product->active_icon
                                         : product->disabled_icon;
  if (url.empty()) throw error(1, 1, 1, 1) << "A URL for a product icon is not defined.";
  answer.sendData(icons.fetch(url, limits));
}
