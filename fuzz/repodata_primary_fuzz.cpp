// The primary file of a yum repository (the package list), read element by
// element by the brief read of the yum metadata source. The system is a
// CentOS 5, so that the epoch rule is exercised too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/opsys.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/repodata_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  fuzz::readRepodata(std::string(reinterpret_cast<const char*>(data), size), std::string(), false,
                     Opsys("Linux", "CentOS", "5.5", "x86_64", ""));
  return 0;
}
