// The catalogue file of an update source (products.inf3 or versions.inf3):
// a product list, or a product file or a build description standing for
// the whole catalogue, read by its root as the catalogue loading reads it.
// The files the list names are not fetched (their readers have targets of
// their own).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/build_manager.h"
#include "core/error.h"
#include "core/tinybind.h"
#include "fuzz/fuzz_support.h"
#include "self_upgrade/self_upgrade.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string path = fuzz::writeScratchFile("products.inf3", data, size);
  BuildManager catalogue{BuildManager::ReleaseList()};
  std::vector<BuildManager::CatalogueEntry> products;
  std::vector<BuildManager::CatalogueEntry> addons;
  try {
    catalogue.parseCatalogueFile(path, products, addons);
  } catch (const error&) {
  } catch (const tinybind::err&) {
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
  }
  return 0;
}
