// The ".md5sum" file of a new installer, downloaded from the update source,
// as the self-upgrade reads it: the answer is the first word of the file's
// head, checked here against a plain scan of the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "self_upgrade/self_upgrade.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string path = fuzz::writeScratchFile("sum.md5sum", data, size);
  const std::string word = SelfUpgrade::readMd5sumFile(path);

  // Only the first 4096 bytes are read.
  const std::string head(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096);
  std::size_t start = 0;
  while (start < head.size() && isBlank(head[start])) ++start;
  std::size_t end = start;
  while (end < head.size() && !isBlank(head[end])) ++end;
  if (word != head.substr(start, end - start)) std::abort();
  return 0;
}
