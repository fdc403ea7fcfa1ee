// The component page's tree, markup and scripts, rendered from a generated
// get_components_list answer:
//
//   BM_ComponentTree/1000, /2000   one product of that many components: 50
//                                  groups three levels deep (10 outer groups,
//                                  each with 2 middle groups holding one inner
//                                  group), 20 alternative groups of two
//                                  members, the other components spread over
//                                  the groups of every level. Every component
//                                  adds a counting line to each enclosing
//                                  group, so the cost is components x depth:
//                                  expect the 2,000 row to take about twice
//                                  the 1,000 row.
//
// Each iteration builds its page variables afresh, as a request does, so
// the strings' growth maps fresh pages from the kernel (glibc serves blocks
// above its mmap threshold from mmap). Where page faults are dear (a
// virtual machine) they can dominate; running with
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=268435456
// shows the rendering alone.

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "core/xml_guard.h"
#include "webserver/pages/component_tree.h"

namespace {

std::string componentXml(int n) {
  const char* actions[] = {"install", "update", "up2date"};
  return "<component id=\"c" + std::to_string(n) + "\" action=\"" + actions[n % 3] + "\"><description>Component " +
         std::to_string(n) + "</description></component>";
}

std::string answer(int components) {
  const int alternatives = 20;
  int regular = components - 2 * alternatives;
  // 50 groups: index 0..9 outer, 10..29 middle, 30..49 inner; components go
  // round-robin into them.
  std::vector<std::string> groupBodies(50);
  for (int i = 0; i < regular; ++i) groupBodies[i % 50] += componentXml(i);
  int member = regular;
  for (int a = 0; a < alternatives; ++a) {
    std::string alt = "<alternative_components name=\"alt" + std::to_string(a) + "\" description=\"Choice " +
                      std::to_string(a) + "\">";
    alt += componentXml(member++);
    alt += componentXml(member++);
    alt += "</alternative_components>";
    groupBodies[30 + a] += alt;
  }
  auto group = [](int index, const std::string& inner) {
    return "<group name=\"g" + std::to_string(index) + "\" description=\"Group " + std::to_string(index) + "\">" +
           inner + "</group>";
  };
  std::string tree;
  for (int outer = 0; outer < 10; ++outer) {
    std::string middles;
    for (int m = 0; m < 2; ++m) {
      const int middle = 10 + outer * 2 + m;
      const int inner = 30 + outer * 2 + m;
      middles += group(middle, groupBodies[middle] + group(inner, groupBodies[inner]));
    }
    tree += group(outer, groupBodies[outer] + middles);
  }
  return "<ziradizi status=\"ok\"><products><product id=\"tarvo\" name=\"Tarvo\" action=\"upgrade\"><components>" +
         tree + "</components></product></products></ziradizi>";
}

void BM_ComponentTree(benchmark::State& state) {
  TiXmlDocument document;
  if (!tinybind::guardedParse(document, answer(static_cast<int>(state.range(0)))).ok()) {
    state.SkipWithError("the generated answer does not parse");
    return;
  }
  const TiXmlElement* product =
      document.RootElement()->FirstChildElement("products")->FirstChildElement("product");
  std::size_t bytes = 0;
  for (auto _ : state) {
    PageVars vars;
    renderProduct(product, vars, kSelectMode);
    bytes = 0;
    for (const auto& entry : vars) bytes += entry.second.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ComponentTree)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
