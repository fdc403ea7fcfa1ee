// Throughput of FileFetcher on one large file over loopback HTTP.
//
//   fetch_bench [MiB]
//
// Writes a file of the given size (256 MiB by default) into a scratch
// directory, serves it with the scripted test server, then fetches it twice
// through FileFetcher with its expected MD5 into a scratch target directory:
// the first fetch downloads it and checks the digest, the second finds the
// copy with that digest already there and sends no request. Prints both
// rates and the peak resident set size of this process. Exit status 1 when a
// fetch fails or the second one reached the server.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/md5.h"
#include "core/tests/test_support.h"
#include "sources/downloader.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An incompressible, reproducible file of `bytes` bytes; its MD5 comes back
// in `digest`.
bool write_test_file(const std::string& path, std::uint64_t bytes, std::string& digest) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  MD5Context context;
  md5_init(&context);
  std::vector<std::uint64_t> chunk(1 << 17);  // 1 MiB
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  bool ok = true;
  for (std::uint64_t written = 0; written < bytes && ok;) {
    for (std::uint64_t& word : chunk) {  // xorshift
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes - written, chunk.size() * 8));
    md5_update(&context, chunk.data(), size);
    ok = std::fwrite(chunk.data(), 1, size, file) == size;
    written += size;
  }
  char hex[kMd5HexSize];
  digest = md5_hex(&context, hex);
  return std::fclose(file) == 0 && ok;
}

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // The server is on loopback: a proxy from the environment must not take
  // the transfer elsewhere.
  for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                           "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"}) {
    ::unsetenv(name);
  }
  Downloader::globalInit();

  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  const std::uint64_t bytes = mib << 20;
  const std::string name = "fetch_bench.bin";

  core_test::TempDir root;
  core_test::TempDir target;
  std::string digest;
  if (mib == 0 || !write_test_file(root / name, bytes, digest)) {
    std::fprintf(stderr, "fetch_bench: cannot write %llu MiB to %s\n", static_cast<unsigned long long>(mib),
                 root.path().c_str());
    return 2;
  }
  const long rss_before = peak_rss_kib();

  try {
    download_test::HttpServer server(root.path());
    FileFetcher fetcher(SourceUrl(server.url("/files/")), target.path());
    fetcher.quiet = true;

    auto start = std::chrono::steady_clock::now();
    const std::string downloaded = fetcher.getFile(name, digest);
    const double download_seconds = seconds_since(start);

    start = std::chrono::steady_clock::now();
    const std::string hit = fetcher.getFile(name, digest);
    const double hit_seconds = seconds_since(start);

    const int requests = server.count("/files/" + name);
    const double megabytes = static_cast<double>(bytes) / 1e6;
    std::printf("file              %llu MiB, md5 %s\n", static_cast<unsigned long long>(mib), digest.c_str());
    std::printf("download + check  %8.1f MB/s  (%.3f s)\n", megabytes / download_seconds, download_seconds);
    std::printf("md5 hit           %8.1f MB/s  (%.3f s)\n", megabytes / hit_seconds, hit_seconds);
    std::printf("peak RSS          %ld KiB (%ld KiB before the fetches)\n", peak_rss_kib(), rss_before);
    std::printf("server requests   %d\n", requests);
    if (downloaded != hit || requests != 1) {
      std::fprintf(stderr, "fetch_bench: the second fetch was not an MD5 hit\n");
      return 1;
    }
  } catch (const error& e) {
    std::fprintf(stderr, "fetch_bench: %s", e.getText().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fetch_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
