// The answer of "dpkg-query --show" in the format of the brief read of the
// source of installed Debian packages: the blocks of installed packages
// kept, then read as package cache blocks of DebPackages, then the newest
// installed package of each name (the Debian version order).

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
  Repository repository(fuzz::emptyRepository());
  {
    SourceSysDeb source(&repository);
    try {
      const fuzz::MemoryStream answer(data, size);
      std::string blocks = SourceSysDeb::installedBlocks(answer.get());
      source.addInstalledBlocks(blocks);
      for (const Package* package : repository.pkgList()) {
        repository.findSystemPackage(package->getName());
      }
    } catch (const error&) {
    }
  }
  return 0;
}
