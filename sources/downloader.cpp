/*
 * Keeps what a download needs around the transfer itself: target directory, base URLs,
 * credentials, progress output and process-wide settings. The factory hands out a CurlDownloader,
 * whose base constructor makes the local directory before a libcurl handle is obtained. Proxy,
 * last printed percentage and the two timing values are shared by all downloaders, while URLs and
 * server login belong to one object. CurlDownloader reads proxy and login as it sets up its
 * transfer, so both must be set before download().
 */
#include "sources/downloader.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include <boost/format.hpp>
#include <curl/curl.h>

#include "core/fileops.h"
#include "log/log.h"
#include "messages/messages.h"
#include "sources/curl_downloader.h"
#include "sources/source_url.h"

Downloader::Proxy Downloader::proxy;
int Downloader::lastPercent = 0;

namespace {

std::atomic<long long> g_retry_pause_ms{15000};
std::atomic<long long> g_stall_seconds{Downloader::kStallTime.count()};

}  // namespace

void Downloader::setProxy(const std::string& host, int port) {
  proxy.host = host;
  proxy.port = port;
}

void Downloader::setProxyAuth(const std::string& user, const std::string& password) {
  proxy.user = user;
  proxy.password = password;
}

Downloader* Downloader::create(const std::string& localPath, const std::string& relPath) {
  return new CurlDownloader(localPath, relPath);
}

Downloader::Downloader(const std::string& localPath, const std::string& relPath)
    : localPath_(localPath), relPath_(relPath), progress_(nullptr) {
  createDirectoryOf(localPath_);
}

void Downloader::createDirectoryOf(const std::string& localPath) {
  const std::string::size_type slash = localPath.rfind('/');
  if (slash == std::string::npos) return;
  const std::string directory = localPath.substr(0, slash);
  try {
    fileops::create_directory(directory);
  } catch (error& e) {
    e.pushMessage(4, 1, 1, 2);
    e << boost::format(Messages::getMessage("err_download_mkdir")) % directory;
    throw;
  }
}

Downloader::~Downloader() = default;

void Downloader::addUrl(const std::string& url) {
  std::string base = url;
  // download() joins base and relative path as they are: "pub" and "a.rpm" would otherwise give
  // "puba.rpm".
  fileops::ensure_trailing(base, '/');
  baseUrls_.push_back(base);
}

void Downloader::setAuth(const std::string& user, const std::string& password) {
  user_ = user;
  password_ = password;
}

void Downloader::useDefaultProgress() {
  progress_ = &Downloader::printProgress;
  // The value is shared, so a 100 left by the previous file would silence this one.
  lastPercent = 0;
}

void Downloader::printProgress(unsigned total, unsigned received) {
  int percent = 0;
  if (total != 0 && received != 0) {
    percent = static_cast<int>(static_cast<double>(received) * 100.0 / static_cast<double>(total));
  }
  // Compares tens only: after 23, 29 is dropped (2 >= 2) and 31 is printed. Below 10% nothing
  // appears, and a retry stays silent until it passes the tens already shown.
  if (lastPercent / 10 >= percent / 10) return;
  if (percent == 100) {
    LogStream(0) << "100% " << Messages::getMessage("download_done") << std::endl;
  } else {
    LogStream(0) << percent << "%..";
  }
  lastPercent = percent;
}

void Downloader::setRetryPause(std::chrono::milliseconds pause) {
  g_retry_pause_ms.store(pause.count());
}

std::chrono::milliseconds Downloader::retryPause() {
  return std::chrono::milliseconds(g_retry_pause_ms.load());
}

void Downloader::setStallTime(std::chrono::seconds time) { g_stall_seconds.store(time.count()); }

std::chrono::seconds Downloader::stallTime() { return std::chrono::seconds(g_stall_seconds.load()); }

void Downloader::globalInit() {
  static std::once_flag once;
  // Concurrent first callers wait here until the initialisation has returned.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

http_error::http_error(const std::string& failed_url, int response_code, int e_class, int retry,
                       int state, int support)
    : error(e_class, retry, state, support), url(failed_url), code(response_code) {}

http_error::~http_error() = default;

bool isDefaultServer404(const http_error& failure) {
  const std::string prefix = kDefaultUpdateSource;
  // A URL shorter than the prefix simply compares unequal; compare() throws only for a start
  // beyond the end, and 0 never is.
  return failure.code == 404 && failure.url.compare(0, prefix.size(), prefix) == 0;
}
