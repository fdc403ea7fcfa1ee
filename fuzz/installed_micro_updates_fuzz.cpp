// The installed micro-updates file ("~/.ziradizi/microupdates.xml"): loaded,
// then saved again (only the latest release of each product, its highest
// patch), both in the scratch directory.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/tinybind.h"
#include "fuzz/fuzz_support.h"
#include "micro_updates/mu_installed_db.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  static const bool once = [] {
    MUInstalledDB::setDbPath(fuzz::scratchDirectory() + "/none/microupdates.xml");
    return true;
  }();
  (void)once;
  const std::string path = fuzz::writeScratchFile("home/.ziradizi/microupdates.xml", data, size);
  MUInstalledDB db;
  try {
    db.load(path);
    db.keepLatestPatches();
    db.save_db_to_file(fuzz::scratchDirectory() + "/home/.ziradizi/saved.xml");
  } catch (const error&) {
  } catch (const tinybind::err&) {
  }
  return 0;
}
