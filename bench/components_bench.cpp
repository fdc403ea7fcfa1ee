// The package lists of a large selection and the closure over requirements:
//
//   BM_GetPackagesToInstall/N   ComponentManager::getPackagesToInstall over
//                               N components of 10 script packages each, all
//                               selected, with 2N installed namesakes (half
//                               older, so upgraded; half of the same
//                               version, so skipped)
//   BM_PackagesReportText/N     PackagesReporter::put of that list in text
//   BM_PackagesReportXml/N      and in XML; the list also holds N/5 removers
//                               of listed names (shown as nothing) and N/5
//                               removers of installed packages no listed
//                               package is named like (shown as [R])
//   BM_MarkNeedForChecked/L/T   MarkNeedForChecked over a chain of L
//                               components, each requiring the one before it
//                               in walk order, whose last link is the one
//                               selected component, in a tree of T
//                               components
//
// N = 500 is the size of a large product (5,000 packages, 1,000 namesakes),
// L = 500 a long requirement chain. Each size is doubled so that the growth
// can be read off the times: about 2x for the lists and reports. The closure
// runs one nested walk of the tree per selected component, so it grows with
// L x T: 2x when one of the two doubles, 4x when both do.
//
//   ./build/bench/components_bench [benchmark flags]
//   ./build/bench/components_bench --smoke     (tiny sizes, for CTest)
//
// The log file is open at its usual threshold (2) in a scratch file.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "log/log.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "services/packages_reporter.h"

namespace {

constexpr int kPackagesPerComponent = 10;

// Set when a fixture is not the workload it claims to be; main then fails.
bool fixtureFailed = false;

void failFixture(benchmark::State& state, const std::string& what) {
  fixtureFailed = true;
  state.SkipWithError(what.c_str());
}

std::string scratchLogPath() {
  const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/components-bench-" + std::to_string(::getpid()) + ".log";
}

// Keeps the scratch log small; the log appends, so it starts again at 0.
void emptyLog() {
  if (::truncate(Log::getFileName().c_str(), 0) != 0) std::perror("truncate of the scratch log");
}

std::string scriptFile(const std::string& name, const std::string& version,
                       const std::string& build) {
  return name + "_v" + version + "_build" + build + "_os_Debian_12_i386.sh";
}

// One product's selected components with their script packages, the
// repository of their header list and the installed namesakes. The
// repository does not own its packages: they live here.
class SelectedProduct {
 public:
  explicit SelectedProduct(int components) : build_(component_test::buildOf("tarvo")) {
    int serial = 0;
    for (int c = 0; c < components; ++c) {
      const std::string componentName = "comp" + std::to_string(c);
      boost::shared_ptr<RkComponent> component = manager_.createComponent(
          build_, componentName, "Component " + std::to_string(c), "", {});
      component->status = 1;
      component->selected = true;
      for (int p = 0; p < kPackagesPerComponent; ++p, ++serial) {
        const std::string name = "zf-" + componentName + "-p" + std::to_string(p);
        Package* package =
            keep(Package::createPackageObject(name, "2.0-1", scriptFile(name, "2.0", "1")), 'b');
        package->setSize(std::to_string(1000 + serial));
        repository_.addPackage(package, nullptr);
        component->packages.push_back(package);
        // Every fifth package has an installed namesake: alternately older
        // (upgraded) and of the same version (left out).
        if (serial % 5 == 0) {
          const bool older = (serial / 5) % 2 == 0;
          repository_.addPackage(keep(new Package(name, older ? "1.0-1" : "2.0-1"), 's'), nullptr);
          // One namesake in ten, an upgraded one, also gets a remover.
          if ((serial / 5) % 10 == 2) removedNames_.push_back(name);
        }
      }
      manager_.nodes.push_back(component);
    }
    // Installed packages no build package is named like, each removed.
    for (int r = 0; r < components / 5; ++r) {
      const std::string name = "zf-retired" + std::to_string(r);
      repository_.addPackage(keep(new Package(name, "1.0-1"), 's'), nullptr);
      removedNames_.push_back(name);
    }
  }

  ComponentManager& manager() { return manager_; }
  const Repository& repository() const { return repository_; }
  Repository* mutableRepository() { return &repository_; }
  int installedCount() const {
    int n = 0;
    for (const Package* p : repository_.pkgList()) n += p->getType() == 's';
    return n;
  }

  // The list of the selection followed by the removers, as the report gets it.
  cpkgs_t reportList() {
    cpkgs_t list;
    manager_.getPackagesToInstall(list, &repository_, nullptr);
    for (const std::string& name : removedNames_) list.push_back(repository_.addRemoverFor(name));
    return list;
  }

 private:
  Package* keep(Package* package, char type) {
    owned_.emplace_back(package);
    package->setType(type);
    package->setArch("i386");
    // The readers give every package its self-provide, which obsoletes match.
    package->addProvide(std::string(package->getName()) + " = " +
                        package->getVersion().getFullVersion());
    return package;
  }

  std::vector<std::unique_ptr<Package>> owned_;
  Repository repository_;
  ComponentManager manager_;
  boost::shared_ptr<Build> build_;
  std::vector<std::string> removedNames_;
};

void BM_GetPackagesToInstall(benchmark::State& state) {
  const int components = static_cast<int>(state.range(0));
  SelectedProduct product(components);
  cpkgs_t list;
  product.manager().getPackagesToInstall(list, &product.repository(), nullptr);
  // Every package but the installed namesakes of the same version (half of
  // the installed packages that are not retired ones).
  const int namesakes = product.installedCount() - components / 5;
  const std::size_t expected =
      static_cast<std::size_t>(components * kPackagesPerComponent - namesakes / 2);
  if (list.size() != expected) {
    failFixture(state, "the list holds " + std::to_string(list.size()) + " packages, not " +
                           std::to_string(expected));
    return;
  }
  for (auto _ : state) {
    cpkgs_t result;
    product.manager().getPackagesToInstall(result, &product.repository(), nullptr);
    benchmark::DoNotOptimize(result.data());
    state.PauseTiming();
    emptyLog();
    state.ResumeTiming();
  }
  state.counters["packages"] = static_cast<double>(list.size());
  state.counters["installed"] = product.installedCount();
  state.SetComplexityN(components);
}

std::size_t countOf(const std::string& text, const char* piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++n;
  }
  return n;
}

void reportBench(benchmark::State& state, bool xml) {
  const int components = static_cast<int>(state.range(0));
  SelectedProduct product(components);
  const cpkgs_t list = product.reportList();
  emptyLog();
  Reporter::xml_output = xml;
  PackagesReporter report(list, product.mutableRepository());
  std::ostringstream first;
  report.put(first);
  // The report shows every path: installs, upgrades and removals.
  const std::string text = first.str();
  const std::size_t upgrades = countOf(text, xml ? "action=\"upgrade\"" : ". [U] ");
  const std::size_t removals = countOf(text, xml ? "action=\"remove\"" : ". [R] ");
  if (upgrades == 0 || removals != static_cast<std::size_t>(components / 5)) {
    Reporter::xml_output = false;
    failFixture(state, "report with " + std::to_string(upgrades) + " upgrades and " +
                           std::to_string(removals) + " removals");
    return;
  }
  for (auto _ : state) {
    std::ostringstream out;
    report.put(out);
    benchmark::DoNotOptimize(out.tellp());
  }
  Reporter::xml_output = false;
  state.counters["entries"] = static_cast<double>(list.size());
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetComplexityN(components);
}

void BM_PackagesReportText(benchmark::State& state) { reportBench(state, false); }
void BM_PackagesReportXml(benchmark::State& state) { reportBench(state, true); }

// A tree of `total` components whose last `chain` components form the
// requirement chain: each requires the one before it in walk order, so the
// closure meets every requirement behind the component it follows.
class RequirementChain {
 public:
  RequirementChain(int chain, int total) : build_(component_test::buildOf("tarvo")) {
    for (int c = 0; c < total; ++c) {
      const std::string name = "c" + std::to_string(c);
      boost::shared_ptr<RkComponent> component =
          manager_.createComponent(build_, name, "Component " + std::to_string(c), "", {});
      component->status = 1;
      if (c > total - chain) component->requiredNames.push_back("c" + std::to_string(c - 1));
      if (c >= total - chain) links_.push_back(component.get());
      manager_.nodes.push_back(component);
    }
  }

  // Only the chain's last link selected.
  void reset() {
    for (const boost::shared_ptr<RkComponent>& c : manager_.components) c->selected = false;
    links_.back()->selected = true;
  }
  bool allLinksSelected() const {
    for (const RkComponent* c : links_) {
      if (!c->selected) return false;
    }
    return true;
  }
  int selectedCount() const {
    int n = 0;
    for (const boost::shared_ptr<RkComponent>& c : manager_.components) n += c->selected;
    return n;
  }
  ComponentManager& manager() { return manager_; }

 private:
  ComponentManager manager_;
  boost::shared_ptr<Build> build_;
  std::vector<RkComponent*> links_;
};

void BM_MarkNeedForChecked(benchmark::State& state) {
  const int chain = static_cast<int>(state.range(0));
  const int total = static_cast<int>(state.range(1));
  RequirementChain tree(chain, total);
  tree.reset();
  {
    ComponentManager::MarkNeedForChecked closure(&tree.manager());
    tree.manager().accept(closure);
  }
  if (!tree.allLinksSelected() || tree.selectedCount() != chain) {
    failFixture(state, "the closure selected " + std::to_string(tree.selectedCount()) +
                           " components, not the chain of " + std::to_string(chain));
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
    ComponentManager::MarkNeedForChecked closure(&tree.manager());
    tree.manager().accept(closure);
  }
  state.SetComplexityN(static_cast<int64_t>(chain) * total);
}

void registerAll(bool smoke) {
  const std::vector<int64_t> sizes =
      smoke ? std::vector<int64_t>{5, 10} : std::vector<int64_t>{125, 250, 500, 1000};
  struct Named {
    const char* name;
    void (*function)(benchmark::State&);
  };
  const Named lists[] = {{"BM_GetPackagesToInstall", BM_GetPackagesToInstall},
                         {"BM_PackagesReportText", BM_PackagesReportText},
                         {"BM_PackagesReportXml", BM_PackagesReportXml}};
  for (const Named& list : lists) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(list.name, list.function);
    for (int64_t n : sizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
  }
  // The chain and the tree doubled together (the chain is the whole tree),
  // the chain alone in a fixed tree, the tree alone around a fixed chain.
  benchmark::internal::Benchmark* closure =
      benchmark::RegisterBenchmark("BM_MarkNeedForChecked", BM_MarkNeedForChecked);
  if (smoke) {
    closure->Args({5, 5})->Args({5, 10});
  } else {
    for (int64_t n : {125, 250, 500, 1000}) closure->Args({n, n});
    for (int64_t n : {250, 500}) closure->Args({n, 1000});
    for (int64_t n : {1000, 2000}) closure->Args({125, n});
  }
  closure->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  const std::string logPath = scratchLogPath();
  Log::setFileThreshold(2);
  Log::open(logPath, true);
  registerAll(smoke);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ::unlink(logPath.c_str());
  return fixtureFailed ? 1 : 0;
}
