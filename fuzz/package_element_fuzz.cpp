// The "package" element of a build description (Package::createFromXml):
// the root element of the input, read alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/tinybind.h"
#include "fuzz/fuzz_support.h"
#include "packages/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string path = fuzz::writeScratchFile("package.xml", data, size);
  try {
    const tinybind::Document document(path);
    const std::unique_ptr<Package> package(Package::createFromXml(*document.root().get()));
  } catch (const error&) {
  } catch (const tinybind::err&) {
  }
  return 0;
}
