// The parse-and-merge step of the zypper installer's resolveAll, without
// zypper: a generated dry-run answer of 20,000 "solvable" elements spread
// over the eight lists of "install-summary" (one in eight a removal, one in
// sixteen of another type than "package", half of the others naming a
// package the list holds already), loaded from a file with its white space
// kept, as the installer loads it, and merged into a resolved list of 5,000
// packages. Milliseconds per merge; the merge is one pass with a set of the
// listed names, so it grows linearly with the answer. Run by hand, best
// from an optimised build directory (BM_ZypperSummaryMergeOnly times the
// merge over an answer parsed once):
//   ./build/bench/zypper_summary_bench

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "package_tools/zypper/install_zypper.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "log/log.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"

namespace {

const char* const kLists[] = {"to-install",   "to-remove",    "to-upgrade",
                              "to-downgrade", "to-upgrade-change-arch",
                              "to-downgrade-change-arch", "to-reinstall", "to-change-arch"};

// The merge logs every package it appends at level 2: into an open log
// file, as in the program, not into the pending buffer that grows until
// the log is opened.
void openLog() {
  static const bool opened = (Log::open("/tmp/zypper-summary-bench.log", true), true);
  (void)opened;
}

std::string name(int i) { return "zt-pkg" + std::to_string(i); }

// The answer's text for `solvables` entries (a multiple of eight).
std::string answer(int solvables) {
  std::string text = "<?xml version='1.0'?>\n<stream>\n<install-summary>\n";
  const int perList = solvables / 8;
  for (int list = 0; list < 8; ++list) {
    text += std::string("<") + kLists[list] + ">\n";
    for (int k = 0; k < perList; ++k) {
      const int i = list * perList + k;
      // Half of the install entries name a listed package (0 to 4,999 and
      // again further on), the rest new ones.
      const int n = k % 2 == 0 ? i % 5000 : 5000 + i;
      text += std::string("<solvable type=\"") + (i % 16 == 15 ? "patch" : "package") +
              "\" name=\"" + name(n) + "\" edition=\"1.0-" + std::to_string(i % 9 + 1) +
              "\" arch=\"noarch\">\n<description>Package " + name(n) + ".</description></solvable>\n";
    }
    text += std::string("</") + kLists[list] + ">\n";
  }
  return text + "</install-summary>\n</stream>\n";
}

void BM_ZypperSummaryMerge(benchmark::State& state) {
  openLog();
  char path[] = "/tmp/zypper-summary-bench.XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no scratch file");
    return;
  }
  ::close(fd);
  std::ofstream(path) << answer(20000);
  std::vector<std::unique_ptr<Package>> listed;
  for (int i = 0; i < 5000; ++i) {
    listed.emplace_back(new RPMPackage(name(i), "1.0-1"));
    listed.back()->setType('b');
  }
  for (auto _ : state) {
    state.PauseTiming();
    Repository repository;
    cpkgs_t resolved;
    for (const auto& package : listed) resolved.push_back(package.get());
    std::vector<std::unique_ptr<Package>> owned;
    state.ResumeTiming();
    std::unique_ptr<tinybind::Document> document;
    {
      const tinybind::WhiteSpaceKept kept;
      document.reset(new tinybind::Document(path));
    }
    const tinybind::ConstElement stream = document->root("stream");
    ZypperSummaryMerger(resolved, repository, owned)
        .merge(tinybind::requiredChild(stream, "install-summary"));
    benchmark::DoNotOptimize(resolved.data());
    state.PauseTiming();
    if (resolved.size() <= listed.size() || owned.empty()) {
      state.SkipWithError("the answer was not merged as generated");
    }
    document.reset();
    owned.clear();
    state.ResumeTiming();
  }
  std::remove(path);
}
BENCHMARK(BM_ZypperSummaryMerge)->Unit(benchmark::kMillisecond);

// The merge alone, over the answer parsed once.
void BM_ZypperSummaryMergeOnly(benchmark::State& state) {
  openLog();
  TiXmlDocument document;
  if (!tinybind::guardedParse(document, answer(20000)).ok()) {
    state.SkipWithError("the answer does not parse");
    return;
  }
  const tinybind::ConstElement summary =
      tinybind::requiredChild(tinybind::ConstElement(document.RootElement()), "install-summary");
  std::vector<std::unique_ptr<Package>> listed;
  for (int i = 0; i < 5000; ++i) {
    listed.emplace_back(new RPMPackage(name(i), "1.0-1"));
    listed.back()->setType('b');
  }
  for (auto _ : state) {
    state.PauseTiming();
    Repository repository;
    cpkgs_t resolved;
    for (const auto& package : listed) resolved.push_back(package.get());
    std::vector<std::unique_ptr<Package>> owned;
    state.ResumeTiming();
    ZypperSummaryMerger(resolved, repository, owned).merge(summary);
    benchmark::DoNotOptimize(resolved.data());
    state.PauseTiming();
    owned.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ZypperSummaryMergeOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
