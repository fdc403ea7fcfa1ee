// The answer of "rpm -q --queryformat '%{VERSION}\n' NAME", one line per
// installed instance, as the yum configurator reads the installed yum's
// version back after an update and compares it with the lowest it accepts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "package_tools/yum/yum_configurator.h"
#include "core/version.h"
#include "fuzz/fuzz_support.h"
#include "sources/source_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  std::vector<std::string> lines;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  const std::string version = SourceSysRPM::installedVersionOfAnswer(lines);
  if (!version.empty()) {
    for (const std::string& line : lines) {
      if (line != version) std::abort();
    }
  }
  // What is no version is below any version; a version is never below
  // itself.
  bool accepted = !version.empty();
  try {
    if (accepted) Version{version};
  } catch (const error&) {
    accepted = false;
  }
  if (!accepted && !versionTextBelow(version, "3.2.22")) std::abort();
  if (accepted && versionTextBelow(version, version)) std::abort();
  return 0;
}
