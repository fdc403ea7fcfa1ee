// The filelists file of a yum repository, read element by element by the
// full read of the yum metadata source into the packages of the brief read.
// The input is the primary file, a form feed, and the filelists file, so
// that the package checksums of both can agree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/opsys.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/repodata_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::vector<std::string> parts = fuzz::split(data, size, '\f', 2);
  fuzz::readRepodata(parts[0], parts.size() < 2 ? std::string() : parts[1], true,
                     Opsys("Linux", "Debian", "12", "x86_64", ""));
  return 0;
}
