// The rc file ".ziradizirc": every entry read and applied to a defaults-only
// options record, as the second step of building the options does it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "services/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string& home = fuzz::scratchDirectory();
  fuzz::writeScratchFile(".ziradizirc", data, size);
  Options options(home);
  try {
    options.readRcFile(home);
  } catch (const error&) {
  }
  return 0;
}
