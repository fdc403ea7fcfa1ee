// A product inf3 file: the product, its releases, their builds and
// best-with entries.

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/build_manager.h"
#include "core/error.h"
#include "core/tinybind.h"
#include "fuzz/fuzz_support.h"
#include "self_upgrade/self_upgrade.h"

// Parses the input, saved as a scratch file, into a fresh catalogue under a fixed entry; the three
// caught exception types count as ordinary refusals, and any other ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string path = fuzz::writeScratchFile("tarvo/tarvo.inf3", data, size);
  // The braces matter: with parentheses this line would declare a function, not an object.
  BuildManager catalogue{BuildManager::ReleaseList()};
  const BuildManager::CatalogueEntry entry("tarvo", "Tarvo", "tarvo/tarvo.inf3");
  try {
    catalogue.parseProduct(entry, path);
  } catch (const error&) {
  } catch (const tinybind::err&) {
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
  }
  return 0;
}
