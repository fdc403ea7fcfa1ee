// Costs of the catalogue and the log on the paths every run takes: building
// the English catalogue, looking texts up, writing log lines to a file and
// filtering child-process output.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "messages/english_tables.h"
#include "messages/messages.h"

namespace {

void BM_BuildEnglishCatalogue(benchmark::State& state) {
  for (auto _ : state) {
    Messages::messages_rep rep("en_US");
    benchmark::DoNotOptimize(&rep);
  }
}
BENCHMARK(BM_BuildEnglishCatalogue)->Unit(benchmark::kMicrosecond);

// A catalogue with a translation laid over the English texts, as at start-up
// under that locale and at each language switch of the web interface.
void BM_BuildTranslatedCatalogue(benchmark::State& state, const char* locale) {
  for (auto _ : state) {
    Messages::messages_rep rep(locale);
    benchmark::DoNotOptimize(&rep);
  }
}
BENCHMARK_CAPTURE(BM_BuildTranslatedCatalogue, German, "de_DE.UTF-8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildTranslatedCatalogue, Italian, "it_IT.UTF-8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildTranslatedCatalogue, Japanese, "ja_JP.UTF-8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildTranslatedCatalogue, Dutch, "nl_NL.UTF-8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildTranslatedCatalogue, Russian, "ru_RU.UTF-8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildTranslatedCatalogue, SimplifiedChinese, "zh_CN.UTF-8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildTranslatedCatalogue, TraditionalChinese, "zh_TW.UTF-8")->Unit(benchmark::kMicrosecond);

void BM_LookUpPresentKey(benchmark::State& state) {
  std::vector<const char*> keys;
  for (const MessageTable* table : {&english_general, &english_web, &english_errors}) {
    for (std::size_t i = 0; i < table->size && keys.size() < 1000; ++i) {
      keys.push_back(table->entries[i].key);
    }
  }
  while (keys.size() < 1000) keys.push_back(keys[keys.size() % 671]);
  Messages::messages_rep rep("en_US");
  for (auto _ : state) {
    for (const char* key : keys) benchmark::DoNotOptimize(&rep.getMessage(key));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_LookUpPresentKey);

std::string scratch_log_path() {
  const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/ziradizi-bench-" + std::to_string(::getpid()) + ".log";
}

// Three pieces per line at level 2, each flushed to the file as it comes.
void BM_LogLineToFile(benchmark::State& state) {
  const std::string path = scratch_log_path();
  Log::open(path, true);
  for (auto _ : state) {
    LogStream(2) << "Executing: " << "rpm -q zlib" << std::endl;
  }
  state.SetItemsProcessed(state.iterations() * 3);
  ::unlink(path.c_str());
}
BENCHMARK(BM_LogLineToFile);

// Child output of mixed bytes (text, tabs, carriage returns, UTF-8) through
// the raw writer into the log file.
void BM_RawWriterMiB(benchmark::State& state) {
  const std::string path = scratch_log_path();
  Log::open(path, true);
  const std::string pattern = "Installing package\t[####    ] 50%\r\xC3\xA9t\xC3\xA9\n";
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += pattern;
  chunk.resize(1u << 20);
  for (auto _ : state) {
    LogStream line(2);
    line.write(chunk.data(), static_cast<int>(chunk.size()));
    state.PauseTiming();
    // Keep the scratch file small; the log appends, so it starts again at 0.
    if (::truncate(path.c_str(), 0) != 0) state.SkipWithError("cannot truncate the scratch log");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
  ::unlink(path.c_str());
}
BENCHMARK(BM_RawWriterMiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
