// The cost of start-up's hand-over to a newer cached installer: the wall
// time of "--query-status" over many runs with an empty self-upgrade cache,
// then with the next build cached with its acceptance record (each run reads
// the record, checks the file's MD5 against it and executes it, which
// answers). Mean and 95th percentile in milliseconds for both. It fills the
// real cache directory, so it runs only inside the test sandbox:
//   tests/sandbox/run-in-sandbox ./build/bench/selfupgrade_startup
//       ./build/zedeviduv_ozozirovi ./build/tests/zedeviduv_ozozirovi_next [RUNS]
// (one command line).

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "core/md5.h"
#include "self_upgrade/self_upgrade.h"
#include "tests/sandbox/in_sandbox.h"

namespace {

const char kCache[] = "/var/cache/zedeviduv_ozozirovi";

bool copyFile(const std::string& from, const std::string& to, mode_t mode) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  bool ok = in != nullptr && out != nullptr;
  char block[65536];
  std::size_t got = 0;
  while (ok && (got = std::fread(block, 1, sizeof block, in)) > 0) {
    ok = std::fwrite(block, 1, got, out) == got;
  }
  if (in != nullptr) std::fclose(in);
  if (out != nullptr && std::fclose(out) != 0) ok = false;
  return ok && ::chmod(to.c_str(), mode) == 0;
}

// The acceptance record that a download writes: version line, sum line.
bool writeRecord(const std::string& path, const std::string& version, const std::string& sum) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const std::string text = version + "\n" + sum + "\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written && ::chmod(path.c_str(), 0600) == 0;
}

void report(const char* what, int runs, const bench_support::RunTimes& times) {
  std::printf("--query-status, %s: %d runs, mean %.2f ms, 95th percentile %.2f ms\n", what, runs,
              times.mean, times.p95);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: selfupgrade_startup INSTALLER NEXT_BUILD [RUNS]\n");
    return 2;
  }
  if (!sandbox::in_sandbox()) {
    std::fprintf(stderr,
                 "selfupgrade_startup fills the real self-upgrade cache; run it inside "
                 "tests/sandbox/run-in-sandbox\n");
    return 2;
  }
  const int runs = argc == 4 ? std::atoi(argv[3]) : 200;
  if (runs <= 0) {
    std::fprintf(stderr, "selfupgrade_startup: RUNS must be a positive number\n");
    return 2;
  }
  const std::string installer = argv[1];
  const std::string next = argv[2];
  // The sandbox's OS, as the installer detects it without overrides.
  const std::string cached = std::string(kCache) + "/" + SelfUpgrade::getCachedBinaryName();

  std::remove(cached.c_str());
  bench_support::RunTimes empty;
  if (!bench_support::timeRuns(installer, {"--query-status"}, runs, empty)) return 1;

  ::mkdir(kCache, 0700);
  const std::string sum = md5_file(next);
  const std::string version = SelfUpgrade::getBinaryVersion(next);
  if (sum.empty() || version.empty() || !copyFile(next, cached, 0500) ||
      !writeRecord(cached + ".accepted", version, sum)) {
    std::fprintf(stderr, "selfupgrade_startup: cannot fill %s\n", kCache);
    return 1;
  }
  bench_support::RunTimes hop;
  if (!bench_support::timeRuns(installer, {"--query-status"}, runs, hop)) return 1;
  // An executable that was not taken as newer would have been removed.
  struct stat status;
  if (::stat(cached.c_str(), &status) != 0) {
    std::fprintf(stderr, "selfupgrade_startup: the cached build was not taken over\n");
    return 1;
  }

  report("empty cache", runs, empty);
  report("next build cached", runs, hop);
  std::printf("cached executable: %lld bytes\n", static_cast<long long>(status.st_size));
  return 0;
}
