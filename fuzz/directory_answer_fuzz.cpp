// rpm's answer to the directory source's batched query: the input as the
// answer about as many files as it has "X:" lines, then about one file
// more. A batch is taken only whole: an answer that is taken gives exactly
// one package per file, and one that is refused gives nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "packages/package.h"
#include "sources/source_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string answer(reinterpret_cast<const char*>(data), size);
  std::size_t ends = 0;
  for (std::size_t at = answer.find("X:\n"); at != std::string::npos; at = answer.find("X:\n", at + 1)) {
    if (at == 0 || answer[at - 1] == '\n') ++ends;
  }
  for (const std::size_t count : {ends, ends + 1}) {
    std::vector<std::unique_ptr<Package>> packages;
    const bool taken = SourceDirectory::readQueryAnswer(answer, count, packages);
    if (!taken && !packages.empty()) std::abort();
    if (taken && (count != ends || packages.size() != count)) std::abort();
    for (const std::unique_ptr<Package>& package : packages) {
      if (!package || !package->hasVersion() || package->getType() != 'n' || package->getSource() != nullptr) {
        std::abort();
      }
    }
  }
  return 0;
}
