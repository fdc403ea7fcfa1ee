// An addon inf3 file: its addons with their compatibility entries and
// builds. The reader logs the faults of the file and keeps what it read
// before them; it throws nothing for them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/build_manager.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string path = fuzz::writeScratchFile("addons/backup.inf3", data, size);
  BuildManager catalogue{BuildManager::ReleaseList()};
  BuildManager::CatalogueEntry entry("backup", "Backup", "addons/backup.inf3");
  entry.lazy = size > 0 && (data[0] & 1) != 0;
  catalogue.parseAddon(entry, path);
  return 0;
}
