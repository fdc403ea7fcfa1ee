#ifndef ZIRADIZI_FUZZ_REPODATA_SUPPORT_H
#define ZIRADIZI_FUZZ_REPODATA_SUPPORT_H

// The scaffolding of the yum metadata targets: a local repository below the
// scratch directory whose repomd.xml names plain (uncompressed) primary and
// filelists files without checksums, so that no command runs and every
// input is read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

namespace fuzz {

// Writes repodata/repomd.xml of the repository "repodata-fuzz" and returns
// the repository's directory.
inline std::string writeRepodataRepository() {
  static const std::string repomd =
      "<repomd><data type=\"primary\"><location href=\"repodata/primary.xml\"/></data>"
      "<data type=\"filelists\"><location href=\"repodata/filelists.xml\"/></data></repomd>\n";
  const std::string path = writeScratchFile(
      "repodata-fuzz/repodata/repomd.xml", reinterpret_cast<const std::uint8_t*>(repomd.data()),
      repomd.size());
  return path.substr(0, path.size() - std::string("/repodata/repomd.xml").size());
}

inline void writeRepodataFile(const std::string& name, const std::string& text) {
  writeScratchFile("repodata-fuzz/repodata/" + name,
                   reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace fuzz

#endif
