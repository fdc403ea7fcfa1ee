#include "sources/curl_downloader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <boost/format.hpp>

#include "core/fileops.h"
#include "core/progress.h"
#include "log/log.h"
#include "log/url_mask.h"
#include "messages/messages.h"
#include "sources/source_url.h"

namespace {

// libcurl's error text of the last transfer, shared by every downloader:
// downloads do not run in parallel.
char g_error_text[CURL_ERROR_SIZE];

// The schemes of isDownloadScheme, as libcurl's protocol options take them.
constexpr char kDownloadSchemes[] = "http,https,ftp";

constexpr int kRetries = 3;
constexpr long kConnectTimeout = 120;
// Bytes per second below which a transfer counts as stalled once it has
// lasted Downloader::stallTime().
constexpr long kLowSpeedLimit = 1;

bool is_final_http_code(long code) {
  return code == 401 || code == 402 || code == 403 || code == 404 || code == 418;
}

// The pause before a retry, cut short as soon as a cancel is requested: the
// user's Ctrl-C must not wait out the pause.
void pauseBeforeRetry(std::chrono::milliseconds pause) {
  const std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + pause;
  while (Progress::cancelState() == Progress::kCancelNone) {
    const std::chrono::steady_clock::duration left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
  }
}

}  // namespace

CurlDownloader::CurlDownloader(const std::string& localPath, const std::string& relPath)
    : Downloader(localPath, relPath), state_(kNoHandle), handle_(nullptr) {
  Downloader::globalInit();
  handle_ = curl_easy_init();
  if (handle_ == nullptr) {
    throw error(4, 1, 1, 2) << Messages::getMessage("err_curl_init");
  }
  state_ = kReady;
}

CurlDownloader::~CurlDownloader() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
}

int CurlDownloader::progressCallback(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                                     curl_off_t /*uploadTotal*/, curl_off_t /*uploaded*/) {
  const CurlDownloader* downloader = static_cast<const CurlDownloader*>(self);
  if (downloader->progress_ != nullptr) {
    downloader->progress_(static_cast<unsigned>(downloadTotal), static_cast<unsigned>(downloaded));
  }
  return Progress::takeCancelRequest() ? 1 : 0;
}

CURLcode CurlDownloader::setupOptions(FILE* file, const char* url) {
  CURLcode rc;
#define ZIRADIZI_SETOPT(option, value)                                   \
  do {                                                                   \
    if ((rc = curl_easy_setopt(handle_, option, value)) != CURLE_OK) return rc; \
  } while (0)
  ZIRADIZI_SETOPT(CURLOPT_URL, url);
  ZIRADIZI_SETOPT(CURLOPT_WRITEDATA, file);
  ZIRADIZI_SETOPT(CURLOPT_ERRORBUFFER, g_error_text);
  ZIRADIZI_SETOPT(CURLOPT_NOPROGRESS, 0L);
  ZIRADIZI_SETOPT(CURLOPT_XFERINFODATA, static_cast<void*>(this));
  ZIRADIZI_SETOPT(CURLOPT_XFERINFOFUNCTION, &CurlDownloader::progressCallback);
  // Only the download schemes, for the first request and for a redirect
  // (download() refuses any other scheme before this); a redirect must
  // never turn an https source into cleartext.
  ZIRADIZI_SETOPT(CURLOPT_PROTOCOLS_STR, kDownloadSchemes);
  ZIRADIZI_SETOPT(CURLOPT_FOLLOWLOCATION, 1L);
  ZIRADIZI_SETOPT(CURLOPT_MAXREDIRS, 1L);
  ZIRADIZI_SETOPT(CURLOPT_REDIR_PROTOCOLS_STR, locationScheme(url) == "https" ? "https" : kDownloadSchemes);
  ZIRADIZI_SETOPT(CURLOPT_FAILONERROR, 1L);
  ZIRADIZI_SETOPT(CURLOPT_CONNECTTIMEOUT, kConnectTimeout);
  // A server that stops sending fails the transfer instead of holding the
  // run: it is then retried as any failed transfer is.
  ZIRADIZI_SETOPT(CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
  ZIRADIZI_SETOPT(CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallTime().count()));
  if (!user_.empty()) {
    const std::string credentials = user_ + ":" + password_;
    ZIRADIZI_SETOPT(CURLOPT_USERPWD, credentials.c_str());
    ZIRADIZI_SETOPT(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  }
  if (!proxy.host.empty()) {
    ZIRADIZI_SETOPT(CURLOPT_PROXY, proxy.host.c_str());
    ZIRADIZI_SETOPT(CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    if (!proxy.user.empty()) {
      const std::string credentials = proxy.user + ":" + proxy.password;
      ZIRADIZI_SETOPT(CURLOPT_PROXYUSERPWD, credentials.c_str());
    }
  }
#undef ZIRADIZI_SETOPT
  return CURLE_OK;
}

void CurlDownloader::download() {
  if (state_ != kReady) return;
  if (baseUrls_.empty()) {
    throw error(3, 1, 1, 3) << Messages::getMessage("err_srcs_empty");
  }
  const std::string url = baseUrls_.front() + relPath_;
  const std::string shown = maskUrlPasswords(url);
  // Refused before anything is opened or sent: libcurl would refuse it too,
  // but in its own words and after the retries.
  const std::string refusal = downloadSchemeRefusalText(url);
  if (!refusal.empty()) {
    state_ = kFailed;
    throw error(2, 1, 1, 2) << refusal;
  }
  const std::string scheme = locationScheme(url);
  LogStream(3) << "CurlDownloader: save url '" << shown << "' to file '" << localPath_ << "'"
               << std::endl;

  FileHandle file(localPath_, "wb", true);
  if (setupOptions(file.get(), url.c_str()) != CURLE_OK) {
    throw error(3, 1, 1, 3) << Messages::getMessage("err_curl_setup");
  }

  int retries = kRetries;
  CURLcode query = CURLE_OK;
  long response = 0;
  std::string refusedTarget;
  for (;;) {
    g_error_text[0] = '\0';
    const CURLcode result = curl_easy_perform(handle_);
    Progress::checkCancel();
    if (result == CURLE_OK) {
      state_ = kDone;
      file.close();
      return;
    }
    state_ = kFailed;
    if (g_error_text[0] == '\0') {
      std::strncpy(g_error_text, curl_easy_strerror(result), CURL_ERROR_SIZE - 1);
      g_error_text[CURL_ERROR_SIZE - 1] = '\0';
    }
    if (result == CURLE_WRITE_ERROR) {
      throw error(4, 1, 1, 2) << Messages::getMessage("err_no_space2");
    }
    if (scheme == "http" || scheme == "https") {
      response = 0;
      query = curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response);
      if (is_final_http_code(response)) break;
    }
    if (result == CURLE_UNSUPPORTED_PROTOCOL) {
      // A redirect that the protocol options refused (libcurl then reports
      // its target as the effective URL): the server's answer does not
      // change on a retry. A target of a scheme that is not downloaded at
      // all is named in the installer's words.
      char* target = nullptr;
      if (curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &target) == CURLE_OK && target != nullptr) {
        refusedTarget = downloadSchemeRefusalText(target);
      }
      break;
    }
    if (retries == 0) break;
    LogStream(0) << std::string("Error: ") + g_error_text + ", retry...\n";
    pauseBeforeRetry(retryPause());
    // A cancel ends the download here; after a stopped run no transfer
    // starts again.
    Progress::checkCancel();
    if (Progress::isCancelled()) break;
    // The next transfer writes the file again from its first byte; what the
    // failed one wrote must not survive behind a shorter body.
    std::fflush(file.get());
    std::rewind(file.get());
    if (::ftruncate(::fileno(file.get()), 0) != 0) {
      LogStream(1) << "CurlDownloader: can't truncate '" << localPath_ << "': " << std::strerror(errno)
                   << std::endl;
    }
    curl_easy_setopt(handle_, CURLOPT_RESUME_FROM, 0L);
    --retries;
  }
  const std::string text =
      (boost::format(Messages::getMessage("err_pkg_dwnld")) % shown %
       (refusedTarget.empty() ? std::string(g_error_text) : refusedTarget))
          .str();
  if (query != CURLE_OK) {
    throw error(4, 1, 1, 2) << text;
  }
  throw http_error(url, static_cast<int>(response)) << text;
}
