// The web front end's page building:
//
//   BM_FeedEncoding          the progress feed of a worst-case console delta:
//                            262,144 raw control characters, which the back
//                            end leaves raw and the feed writes as \u00XX
//                            (about 1.6 MB of JSON); bytes/s is the JSON
//                            written. Expect well under 50 ms.
//   BM_PreferencesTemplate   expandTemplate of the preferences page with
//                            every variable set, per call.

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <string>

#include "core/xml_guard.h"
#include "webserver/pages/preferences.h"
#include "webserver/pages/progress_feed.h"
#include "webserver/pages/reply.h"

namespace {

void BM_FeedEncoding(benchmark::State& state) {
  const std::string literal = "\"" + std::string(262144, '\x1b') + "\"";
  TiXmlDocument document;
  auto* root = new TiXmlElement("ziradizi");
  root->SetAttribute("status", "ok");
  auto* products = new TiXmlElement("products");
  auto* product = new TiXmlElement("product");
  product->SetAttribute("id", "tarvo");
  auto* progress = new TiXmlElement("progress");
  progress->SetAttribute("status", "in_progress");
  progress->SetAttribute("percentage", "42");
  product->LinkEndChild(progress);
  products->LinkEndChild(product);
  root->LinkEndChild(products);
  auto* console = new TiXmlElement("console");
  console->LinkEndChild(new TiXmlText(literal));
  root->LinkEndChild(console);
  document.LinkEndChild(root);
  std::size_t written = 0;
  for (auto _ : state) {
    std::string feed = progressFeedText(root->FirstChildElement());
    written = feed.size();
    benchmark::DoNotOptimize(feed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
  state.counters["json_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_FeedEncoding)->Unit(benchmark::kMillisecond);

void BM_PreferencesTemplate(benchmark::State& state) {
  // Every "{@name}" of the template gets a value of 40 bytes.
  PageVars vars;
  const std::string& templ = preferencesTemplate();
  for (std::size_t at = templ.find("{@"); at != std::string::npos; at = templ.find("{@", at + 2)) {
    const std::size_t end = templ.find('}', at);
    vars[templ.substr(at + 2, end - at - 2)] = std::string(40, 'v');
  }
  std::size_t written = 0;
  for (auto _ : state) {
    std::string out;
    expandTemplateTo(out, templ.data(), templ.size(), &vars);
    written = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["page_bytes"] = static_cast<double>(written);
  state.counters["variables"] = static_cast<double>(vars.size());
}
BENCHMARK(BM_PreferencesTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
