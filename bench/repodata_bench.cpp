// The yum metadata source on a generated repository, a timed program run by
// hand:
//
//   repodata_bench [--packages N] [--repo DIR] [--keep DIR]
//
// The repository (repomd.xml, primary.xml.gz, filelists.xml.gz of N
// packages, 50,000 by default) is written once by bench/gen_repodata, or
// taken from --repo. Then each variant runs in a process of its own, so that
// its peak RSS is its own:
//   product brief   SourceRepodata::getBrief (zcat's pipe, element stream)
//   product full    getBrief, then getFull
//   walk brief      the same over one whole TinyXML document per file
//   walk full       (the test-only WholeDocumentRepodata)
// Each prints the seconds of each read (wall clock, and the CPU time of the
// process and of zcat), the peak RSS during the read (the
// peak is reset before each read through /proc/self/clear_refs), the RSS
// after it (the packages kept in the Repository; the allocator gives back
// what it can first, malloc_trim), their difference, and the package and
// file-provide counts.
//
// Internal form, run by the program itself:
//   repodata_bench --read <product|walk> <brief|full> <repository> <work directory>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/error.h"
#include "core/opsys.h"
#include "core/tinybind.h"
#include "log/log.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "sources/source_repodata.h"
#include "sources/tests/whole_document_repodata.h"

#ifndef ZIRADIZI_GEN_REPODATA
#error "ZIRADIZI_GEN_REPODATA must name bench/gen_repodata"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds (user and system) of this process and of its waited-for
// children (zcat): wall time alone says little on a busy machine.
double cpu_seconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// Makes VmHWM start again from the current RSS (Linux 4.0 and later).
void reset_peak() {
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return;
  std::fputs("5", file);
  std::fclose(file);
}

struct Counts {
  std::size_t packages = 0;
  std::size_t fileProvides = 0;
};

Counts count(const Repository& repository) {
  Counts counts;
  for (const Package* package : repository.pkgList()) {
    ++counts.packages;
    for (std::size_t i = 0; const Dependency* provide = package->getProvide(i); ++i) {
      if (dynamic_cast<const DependencyFile*>(provide) != nullptr) ++counts.fileProvides;
    }
  }
  return counts;
}

// One timed read; prints its line.
template <typename Read>
void measure(const char* label, const Repository& repository, Read&& read) {
  reset_peak();
  const double before = bench_support::statusMib("VmRSS");
  const Clock::time_point start = Clock::now();
  const double cpuStart = cpu_seconds();
  read();
  const double seconds = seconds_since(start);
  const double cpu = cpu_seconds() - cpuStart;
  const double peak = bench_support::statusMib("VmHWM");
  // What the read keeps, not what the allocator holds on to of what it freed.
  ::malloc_trim(0);
  const double after = bench_support::statusMib("VmRSS");
  const Counts counts = count(repository);
  std::printf("  %-10s %6.2f s (cpu %6.2f s)  RSS before %6.1f MiB  peak %7.1f MiB  after %6.1f MiB  "
              "peak-after %6.1f MiB  packages %zu  file provides %zu\n",
              label, seconds, cpu, before, peak, after, peak - after, counts.packages,
              counts.fileProvides);
  std::fflush(stdout);
}

template <typename SourceType>
int read_variant(bool full, const std::string& repo, const std::string& work) {
  Repository repository;
  std::unique_ptr<SourceType> source;
  try {
    source = std::make_unique<SourceType>(&repository, repo, "", "", work + "/target",
                                          Opsys("Linux", "CentOS", "7", "x86_64", ""));
    measure("brief read", repository, [&] { source->getBrief(); });
    if (full) measure("full read", repository, [&] { source->getFull(); });
  } catch (const error& e) {
    std::fprintf(stderr, "repodata_bench: %s", e.getText().c_str());
    return 1;
  } catch (const tinybind::err& e) {
    std::fprintf(stderr, "repodata_bench: %s\n", e.text.c_str());
    return 1;
  }
  return 0;
}

int usage() {
  std::fprintf(stderr, "usage: repodata_bench [--packages N] [--repo DIR] [--keep DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "--read") {
    // The log's console lines (the zcat commands are level 2) stay quiet.
    Log::setConsoleThreshold(-1);
    const bool full = args[2] == "full";
    return args[1] == "walk" ? read_variant<WholeDocumentRepodata>(full, args[3], args[4])
                             : read_variant<SourceRepodata>(full, args[3], args[4]);
  }
  std::string packages = "50000";
  std::string repo;
  std::string keep;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i + 1 >= args.size()) return usage();
    if (args[i] == "--packages") {
      packages = args[++i];
    } else if (args[i] == "--repo") {
      repo = args[++i];
    } else if (args[i] == "--keep") {
      keep = args[++i];
    } else {
      return usage();
    }
  }
  const std::string work = bench_support::workDirectory(keep, "repodata_bench");
  if (work.empty()) return 1;
  std::printf("repodata_bench: %ld cores\n", ::sysconf(_SC_NPROCESSORS_ONLN));
  if (repo.empty()) {
    repo = work + "/repo";
    const Clock::time_point start = Clock::now();
    const std::string command = std::string(ZIRADIZI_GEN_REPODATA) + " --packages " + packages +
                                " '" + repo + "' >/dev/null";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "repodata_bench: %s failed\n", command.c_str());
      return 1;
    }
    std::printf("generated %s packages in %.1f s into %s\n", packages.c_str(), seconds_since(start),
                repo.c_str());
  }
  int status = 0;
  for (const char* reader : {"product", "walk"}) {
    for (const char* level : {"brief", "full"}) {
      std::printf("%s reader, %s:\n", reader, level);
      if (bench_support::runSelf({"--read", reader, level, repo, work}) != 0) status = 1;
    }
  }
  if (keep.empty()) {
    const std::string clean = "rm -rf '" + work + "'";
    if (std::system(clean.c_str()) != 0) status = 1;
  }
  return status;
}
