// The answers of "rpm -qa --queryformat" that the source of installed RPM
// packages reads: the input as the brief answer (every block appended),
// then the same input as the full answer (each block replaces the brief
// record of the same name, version and architecture from this source).

#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "packages/repository.h"
#include "sources/source_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  Repository repository(fuzz::emptyRepository());
  {
    // The cache file is named only; the source's own reads are never run.
    SourceSysRPM source(&repository, fuzz::scratchDirectory() + "/rpm.cache");
    try {
      const fuzz::MemoryStream brief(data, size);
      repository.addFromCache(brief.get(), 's', Repository::add_all, &source);
      const fuzz::MemoryStream full(data, size);
      repository.addFromCache(full.get(), 's', Repository::replace_same_source, &source);
      repository.removeDeletedPackages();
    } catch (const error&) {
    }
  }
  return 0;
}
