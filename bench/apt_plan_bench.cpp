// The reader of APT's plan ("apt-get --just-print install ..." output) over
// a generated plan: per scale S, 10,000 x S package names, each with an
// "Inst" line and, for nine in ten, a "Conf" line, the tenth a "Purg" line
// of an installed package (20,000 x S lines), read into a resolved list
// that already names the first 5,000 x S packages. Lines per second, and
// the time at S = 2 against S = 1 (expected about 2x: the reader is one
// pass with a set of the listed names). Run by hand, best from an optimised
// build directory:
//   ./build/bench/apt_plan_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "package_tools/apt/install_deb.h"
#include "packages/deb_package.h"
#include "packages/repository.h"

namespace {

std::string name(int i) { return "zz-pkg" + std::to_string(i); }

struct Plan {
  std::vector<std::string> lines;  // each with its line end, as the runner hands them over
  std::vector<std::unique_ptr<Package>> listed;
};

Plan makePlan(int scale) {
  Plan plan;
  const int names = 10000 * scale;
  for (int i = 0; i < names; ++i) {
    plan.lines.push_back("Inst " + name(i) + " (1.0-" + std::to_string(i % 7 + 1) +
                         " Debian:12.99/stable [all])\n");
    if (i % 10 != 9) {
      plan.lines.push_back("Conf " + name(i) + " (1.0-" + std::to_string(i % 7 + 1) +
                           " Debian:12.99/stable [all])\n");
    } else {
      plan.lines.push_back("Purg zz-old" + std::to_string(i) + " [0.9-1]\n");
    }
  }
  for (int i = 0; i < names / 2; ++i) {
    std::unique_ptr<Package> package(new DebPackage(name(i), "1.0-1"));
    package->setType('b');
    plan.listed.push_back(std::move(package));
  }
  return plan;
}

void BM_AptPlanReader(benchmark::State& state) {
  const Plan plan = makePlan(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Repository repository;
    cpkgs_t resolved;
    for (const auto& package : plan.listed) resolved.push_back(package.get());
    std::vector<std::unique_ptr<Package>> owned;
    state.ResumeTiming();
    AptPlanReader reader(resolved, repository, owned);
    for (const std::string& line : plan.lines) reader.piece(line);
    benchmark::DoNotOptimize(resolved.data());
    state.PauseTiming();
    // Every planned name is listed once; each removal added its remover.
    if (resolved.size() != plan.listed.size() * 2 + plan.lines.size() / 20) {
      state.SkipWithError("the plan was not read as generated");
    }
    owned.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(plan.lines.size()));
  state.SetComplexityN(static_cast<std::int64_t>(plan.lines.size()));
}
BENCHMARK(BM_AptPlanReader)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
