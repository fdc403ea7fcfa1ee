// Loading and indexing a large Repository, a timed program run by hand:
//
//   repository_load [--slice N] [--keep DIR]
//
// Two data sets, converted once into package cache files before anything is
// timed (bench/apt_universe.h):
//   A  the APT universe: every record of "apt-cache dumpavail" of this
//      machine's architecture or "all", read as update packages ('u');
//   B  the installed files: the installed packages of the dpkg database with
//      their files as file provides, read as installed packages ('s'), the
//      shape of a full read of installed rpm packages.
// Each data set is then loaded in a process of its own, so that its peak RSS
// (getrusage ru_maxrss) is its own: addFromCache (add_all) into a fresh
// Repository, then the name, provides, requires (resolveRequires),
// conflicts and obsoletes rebuilds, each timed alone, then one copy of the
// loaded repository. The loading process checks that the repository holds
// exactly the packages and dependencies that the converter wrote, and exits
// with 1 when it does not.
//
// --slice N converts only the first N packages of each data set (the CTest
// smoke run); --keep DIR writes the cache files and logs into DIR (made when
// missing) and leaves them there. The repository's log lines go to a log file beside the cache
// files, as in the installer.
//
// Internal form, run by the program itself:
//   repository_load --load <cache file> <type> <log file> <expected counts>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/apt_universe.h"
#include "bench/bench_support.h"
#include "core/error.h"
#include "log/log.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// This process's CPU time in seconds: on a machine shared with other work
// the wall times swing with the load, the CPU times much less.
double cpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
double cpuStart = 0;
double cpuTotal = 0;

double peak_rss_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The high-water mark of this process's own memory, which starts afresh at
// exec (ru_maxrss does not); 0 when /proc does not tell.
double own_peak_mib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return static_cast<double>(kib) / 1024.0;
}

// The counts that the loading process compares, in argument order.
const char* const kCountNames[] = {"packages", "requires", "provides", "conflicts", "obsoletes", "file provides"};
constexpr int kCounts = 6;

std::vector<std::size_t> expectedCounts(const apt_universe::Counts& counts) {
  return {counts.packages,      counts.requireCount,  counts.provideCount,
          counts.conflictCount, counts.obsoleteCount, counts.fileCount};
}

// The packages and dependencies of the repository, in kCountNames' order.
std::vector<std::size_t> repositoryCounts(const Repository& repository) {
  std::vector<std::size_t> counts(kCounts, 0);
  counts[0] = repository.pkgList().size();
  for (const Package* package : repository.pkgList()) {
    for (std::size_t i = 0; package->getRequire(i) != nullptr; ++i) ++counts[1];
    for (std::size_t i = 0; const Dependency* provide = package->getProvide(i); ++i) {
      ++counts[dynamic_cast<const DependencyFile*>(provide) != nullptr ? 5 : 2];
    }
    for (std::size_t i = 0; package->getConflict(i) != nullptr; ++i) ++counts[3];
    for (std::size_t i = 0; package->getObsolete(i) != nullptr; ++i) ++counts[4];
  }
  return counts;
}

template <typename Range>
std::size_t rangeSize(const Range& range) {
  std::size_t size = 0;
  for (auto at = range.first; at != range.second; ++at) ++size;
  return size;
}

// Prints one step's time and CPU time (since the last step's end) and adds
// it to `total`.
void printTime(const char* step, double seconds, double& total) {
  const double cpu = cpuSeconds();
  std::printf("  %-22s %9.3f s  (CPU %.3f s)\n", step, seconds, cpu - cpuStart);
  cpuTotal += cpu - cpuStart;
  total += seconds;
  cpuStart = cpuSeconds();
}

// The loading process: times the steps on one cache file and checks the
// counts. Exit status 0, or 1 when the repository does not hold what the
// converter wrote.
int load(const std::string& cachePath, char type, const std::string& logPath,
         const std::vector<std::size_t>& expected) {
  Log::open(logPath, true);
  std::FILE* in = std::fopen(cachePath.c_str(), "r");
  if (in == nullptr) {
    std::fprintf(stderr, "repository_load: cannot open %s\n", cachePath.c_str());
    return 2;
  }
  static char buffer[1 << 20];
  std::setvbuf(in, buffer, _IOFBF, sizeof buffer);

  Repository repository;
  cpuStart = cpuSeconds();
  auto start = Clock::now();
  repository.addFromCache(in, type, Repository::add_all, nullptr);
  const double addSeconds = seconds_since(start);
  std::fclose(in);

  const std::vector<std::size_t> loaded = repositoryCounts(repository);
  std::size_t dependencies = 0;
  for (int i = 1; i < kCounts; ++i) dependencies += loaded[static_cast<std::size_t>(i)];
  std::printf("  %zu packages, %zu dependencies:", loaded[0], dependencies);
  for (int i = 1; i < kCounts; ++i)
    std::printf(" %s %zu%s", kCountNames[i], loaded[static_cast<std::size_t>(i)], i + 1 < kCounts ? "," : "\n");
  int status = 0;
  for (int i = 0; i < kCounts; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (loaded[at] != expected[at]) {
      std::printf("  MISMATCH: the converter wrote %zu %s, the repository holds %zu\n", expected[at], kCountNames[i],
                  loaded[at]);
      status = 1;
    }
  }
  if (repository.pkgList().empty()) {
    std::printf("  nothing to index\n");
    return status;
  }
  const double cpuAdd = cpuSeconds() - cpuStart;
  const Package* first = repository.pkgList().front();
  const Dependency* anyProvide = first->getProvide(0);

  double total = 0;
  cpuStart = cpuSeconds() - cpuAdd;
  printTime("addFromCache (add_all)", addSeconds, total);
  start = Clock::now();
  const std::size_t sameName = rangeSize(repository.getPackagesByName(first->getName()));
  printTime("name rebuild", seconds_since(start), total);
  start = Clock::now();
  const std::size_t providers = anyProvide == nullptr ? 0 : rangeSize(repository.findProviders(*anyProvide));
  printTime("provides rebuild", seconds_since(start), total);
  start = Clock::now();
  repository.resolveRequires();
  printTime("requires rebuild", seconds_since(start), total);
  start = Clock::now();
  repository.getConflicts(first);
  printTime("conflicts rebuild", seconds_since(start), total);
  start = Clock::now();
  repository.getObsoletedBy(first);
  printTime("obsoletes rebuild", seconds_since(start), total);
  {
    start = Clock::now();
    const Repository copy(repository);
    printTime("copy", seconds_since(start), total);
    if (copy.pkgList().size() != repository.pkgList().size()) {
      std::printf("  MISMATCH: the copy holds %zu packages\n", copy.pkgList().size());
      status = 1;
    }
  }

  std::printf("  %-22s %9.3f s  (CPU %.3f s)\n", "all timed steps", total, cpuTotal);

  std::size_t requirers = 0, conflicts = 0, obsoletes = 0;
  for (const Package* package : repository.pkgList()) {
    requirers += rangeSize(repository.getRequirers(package));
    conflicts += rangeSize(repository.getConflicts(package));
    obsoletes += rangeSize(repository.getObsoletedBy(package));
  }
  const std::size_t requiresLeft = repositoryCounts(repository)[1];
  std::printf(
      "  index pairs: requirer %zu, conflict %zu, obsolete %zu; %zu unresolved packages;"
      " %zu requires left after dropping self-provided ones\n",
      requirers, conflicts, obsoletes, repository.unresolved().size(), requiresLeft);
  std::printf("  (first package: %zu of its name, %zu providers of its first provide)\n", sameName, providers);
  std::printf("  peak RSS %.1f MiB (ru_maxrss); %.1f MiB of this program's own memory (VmHWM)\n", peak_rss_mib(),
              own_peak_mib());
  std::fflush(stdout);
  return status;
}

void printCounts(const apt_universe::Counts& counts, double seconds) {
  std::printf(
      "  converted in %.3f s (not timed below): %zu records, %zu left out, %zu packages, %zu dependencies"
      " (requires %zu, provides %zu, conflicts %zu, obsoletes %zu, file provides %zu);"
      " %zu dropped alternatives",
      seconds, counts.records, counts.skipped, counts.packages, counts.dependencies(), counts.requireCount,
      counts.provideCount, counts.conflictCount, counts.obsoleteCount, counts.fileCount, counts.droppedAlternatives);
  if (counts.fileCount != 0 || counts.missingFiles != 0)
    std::printf("; %zu listed paths not found", counts.missingFiles);
  std::printf("\n");
}

int usage() {
  std::fprintf(stderr, "usage: repository_load [--slice N] [--keep DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 + kCounts && std::strcmp(argv[1], "--load") == 0 && std::strlen(argv[3]) == 1) {
      std::vector<std::size_t> expected;
      for (int i = 0; i < kCounts; ++i) expected.push_back(std::strtoull(argv[5 + i], nullptr, 10));
      return load(argv[2], argv[3][0], argv[4], expected);
    }

    std::size_t slice = 0;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
      if (std::strcmp(argv[i], "--slice") == 0 && i + 1 < argc) {
        slice = std::strtoull(argv[++i], nullptr, 10);
        if (slice == 0) return usage();
      } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
        keep = argv[++i];
      } else {
        return usage();
      }
    }
    const std::string directory = bench_support::workDirectory(keep, "repository_load");
    if (directory.empty()) return 2;

    struct DataSet {
      const char* label;
      const char* file;
      char type;
    };
    const DataSet sets[] = {{"A, the APT universe", "apt-universe", 'u'},
                            {"B, the installed files", "installed-files", 's'}};
    long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("repository_load: %ld cores%s\n", cores,
                slice != 0 ? (", slice of " + std::to_string(slice) + " packages per data set").c_str() : "");
    int status = 0;
    std::vector<std::string> made;
    for (const DataSet& set : sets) {
      const std::string cachePath = directory + "/" + set.file + ".cache";
      const std::string logPath = directory + "/" + set.file + ".log";
      made.push_back(cachePath);
      made.push_back(logPath);
      std::printf("data set %s\n", set.label);
      std::FILE* out = std::fopen(cachePath.c_str(), "w");
      if (out == nullptr) {
        std::fprintf(stderr, "repository_load: cannot write %s\n", cachePath.c_str());
        return 2;
      }
      const auto start = Clock::now();
      const apt_universe::Counts counts = set.type == 'u'
                                              ? apt_universe::convertAptUniverse(out, slice)
                                              : apt_universe::convertInstalledFiles("/var/lib/dpkg", out, slice);
      const bool written = std::fclose(out) == 0;
      printCounts(counts, seconds_since(start));
      if (!written) {
        std::fprintf(stderr, "repository_load: cannot write %s\n", cachePath.c_str());
        return 2;
      }
      std::vector<std::string> arguments = {"--load", cachePath, std::string(1, set.type), logPath};
      for (std::size_t count : expectedCounts(counts)) arguments.push_back(std::to_string(count));
      const int result = bench_support::runSelf(arguments);
      if (result != 0) {
        std::printf("  the loading process ended with status %d\n", result);
        status = 1;
      }
    }
    // Linux carries a process's high-water mark across exec, so a loading
    // process's ru_maxrss is never below this process's peak at the moment
    // that loader started; this figure bounds that floor.
    std::printf("converting process: peak RSS %.1f MiB\n", peak_rss_mib());
    if (keep.empty()) {
      for (const std::string& path : made) ::unlink(path.c_str());
      ::rmdir(directory.c_str());
    }
    return status;
  } catch (const error& e) {
    std::fprintf(stderr, "repository_load: %s\n", e.getText().c_str());
    return 1;
  }
}
