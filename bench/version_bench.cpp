// Version::compare over every ordered pair of the rpm oracle's generated
// texts (about 360 000 pairs of values parsed beforehand). The time per
// iteration is the time of one comparison. The counter allocs_per_compare
// counts calls of the global operator new during the timed loop: it must be 0.
//
//   ./build/bench/version_bench [texts file] [benchmark flags]

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/version.h"
#include "core/tests/counting_allocator.h"


namespace {

std::string texts_path = VERSION_BENCH_TEXTS;

struct Table {
  std::vector<Version> versions;
  std::vector<std::pair<const Version*, const Version*>> pairs;
};

const Table& table() {
  static const Table loaded = [] {
    Table t;
    std::ifstream in(texts_path);
    std::string line;
    while (std::getline(in, line)) t.versions.emplace_back(line);
    if (t.versions.empty()) {
      std::cerr << "no version texts in " << texts_path << "\n";
      std::exit(1);
    }
    for (const Version& a : t.versions) {
      for (const Version& b : t.versions) t.pairs.emplace_back(&a, &b);
    }
    return t;
  }();
  return loaded;
}

void BM_VersionCompare(benchmark::State& state) {
  const auto& pairs = table().pairs;
  std::size_t next = 0;
  const long before = counting_allocator::count();
  for (auto _ : state) {
    const auto& [a, b] = pairs[next];
    benchmark::DoNotOptimize(a->compare(*b));
    if (++next == pairs.size()) next = 0;
  }
  state.counters["allocs_per_compare"] =
      benchmark::Counter(static_cast<double>(counting_allocator::count() - before),
                         benchmark::Counter::kAvgIterations);
  state.counters["pairs"] = static_cast<double>(pairs.size());
}
BENCHMARK(BM_VersionCompare);

// The segment comparison alone, on the version parts of the same pairs.
void BM_VersionCompareStrings(benchmark::State& state) {
  const auto& pairs = table().pairs;
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& [a, b] = pairs[next];
    benchmark::DoNotOptimize(
        a->compareStrings(a->getVersionPart().c_str(), b->getVersionPart().c_str()));
    if (++next == pairs.size()) next = 0;
  }
}
BENCHMARK(BM_VersionCompareStrings);

}  // namespace

int main(int argc, char** argv) {
  // A first argument that is not a benchmark flag names the texts file.
  if (argc > 1 && argv[1][0] != '-') {
    texts_path = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  table();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
