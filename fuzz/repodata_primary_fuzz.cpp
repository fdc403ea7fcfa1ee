// The primary file of a yum repository (the package list), read element by
// element by the brief read of the yum metadata source. The system is a
// CentOS 5, so that the epoch rule is exercised too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/error.h"
#include "core/opsys.h"
#include "core/tinybind.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/repodata_support.h"
#include "packages/repository.h"
#include "sources/source_repodata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string directory = fuzz::writeRepodataRepository();
  fuzz::writeRepodataFile("primary.xml", std::string(reinterpret_cast<const char*>(data), size));
  Repository repository(fuzz::emptyRepository());
  {
    SourceRepodata source(&repository, directory, "", "", fuzz::scratchDirectory() + "/target",
                          Opsys("Linux", "CentOS", "5.5", "x86_64", ""));
    try {
      source.getBrief();
    } catch (const error&) {
    } catch (const tinybind::err&) {
    }
  }
  return 0;
}
