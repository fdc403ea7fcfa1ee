// repodata/repomd.xml of a yum repository, as the yum metadata source reads
// it when it is constructed over a local repository.

#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "core/opsys.h"
#include "core/tinybind.h"
#include "fuzz/fuzz_support.h"
#include "packages/repository.h"
#include "sources/source_repodata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string path = fuzz::writeScratchFile("repomd-fuzz/repodata/repomd.xml", data, size);
  const std::string directory = path.substr(0, path.size() - std::string("/repodata/repomd.xml").size());
  Repository repository(fuzz::emptyRepository());
  try {
    const SourceRepodata source(&repository, directory, "", "", fuzz::scratchDirectory() + "/target",
                                Opsys("Linux", "CentOS", "5.5", "x86_64", ""));
  } catch (const error&) {
  } catch (const tinybind::err&) {
  }
  return 0;
}
