// The guarded XML parse's depth scan against the whole guarded parse, over
// the XML files given (files, or folders searched for .inf3 and .xml files;
// by default the fixture update sources):
//   ./build/bench/xml_guard_bench [benchmark flags] [file or folder...]
// The scan's share of the parse is Scan / (GuardedParse - Scan). "Largest"
// runs both on the largest file alone.

#include <benchmark/benchmark.h>

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/xml_guard.h"

namespace {

struct Text {
  std::string path;
  std::string content;  // the guard's form: followed by NUL bytes
  std::size_t size;
};

std::vector<Text> g_texts;

void add(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  g_texts.push_back({path.string(), text + std::string(8, '\0'), text.size()});
}

void collect(const std::string& where) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(where)) {
    add(where);
    return;
  }
  for (const auto& entry : fs::recursive_directory_iterator(where)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".inf3" || extension == ".xml")) add(entry.path());
  }
}

void scan(benchmark::State& state, const std::vector<const Text*>& texts) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Text* text : texts) {
      const char* begin = text->content.data();
      benchmark::DoNotOptimize(tinybind::xml_guard_detail::firstRefused(
          begin, begin + text->size, TIXML_DEFAULT_ENCODING, tinybind::kXmlMaxDepth));
      bytes += text->size;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void guardedParse(benchmark::State& state, const std::vector<const Text*>& texts) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Text* text : texts) {
      TiXmlDocument document;
      const tinybind::ParseResult result =
          tinybind::guardedParse(document, text->content.substr(0, text->size));
      if (!result.ok()) {
        state.SkipWithError((text->path + ": " + result.description).c_str());
        return;
      }
      bytes += text->size;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) collect(argv[i]);
  } else {
    collect(ZIRADIZI_FIXTURES);
  }
  if (g_texts.empty()) {
    std::fprintf(stderr, "no XML files found\n");
    return 1;
  }
  std::vector<const Text*> all;
  for (const Text& text : g_texts) all.push_back(&text);
  const Text* largest = *std::max_element(
      all.begin(), all.end(), [](const Text* a, const Text* b) { return a->size < b->size; });
  std::printf("%zu files; the largest: %s (%zu bytes)\n", all.size(), largest->path.c_str(),
              largest->size);

  benchmark::RegisterBenchmark("Scan/All", scan, all);
  benchmark::RegisterBenchmark("GuardedParse/All", guardedParse, all);
  benchmark::RegisterBenchmark("Scan/Largest", scan, std::vector<const Text*>{largest});
  benchmark::RegisterBenchmark("GuardedParse/Largest", guardedParse,
                               std::vector<const Text*>{largest});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
