// The package cache file (SourceSysCache: every block of the file, full
// records included), then the repository's indexes over what it read:
// requirements resolved against the provides, conflicts, obsoletes and the
// newest installed package of each name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "sources/source_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string path = fuzz::writeScratchFile("system_packages.cache", data, size);
  Repository repository(fuzz::emptyRepository());
  {
    SourceSysCache source(&repository, path);
    try {
      source.getBrief();
      repository.resolveRequires();
      for (const Package* package : repository.pkgList()) {
        repository.getConflicts(package);
        repository.getObsoleters(package);
        repository.findSystemPackage(package->getName());
      }
    } catch (const error&) {
    }
  }
  return 0;
}
