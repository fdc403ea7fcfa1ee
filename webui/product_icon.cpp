/*
 * Serves product icons from memory and downloads a missing one in a thread of its own. A request
 * is resolved to a URL and passed to fetch, which first collects the downloads that have ended,
 * then returns a kept icon, throws a failure whose pause lasts, or starts a download and waits
 * briefly for it. The thread hands over its outcome through the shared Download record, under that
 * record's mutex. The maps, the use list and the byte count have no lock, as only the calling
 * thread touches them.
 */
#include "webui/product_icon.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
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
    // The transfer fills a local outcome, so the mutex is held just for the move below and ended()
    // is not blocked while the download runs.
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

// The thread gets a shared_ptr of its own, so the record lives as long as either side holds it.
ProductIconCache::Running::Running(const std::shared_ptr<Download>& download)
    : download_(download), worker_(&Download::run, download) {}

ProductIconCache::Running::~Running() {
  // After takeOutcome the thread is already joined, and a second join would throw.
  if (!worker_.joinable()) return;
  stop();
  worker_.join();
}

void ProductIconCache::Running::stop() { download_->stop.request(); }

bool ProductIconCache::Running::ended(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(download_->mutex);
  // The predicate is tested before waiting, so an arrival signalled earlier is not missed, and a
  // wait of zero is a plain poll.
  return download_->arrived.wait_for(lock, wait, [this] { return download_->ended; });
}

DownloadUrl::Outcome ProductIconCache::Running::takeOutcome() {
  DownloadUrl::Outcome outcome;
  {
    std::lock_guard<std::mutex> lock(download_->mutex);
    outcome = std::move(download_->outcome);
  }
  // Joined once the mutex is released, because the thread needs the same mutex to finish. A second
  // call would join a thread already joined, so the outcome can be taken once.
  worker_.join();
  return outcome;
}

ProductIconCache::~ProductIconCache() { stopDownloads(); }

const std::vector<unsigned char>& ProductIconCache::fetch(const std::string& url,
                                                          const DownloadUrl::Limits& limits,
                                                          Clock::time_point now) {
  if (url.empty()) throw INTERNAL_ERROR();
  // Done first, so that a download that ended since the last request counts as an icon or a
  // failure and not as still running.
  collectEnded(now);
  if (running_.count(url) != 0) throw notDownloadedYet();
  const auto icon = icons_.find(url);
  if (icon != icons_.end()) {
    // splice moves the list node itself, so the iterator kept in `use` stays valid.
    uses_.splice(uses_.begin(), uses_, icon->second.use);
    return icon->second.bytes;
  }
  const auto failed = failures_.find(url);
  if (failed != failures_.end() && now < failed->second.retryAt) throw failed->second.failure;
  // With all places taken, a URL whose pause is over gets its old error again; it is retried by a
  // later request that finds a free place.
  if (running_.size() >= settings_.maxDownloads) {
    if (failed != failures_.end()) throw failed->second.failure;
    throw notDownloadedYet();
  }

  auto download = std::make_shared<Download>();
  download->url = url;
  download->limits = limits;
  // Read here: the command loop's thread changes the environment.
  download->proxy = DownloadUrl::environmentProxy(url);
  Downloader::globalInit();
  // Creating the entry starts the thread, so the record must be filled and curl initialised before
  // this line.
  Running& running = running_.try_emplace(url, download).first->second;
  if (!running.ended(settings_.arrivalWait)) throw notDownloadedYet();
  // collect erases the entry, so `running` must not be used after it.
  collect(url, now);
  const auto arrived = icons_.find(url);
  if (arrived == icons_.end()) throw failures_.at(url).failure;
  return arrived->second.bytes;
}

std::chrono::seconds ProductIconCache::retryPause(int failures) const {
  std::chrono::seconds pause = settings_.firstRetry;
  // With the default settings the failures 1, 2 and 5 give 60, 120 and 960 seconds. Stopping at
  // the ceiling also keeps a large count from overflowing the pause.
  for (int n = 1; n < failures && pause < settings_.retryCeiling; ++n) pause *= 2;
  return std::min(pause, settings_.retryCeiling);
}

void ProductIconCache::stopDownloads() {
  // All are asked first, so that they end together.
  for (auto& entry : running_) entry.second.stop();
  running_.clear();
}

void ProductIconCache::forgetFailures() { failures_.clear(); }

void ProductIconCache::collectEnded(Clock::time_point now) {
  // The URLs are gathered first because collect erases from running_, which would invalidate the
  // loop's iterator.
  std::vector<std::string> ended;
  for (auto& [url, running] : running_) {
    if (running.ended()) ended.push_back(url);
  }
  for (const std::string& url : ended) collect(url, now);
}

void ProductIconCache::collect(const std::string& url, Clock::time_point now) {
  const auto found = running_.find(url);
  DownloadUrl::Outcome outcome = found->second.takeOutcome();
  running_.erase(found);
  std::optional<error> failure = DownloadUrl::failureOf(outcome, url);
  if (failure) {
    Failure& record = failures_[url];
    record.failure = std::move(*failure);
    // A new record starts at zero, so it is counted before retryPause, which expects 1 for the
    // first failure. A success erases the record and the count starts again.
    ++record.failures;
    record.retryAt = now + retryPause(record.failures);
    return;
  }
  failures_.erase(url);
  // Room is made before the new icon enters uses_ and icons_, so it cannot be the one dropped, and
  // before its bytes are moved away, while their size can still be read.
  makeRoom(outcome.bytes.size());
  uses_.push_front(url);
  Icon& icon = icons_[url];
  icon.bytes = std::move(outcome.bytes);
  icon.use = uses_.begin();
  bytes_ += icon.bytes.size();
}

void ProductIconCache::makeRoom(std::size_t bytes) {
  while (!uses_.empty() && (icons_.size() >= kMaxIcons || bytes_ + bytes > kMaxBytes)) {
    const auto oldest = icons_.find(uses_.back());
    bytes_ -= oldest->second.bytes.size();
    icons_.erase(oldest);
    uses_.pop_back();
  }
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
