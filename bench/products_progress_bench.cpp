// Cost of one read of the installation progress by the web back end: the
// guarded reader holds the progress mutex for one walk of the package
// table, during which the installation thread cannot report, so it must stay
// well under a millisecond for a large installation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/products_progress.h"

// The table holds releases by shared pointer and reads only their name.
class Release {
 public:
  explicit Release(std::string releaseName) : name(std::move(releaseName)) {}
  std::string name;
};

namespace {

const int kPackages = 5000;
const int kReleases = 20;

// 5,000 packages spread over 20 releases, at mixed stages; the page's list
// is kept from one read to the next, as the back end keeps it.
void BM_GuardedProgressRead(benchmark::State& state) {
  std::vector<boost::shared_ptr<Release>> releases;
  for (int r = 0; r < kReleases; ++r) releases.emplace_back(new Release("R" + std::to_string(r)));
  ProductsProgress progress;
  for (int p = 0; p < kPackages; ++p) {
    const std::string name = "package-" + std::to_string(p);
    progress.add_product_package(releases[p % kReleases], name);
    progress.set_progress(p % 4 == 2 ? 1 : p % 4, name);
  }
  progress.setInstallRunning();
  std::vector<ProductsProgress::ReleaseProgress> list;
  for (auto _ : state) {
    if (!ProductsProgress::currentProgress(list)) state.SkipWithError("no instance");
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["releases"] = static_cast<double>(list.size());
}
BENCHMARK(BM_GuardedProgressRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
