// The FreeBSD ports INDEX loader (loadPortsIndex) over generated INDEX
// files (bench/ports_index.h), into a repository preloaded with 800
// installed packages whose names the index lists, as on a server.
//
//   ./build/bench/ports_index_bench [benchmark flags]   timed runs and figures
//   ./build/bench/ports_index_bench --smoke             1,000 lines, checked
//
// The timed runs load 30,000 and 60,000 lines, then time resolveRequires
// over the loaded repository. The figures after them: INDEX size, lines and
// dependency entries, and the peak RSS of one load of 30,000 lines with its
// resolveRequires, measured in a process of its own.
//
// Internal form, run by the program itself: --rss N

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/ports_index.h"
#include "core/error.h"
#include "package_tools/freebsd_ports/install_pkg.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

constexpr std::size_t kInstalled = 800;

const bench_ports::GeneratedIndex& generated(std::size_t lines) {
  static std::map<std::size_t, std::unique_ptr<bench_ports::GeneratedIndex>> cache;
  std::unique_ptr<bench_ports::GeneratedIndex>& entry = cache[lines];
  if (!entry) entry.reset(new bench_ports::GeneratedIndex(bench_ports::generateIndex(lines)));
  return *entry;
}

// The installed packages: every n-th well-formed port of the index at a
// lower version, so that the loader meets them by name. They are this
// object's; what a copy of `base` loads belongs to the copy.
class Installed {
 public:
  explicit Installed(const bench_ports::GeneratedIndex& index) {
    const std::size_t step = std::max<std::size_t>(1, index.names.size() / kInstalled);
    for (std::size_t i = 0; i < index.names.size() && packages_.size() < kInstalled; i += step) {
      packages_.emplace_back(new Package(index.names[i], "0.1"));
      packages_.back()->setType('s');
      base.addPackage(packages_.back().get(), nullptr);
    }
    base.pkgList();
  }

  Repository base;

 private:
  std::vector<std::unique_ptr<Package>> packages_;
};

void load(const std::string& text, Repository& repository) {
  std::istringstream in(text);
  loadPortsIndex(in, "/usr/ports", repository);
}

// Each iteration loads into a fresh copy of the preloaded repository; the
// copy's package store frees what was loaded when the copy goes, outside
// the timing.
void BM_LoadIndex(benchmark::State& state) {
  const bench_ports::GeneratedIndex& index = generated(static_cast<std::size_t>(state.range(0)));
  Installed installed(index);
  for (auto _ : state) {
    std::unique_ptr<Repository> repository(new Repository(installed.base));
    load(index.text, *repository);
    state.PauseTiming();
    repository.reset();
    state.ResumeTiming();
  }
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(index.lines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ResolveRequires(benchmark::State& state) {
  const bench_ports::GeneratedIndex& index = generated(static_cast<std::size_t>(state.range(0)));
  Installed installed(index);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Repository> repository(new Repository(installed.base));
    load(index.text, *repository);
    state.ResumeTiming();
    repository->resolveRequires();
    state.PauseTiming();
    repository.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_LoadIndex)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveRequires)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond);

// One load with its resolveRequires; the process's peak RSS.
int rssRun(std::size_t lines) {
  const bench_ports::GeneratedIndex& index = generated(lines);
  Installed installed(index);
  Repository repository(installed.base);
  load(index.text, repository);
  repository.resolveRequires();
  std::printf("peak RSS, %zu lines loaded and resolved: %.1f MiB\n", lines,
              bench_support::statusMib("VmHWM"));
  return 0;
}

// The smoke run: every well-formed line becomes a package or decorates an
// installed one, and the requirements are the entries of the lines.
int smoke() {
  const bench_ports::GeneratedIndex& index = generated(1000);
  Installed installed(index);
  Repository repository(installed.base);
  const auto start = std::chrono::steady_clock::now();
  load(index.text, repository);
  repository.resolveRequires();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::set<std::string> names(index.names.begin(), index.names.end());
  std::size_t requires = 0;
  std::set<std::string> listed;
  for (const Package* package : repository.pkgList()) {
    listed.insert(package->getName());
    for (std::size_t i = 0; package->getRequire(i) != nullptr; ++i) ++requires;
  }
  std::printf("%zu lines (%zu broken), %zu names, %zu packages, %zu requirements, %.1f ms\n",
              index.lines, index.brokenLines, names.size(), repository.pkgList().size(), requires, ms);
  if (listed != names) {
    std::fprintf(stderr, "ports_index_bench: the repository's names differ from the index's\n");
    return 1;
  }
  if (requires == 0 || requires > index.dependencyEntries) {
    std::fprintf(stderr, "ports_index_bench: %zu requirements for %zu entries\n", requires,
                 index.dependencyEntries);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Messages::createIfNeeded();
  if (argc == 2 && std::strcmp(argv[1], "--smoke") == 0) return smoke();
  if (argc == 3 && std::strcmp(argv[1], "--rss") == 0) {
    return rssRun(static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10)));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (const std::size_t lines : {30000, 60000}) {
    const bench_ports::GeneratedIndex& index = generated(lines);
    std::printf("INDEX of %zu lines: %.1f MB, %zu broken lines, %zu dependency entries\n", lines,
                static_cast<double>(index.text.size()) / 1e6, index.brokenLines,
                index.dependencyEntries);
  }
  return bench_support::runSelf({"--rss", "30000"});
}
