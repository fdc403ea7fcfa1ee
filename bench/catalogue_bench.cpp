// Loading a large catalogue from a local update source: BuildManager's
// construction (the product list, 40 product files and one addon file), then
// the installation state of every release and the removal of the releases
// that cannot be installed, with a fixed set of installed packages.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/build_manager.h"
#include "catalogue/tests/fake_package_lookup.h"
#include "core/opsys.h"
#include "log/log.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

// Must stay a multiple of 10 plus at least 2 for the last installed product to have its
// incompatible partner: products 1, 11, 21 and 31 name 0, 10, 20 and 30, the ones the benchmark
// installs.
constexpr int kProducts = 40;
constexpr int kReleases = 25;

// Each row is OS name, vendor, version and architecture, the order writeProduct reads them in. The
// first row equals the system the benchmark asks about. A new row also needs the factor 4 in the
// "builds" counter changed.
const char* const kBuilds[4][4] = {{"Linux", "Debian", "12", "x86_64"},
                                   {"Linux", "CentOS", "7", "x86_64"},
                                   {"Linux", "Ubuntu", "22.04", "x86_64"},
                                   {"FreeBSD", "FreeBSD", "13.2", "amd64"}};

// A scratch update source, removed at the end of the run.
class GeneratedSource {
 public:
  // Writes the whole tree before any reader exists; `list` stays open across the product loop and
  // is flushed when the constructor returns.
  GeneratedSource() {
    char pattern[] = "/tmp/catalogue-bench.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    root_ = pattern;
    std::ofstream list(root_ + "/products.inf3");
    list << "<?xml version=\"1.0\"?>\n<vendors>\n  <vendor><products>\n";
    for (int p = 0; p < kProducts; ++p) {
      const std::string id = "product" + std::to_string(p);
      list << "    <product id=\"" << id << "\" name=\"Product " << p << "\" reference=\"" << id << "/"
           << id << ".inf3\">";
      if (p % 10 == 1) list << "<incompatible_with prod_id=\"product" << p - 1 << "\"/>";
      list << "</product>\n";
      writeProduct(id);
    }
    list << "    <addon id=\"extra\" reference=\"addons/extra.inf3\"/>\n  </products></vendor>\n</vendors>\n";
    // An ofstream does not create missing directories, so this comes before the addon file is
    // opened.
    std::filesystem::create_directories(root_ + "/addons");
    std::ofstream(root_ + "/addons/extra.inf3")
        << "<addon><release id=\"extra-1\" version=\"1\"><compatibility_info>"
           "<compatible product_id=\"product0\" from_version=\"1.0\" to_version=\"9.0\"/>"
           "</compatibility_info><build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" "
           "os_arch=\"x86_64\" config=\"extra/1/debian.build.inf3\"/></release></addon>\n";
  }
  // The benchmark's target directory lies below the root, so it goes too.
  ~GeneratedSource() { std::filesystem::remove_all(root_); }

  const std::string& root() const { return root_; }

 private:
  void writeProduct(const std::string& id) {
    std::filesystem::create_directories(root_ + "/" + id);
    std::ofstream out(root_ + "/" + id + "/" + id + ".inf3");
    out << "<?xml version=\"1.0\"?>\n<product id=\"" << id << "\">\n  <keypackages><keypackage>" << id
        << "-core</keypackage><upgrade_code>UC-" << id << "</upgrade_code></keypackages>\n"
        << "  <active_icon src=\"icons/" << id << ".png\"/>\n";
    for (int r = 0; r < kReleases; ++r) {
      // Ten minor versions per major one: r = 0 gives 1.0.0, r = 9 gives 1.9.0, r = 10 gives 2.0.0
      // and the last, r = 24, gives 3.4.0.
      const std::string version = std::to_string(1 + r / 10) + "." + std::to_string(r % 10) + ".0";
      out << "  <release id=\"" << id << "_" << r << "\" name=\"" << id << " " << version
          << "\" version=\"" << version << "\" upgrade_allowed_from=\"1.0.0\">\n";
      for (const auto& b : kBuilds) {
        out << "    <build os_name=\"" << b[0] << "\" os_vendor=\"" << b[1] << "\" os_version=\"" << b[2]
            << "\" os_arch=\"" << b[3] << "\" config=\"" << version << "/" << b[1] << "-" << b[2]
            << ".build.inf3\"/>\n";
      }
      out << "    <compatibility_info><best_with product_id=\"product0\"><version>1.0.0</version>"
             "</best_with></compatibility_info>\n  </release>\n";
    }
    out << "</product>\n";
  }

  std::string root_;
};

// The source, the lookup and the system are built once, outside the timed loop, so that writing
// the files is not measured.
void BM_LoadCatalogueAndComputeState(benchmark::State& state) {
  const GeneratedSource source;
  const std::string target = source.root() + "/target";
  // Every tenth product is installed at a middle version.
  catalogue_test::FakePackageLookup::Installed installed;
  // The name must match the keypackage text of writeProduct, "<id>-core". This gives four
  // packages, for products 0, 10, 20 and 30, at the version of release r = 10.
  for (int p = 0; p < kProducts; p += 10) installed.push_back({"product" + std::to_string(p) + "-core", "2.0.0"});
  const catalogue_test::FakePackageLookup lookup(installed);
  const Opsys os("Linux", "Debian", "12", "x86_64", "");
  const std::string noVersionFiles = source.root() + "/no-version-files";

  std::size_t kept = 0;
  // Removal changes the catalogue, so each pass loads a new one; the states are computed first
  // because the removal relies on them.
  for (auto _ : state) {
    const SourceUrl url(source.root());
    const FileFetcher fetcher(url, target);
    BuildManager catalogue(fetcher, url.getFileName());
    catalogue.checkReleasesActuality(&lookup, os, noVersionFiles);
    catalogue.removeNotActualReleases();
    kept = catalogue.releases.size();
    benchmark::DoNotOptimize(kept);
  }
  state.counters["releases_kept"] = static_cast<double>(kept);
  // 40 x 25 x 4 = 4000; the addon's single build is not counted.
  state.counters["builds"] = kProducts * kReleases * 4;
}
BENCHMARK(BM_LoadCatalogueAndComputeState)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
