#ifndef ZIRADIZI_WEBUI_DOWNLOAD_URL_H
#define ZIRADIZI_WEBUI_DOWNLOAD_URL_H

// DownloadUrl: the small in-memory download of a product icon, which the
// back end hands to the browser base64-encoded.
//
// The URL comes from the update source, so the download is held to what an
// icon needs: HTTP and HTTPS only (a "file://" URL would hand root's files to
// the browser), no redirect followed, an error status of the server is a
// failure (not an icon), at most 1 MiB, 10 s to connect and 30 s in all. It
// uses no proxy option and checks no cancellation.

#include <cstddef>
#include <string>
#include <vector>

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

  // Downloads the whole resource. An empty URL is the internal error of
  // DownloadUrl; an oversized resource the system error (4, 1, 1, 2)
  // "err_no_space2"; any other failure of libcurl (also an error status) the
  // same codes with "err_pkg_dwnld" naming the URL and libcurl's text.
  explicit DownloadUrl(const std::string& url, const Limits& limits = Limits());

  // The bytes received (none for an empty body).
  const std::vector<unsigned char>& bytes() const { return bytes_; }

  // libcurl's write callback: appends the chunk to the vector at `data`, or
  // takes nothing (ending the transfer) when the chunk would take it past
  // kMaxBytes.
  static std::size_t writeData(char* received, std::size_t size, std::size_t count, void* data);

 private:
  std::vector<unsigned char> bytes_;
};

#endif
