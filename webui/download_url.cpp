#include "webui/download_url.h"

#include <curl/curl.h>

#include <boost/format.hpp>

#include "core/error.h"
#include "messages/messages.h"
#include "sources/downloader.h"

namespace {

// Frees the handle however the download ends.
struct EasyHandle {
  EasyHandle() : handle(curl_easy_init()) {}
  ~EasyHandle() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;

  CURL* handle;
};

}  // namespace

DownloadUrl::DownloadUrl(const std::string& url, const Limits& limits) {
  if (url.empty()) throw INTERNAL_ERROR();
  Downloader::globalInit();
  EasyHandle curl;
  if (curl.handle == nullptr) throw INTERNAL_ERROR();
  char message[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, &DownloadUrl::writeData);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &bytes_);
  curl_easy_setopt(curl.handle, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl.handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  curl_easy_setopt(curl.handle, CURLOPT_TIMEOUT, limits.totalSeconds);
  curl_easy_setopt(curl.handle, CURLOPT_NOSIGNAL, 1L);

  const CURLcode result = curl_easy_perform(curl.handle);
  if (result == CURLE_OK) return;
  bytes_.clear();
  if (result == CURLE_WRITE_ERROR) {
    throw error(4, 1, 1, 2) << Messages::getMessage("err_no_space2");
  }
  const std::string reason = message[0] != '\0' ? message : curl_easy_strerror(result);
  throw error(4, 1, 1, 2)
      << (boost::format(Messages::getMessage("err_pkg_dwnld")) % url % reason).str();
}

std::size_t DownloadUrl::writeData(char* received, std::size_t size, std::size_t count,
                                   void* data) {
  auto& bytes = *static_cast<std::vector<unsigned char>*>(data);
  const std::size_t length = size * count;
  if (length > kMaxBytes - bytes.size()) return 0;
  bytes.insert(bytes.end(), received, received + length);
  return length;
}
