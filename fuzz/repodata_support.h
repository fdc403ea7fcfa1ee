#ifndef ZIRADIZI_FUZZ_REPODATA_SUPPORT_H
#define ZIRADIZI_FUZZ_REPODATA_SUPPORT_H

// The scaffolding of the yum metadata targets: a local repository below the
// scratch directory whose repomd.xml names plain (uncompressed) primary and
// filelists files without checksums, so that no command runs and every
// input is read, and the reads of a yum metadata source over it.

#include <string>

#include "core/error.h"
#include "core/opsys.h"
#include "core/tinybind.h"
#include "fuzz/fuzz_support.h"
#include "packages/repository.h"
#include "sources/source_repodata.h"

namespace fuzz {

// Writes the repository with the two files, then runs the brief read (the
// full read too when `full` is set) of a source over it on a system `os`.
// The readers' own failures are expected.
inline void readRepodata(const std::string& primary, const std::string& filelists, bool full,
                         const Opsys& os) {
  static const std::string repomd =
      "<repomd><data type=\"primary\"><location href=\"repodata/primary.xml\"/></data>"
      "<data type=\"filelists\"><location href=\"repodata/filelists.xml\"/></data></repomd>\n";
  auto write = [](const std::string& name, const std::string& text) {
    return writeScratchFile("repodata-fuzz/repodata/" + name,
                            reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  const std::string path = write("repomd.xml", repomd);
  write("primary.xml", primary);
  write("filelists.xml", filelists);
  const std::string directory = path.substr(0, path.size() - std::string("/repodata/repomd.xml").size());
  Repository repository(emptyRepository());
  SourceRepodata source(&repository, directory, "", "", scratchDirectory() + "/target", os);
  try {
    if (full) {
      source.getFull();
    } else {
      source.getBrief();
    }
  } catch (const error&) {
  } catch (const tinybind::err&) {
  }
}

}  // namespace fuzz

#endif
