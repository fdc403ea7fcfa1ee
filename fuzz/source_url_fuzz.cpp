// Locations the user types (SourceUrl): the input as one location, with
// its file name, directory and kind read back. The file system is only
// asked whether a path exists.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sources/source_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const SourceUrl url(std::string(reinterpret_cast<const char*>(data), size));
  url.isLocal();
  url.getFileName();
  url.getDirectory();
  return 0;
}
