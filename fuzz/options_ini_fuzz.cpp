// The per-product settings file "<home>/.ziradizi/options.ini", read into a
// defaults-only options record.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "services/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string& home = fuzz::scratchDirectory();
  fuzz::writeScratchFile(".ziradizi/options.ini", data, size);
  Options options(home);
  try {
    options.readComponentSettings(home);
  } catch (const error&) {
  }
  return 0;
}
