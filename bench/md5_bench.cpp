// Throughput of md5_file against coreutils' md5sum on the same file.
//
//   md5_bench [directory] [MiB]
//
// Writes a file of the given size (256 MiB by default) into the directory
// ($TMPDIR or /tmp by default), digests it three times with each, prints the
// median MB/s of both and their ratio, and removes the file. Both read the
// file from the page cache after the first pass. Exit status 1 when the two
// digests differ.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/md5.h"
#include "core/shell_quote.h"

namespace {

constexpr int kRuns = 3;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool write_test_file(const std::string& path, std::uint64_t bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  std::vector<std::uint64_t> chunk(1 << 17);  // 1 MiB
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  bool ok = true;
  for (std::uint64_t written = 0; written < bytes && ok;) {
    for (std::uint64_t& word : chunk) {  // xorshift: incompressible, reproducible
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes - written, chunk.size() * 8));
    ok = std::fwrite(chunk.data(), 1, size, file) == size;
    written += size;
  }
  return std::fclose(file) == 0 && ok;
}

std::string md5sum_digest(const std::string& path) {
  const std::string command = "md5sum " + shell_quote(path);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return "";
  }
  char line[256] = "";
  if (std::fgets(line, sizeof line, pipe) == nullptr) {
    line[0] = '\0';
  }
  const int status = ::pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "";
  }
  return std::string(line).substr(0, 32);
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string directory = argc > 1 ? argv[1] : (tmpdir != nullptr ? tmpdir : "/tmp");
  const std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 256;
  const std::uint64_t bytes = mib << 20;
  const std::string path = directory + "/md5_bench." + std::to_string(::getpid());

  if (mib == 0 || !write_test_file(path, bytes)) {
    std::fprintf(stderr, "md5_bench: cannot write %llu MiB to %s\n",
                 static_cast<unsigned long long>(mib), path.c_str());
    ::unlink(path.c_str());
    return 2;
  }

  std::vector<double> ours_seconds;
  std::vector<double> md5sum_seconds;
  std::string ours;
  std::string theirs;
  for (int run = 0; run < kRuns; ++run) {
    auto start = std::chrono::steady_clock::now();
    ours = md5_file(path);
    ours_seconds.push_back(seconds_since(start));

    start = std::chrono::steady_clock::now();
    theirs = md5sum_digest(path);
    md5sum_seconds.push_back(seconds_since(start));
  }
  ::unlink(path.c_str());

  const double megabytes = static_cast<double>(bytes) / 1e6;
  const double ours_rate = megabytes / median(ours_seconds);
  const double md5sum_rate = megabytes / median(md5sum_seconds);
  std::printf("file          %llu MiB\n", static_cast<unsigned long long>(mib));
  std::printf("md5_file      %8.1f MB/s  %s\n", ours_rate, ours.c_str());
  std::printf("md5sum        %8.1f MB/s  %s\n", md5sum_rate, theirs.c_str());
  std::printf("md5_file speed / md5sum speed: %.2f\n", ours_rate / md5sum_rate);
  if (ours.empty() || ours != theirs) {
    std::fprintf(stderr, "md5_bench: the digests differ\n");
    return 1;
  }
  return 0;
}
