// The "index" files of the FreeBSD "distfiles" and "packages" directories,
// which the mirror reads from the update source and whose every line it
// fetches. The entries must be exactly the input's non-empty lines, in
// order, each without its line end: an empty entry would fetch the
// directory itself, and a line end inside one would reach the URL.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/mirror_build.h"
#include "core/error.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string path = fuzz::writeScratchFile("mirror/index", data, size);
  std::vector<std::string> entries;
  try {
    entries = readMirrorIndex(path);
  } catch (const error&) {
    std::abort();  // the file is there and readable
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::string::size_type start = 0; start < text.size();) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (entries != lines) std::abort();
  return 0;
}
