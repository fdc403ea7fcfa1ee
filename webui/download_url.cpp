/*
 * Fetches one HTTP or HTTPS resource into memory, with a cap on its size and a way to end it from
 * another thread. The constructor runs the three stages in order: the proxy is read from the
 * environment, the transfer drives libcurl and gathers the bytes, and a failed outcome becomes the
 * error thrown. A caller that uses a thread runs the stages itself and shares only the Stop with
 * it, whose mutex guards both the request flag and the multi handle pointer.
 */
#include "webui/download_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>

#include <boost/format.hpp>

#include "messages/messages.h"
#include "sources/downloader.h"

namespace {

// The easy handle of one transfer inside a multi handle of its own, which
// lets another thread wake the transfer up (Stop); both freed however the
// transfer ends.
struct Handles {
  Handles() : easy(curl_easy_init()), multi(curl_multi_init()) {}
  ~Handles() {
    // The easy handle has to leave the multi handle before either is freed, and only one that was
    // really added may be removed.
    if (added) curl_multi_remove_handle(multi, easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;

  CURL* easy;
  CURLM* multi;
  bool added = false;
};

std::string environmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

std::string withCase(std::string text, int (*convert)(int)) {
  // The conversion takes an unsigned char because the C case functions are undefined for negative
  // values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [convert](unsigned char c) { return static_cast<char>(convert(c)); });
  return text;
}

}  // namespace

void DownloadUrl::Stop::request() {
  // Holding the lock across the wake-up keeps the multi handle alive, since the transfer clears
  // multi_ under the same lock before freeing it. The flag stays set, so later transfers given
  // this Stop end too.
  std::lock_guard<std::mutex> lock(mutex_);
  requested_ = true;
  if (multi_ != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

DownloadUrl::Proxy DownloadUrl::environmentProxy(const std::string& url) {
  const std::size_t end = url.find("://");
  const std::string scheme = end == std::string::npos ? "http" : url.substr(0, end);
  const std::string variable = withCase(scheme, ::tolower) + "_proxy";
  Proxy chosen;
  chosen.proxy = environmentValue(variable);
  // An upper-case HTTP_PROXY could be set by whoever sends a CGI request a
  // "Proxy:" header, so libcurl never reads it.
  if (chosen.proxy.empty() && variable != "http_proxy") {
    chosen.proxy = environmentValue(withCase(variable, ::toupper));
  }
  if (chosen.proxy.empty()) chosen.proxy = environmentValue("all_proxy");
  if (chosen.proxy.empty()) chosen.proxy = environmentValue("ALL_PROXY");
  chosen.noProxy = environmentValue("no_proxy");
  if (chosen.noProxy.empty()) chosen.noProxy = environmentValue("NO_PROXY");
  return chosen;
}

DownloadUrl::DownloadUrl(const std::string& url, const Limits& limits) {
  if (url.empty()) throw INTERNAL_ERROR();
  Outcome outcome = transfer(url, limits, environmentProxy(url));
  if (const std::optional<error> failure = failureOf(outcome, url)) throw *failure;
  bytes_ = std::move(outcome.bytes);
}

DownloadUrl::Outcome DownloadUrl::transfer(const std::string& url, const Limits& limits,
                                           const Proxy& proxy, Stop* stop) {
  Downloader::globalInit();
  Outcome outcome;
  Handles curl;
  if (curl.easy == nullptr || curl.multi == nullptr) {
    outcome.result = CURLE_FAILED_INIT;
    return outcome;
  }
  char message[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.easy, CURLOPT_WRITEFUNCTION, &DownloadUrl::writeData);
  curl_easy_setopt(curl.easy, CURLOPT_WRITEDATA, &outcome.bytes);
  curl_easy_setopt(curl.easy, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl.easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.easy, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  curl_easy_setopt(curl.easy, CURLOPT_TIMEOUT, limits.totalSeconds);
  curl_easy_setopt(curl.easy, CURLOPT_NOSIGNAL, 1L);
  // Both set, even when empty: libcurl then reads no environment variable.
  curl_easy_setopt(curl.easy, CURLOPT_PROXY, proxy.proxy.c_str());
  curl_easy_setopt(curl.easy, CURLOPT_NOPROXY, proxy.noProxy.c_str());
  // A stopped transfer leaves a name look-up still running behind instead
  // of waiting for it.
  curl_easy_setopt(curl.easy, CURLOPT_QUICK_EXIT, 1L);

  // This result stands if the multi interface itself fails before the transfer reports its own.
  CURLcode result = CURLE_FAILED_INIT;
  bool stopped = false;
  if (curl_multi_add_handle(curl.multi, curl.easy) == CURLM_OK) {
    curl.added = true;
    if (stop != nullptr) {
      // Reading the flag and publishing the handle under one lock leaves no gap: an earlier
      // request is seen here, a later one finds the handle and wakes the poll below.
      std::lock_guard<std::mutex> lock(stop->mutex_);
      stopped = stop->requested_;
      stop->multi_ = curl.multi;
    }
    int running = 1;
    while (!stopped) {
      if (curl_multi_perform(curl.multi, &running) != CURLM_OK) break;
      if (running == 0) {
        int left = 0;
        while (CURLMsg* done = curl_multi_info_read(curl.multi, &left)) {
          if (done->msg == CURLMSG_DONE) result = done->data.result;
        }
        break;
      }
      // Waits for the transfer's sockets, its next time-out or a wake-up.
      if (curl_multi_poll(curl.multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
      // A wake-up sent before the poll began still makes it return, so a request is not held up
      // for the full second.
      if (stop != nullptr) {
        std::lock_guard<std::mutex> lock(stop->mutex_);
        stopped = stop->requested_;
      }
    }
    if (stop != nullptr) {
      std::lock_guard<std::mutex> lock(stop->mutex_);
      stop->multi_ = nullptr;
    }
  }
  if (stopped) result = CURLE_ABORTED_BY_CALLBACK;
  outcome.result = result;
  if (result != CURLE_OK) {
    outcome.bytes.clear();
    outcome.reason = message;
  }
  return outcome;
}

std::optional<error> DownloadUrl::failureOf(const Outcome& outcome, const std::string& url) {
  const auto result = static_cast<CURLcode>(outcome.result);
  if (result == CURLE_OK) return std::nullopt;
  error failure(4, 1, 1, 2);
  if (result == CURLE_WRITE_ERROR) {
    failure << Messages::getMessage("err_no_space2");
  } else {
    // The error buffer can be empty, as when a stop came before the first perform; libcurl's
    // general text for the code then fills in.
    const std::string reason =
        !outcome.reason.empty() ? outcome.reason : curl_easy_strerror(result);
    failure << (boost::format(Messages::getMessage("err_pkg_dwnld")) % url % reason).str();
  }
  return failure;
}

std::size_t DownloadUrl::writeData(char* received, std::size_t size, std::size_t count,
                                   void* data) {
  auto& bytes = *static_cast<std::vector<unsigned char>*>(data);
  const std::size_t length = size * count;
  // The subtraction cannot wrap, as the vector never grows past kMaxBytes. With 1048000 bytes
  // held, 576 more fit and a chunk of 577 is refused; libcurl reports that as CURLE_WRITE_ERROR,
  // which failureOf turns into "err_no_space2".
  if (length > kMaxBytes - bytes.size()) return 0;
  try {
    bytes.insert(bytes.end(), received, received + length);
  } catch (const std::bad_alloc&) {
    return 0;  // no exception may cross libcurl
  }
  return length;
}
