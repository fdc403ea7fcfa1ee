// The cost of copying a loaded Repository, as the resolver's trial resolves
// copy it: the APT universe of this machine (bench/apt_universe.h, data set
// A of repository_load) is converted and loaded once, every index is built,
// and then each iteration copies the repository.
//
//   ./build/bench/repository_copy [--slice N] [benchmark flags]
//
// Counters per iteration: allocs and alloc_bytes, the calls of the global
// operator new and the bytes they asked for (counted by the replacement
// operator new of core/tests/counting_allocator). Targets for BM_RepositoryCopy: under 1 ms and under
// 1 MB allocated. BM_RepositoryCopyThenAdd adds one package to the copy,
// which gives the copy a package list of its own: the price of a copy's
// first change. BM_RepositoryCopyThenLook asks the copy the lookups a trial
// resolve asks first; they must rebuild nothing.
//
// --slice N converts only the first N packages (the CTest smoke run).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/apt_universe.h"
#include "core/error.h"
#include "core/tests/counting_allocator.h"
#include "log/log.h"
#include "packages/dependency.h"
#include "packages/intern.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

std::size_t slice = 0;

// The loaded universe with every index built.
Repository& universe() {
  static Repository* loaded = [] {
    char directory[] = "/tmp/repository_copy.XXXXXX";
    if (::mkdtemp(directory) == nullptr) {
      std::perror("repository_copy: mkdtemp");
      std::exit(2);
    }
    const std::string cachePath = std::string(directory) + "/apt-universe.cache";
    const std::string logPath = std::string(directory) + "/apt-universe.log";
    std::FILE* out = std::fopen(cachePath.c_str(), "w+");
    if (out == nullptr) {
      std::perror("repository_copy: cache file");
      std::exit(2);
    }
    const apt_universe::Counts counts = apt_universe::convertAptUniverse(out, slice);
    std::rewind(out);
    Log::open(logPath, true);
    const auto start = std::chrono::steady_clock::now();
    auto* repository = new Repository;
    repository->addFromCache(out, 'u', Repository::add_all, nullptr);
    std::fclose(out);
    const Package* first = repository->pkgList().empty() ? nullptr : repository->pkgList().front();
    if (first != nullptr) {
      repository->getPackagesByName(first->getName());
      if (const Dependency* provide = first->getProvide(0)) repository->findProviders(*provide);
      repository->resolveRequires();
      repository->getConflicts(first);
      repository->getObsoletedBy(first);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("repository_copy: %zu packages, %zu dependencies loaded and indexed in %.2f s\n",
                repository->pkgList().size(), counts.dependencies(), seconds);
    std::fflush(stdout);
    ::unlink(cachePath.c_str());
    ::unlink(logPath.c_str());
    ::rmdir(directory);
    return repository;
  }();
  return *loaded;
}

// Runs the iterations of `body` and sets the allocation counters.
template <typename Body>
void measured(benchmark::State& state, Body body) {
  const long count = counting_allocator::count();
  const long bytes = counting_allocator::bytes();
  for (auto _ : state) body();
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(counting_allocator::count() - count),
                                                benchmark::Counter::kAvgIterations);
  state.counters["alloc_bytes"] = benchmark::Counter(static_cast<double>(counting_allocator::bytes() - bytes),
                                                     benchmark::Counter::kAvgIterations);
  state.counters["packages"] = static_cast<double>(universe().pkgList().size());
}

void BM_RepositoryCopy(benchmark::State& state) {
  const Repository& original = universe();
  measured(state, [&] {
    Repository copy(original);
    benchmark::DoNotOptimize(copy.pkgList().data());
  });
}
BENCHMARK(BM_RepositoryCopy)->Unit(benchmark::kMicrosecond);

void BM_RepositoryCopyThenLook(benchmark::State& state) {
  const Repository& original = universe();
  const Package* last = original.pkgList().back();
  const Dependency* provide = last->getProvide(0);
  measured(state, [&] {
    Repository copy(original);
    benchmark::DoNotOptimize(copy.getPackagesByName(last->getName()).first);
    benchmark::DoNotOptimize(copy.findSystemPackage(last->getName()));
    if (provide != nullptr) benchmark::DoNotOptimize(copy.findProviders(*provide).first);
    benchmark::DoNotOptimize(copy.getRequirers(last).first);
    benchmark::DoNotOptimize(copy.conflicts(last, last));
    benchmark::DoNotOptimize(copy.getObsoleters(last).first);
  });
}
BENCHMARK(BM_RepositoryCopyThenLook)->Unit(benchmark::kMicrosecond);

void BM_RepositoryCopyThenAdd(benchmark::State& state) {
  const Repository& original = universe();
  Package extra("repository_copy_extra", "1.0");
  measured(state, [&] {
    Repository copy(original);
    benchmark::DoNotOptimize(copy.addPackage(&extra, nullptr));
  });
}
BENCHMARK(BM_RepositoryCopyThenAdd)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--slice") == 0 && i + 1 < argc) {
      slice = std::strtoull(argv[i + 1], nullptr, 10);
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    if (universe().pkgList().empty()) {
      std::fprintf(stderr, "repository_copy: no packages in the APT universe\n");
      return 1;
    }
  } catch (const error& e) {
    std::fprintf(stderr, "repository_copy: %s\n", e.getText().c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
