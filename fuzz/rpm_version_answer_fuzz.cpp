// The answer of "rpm -q --queryformat '%{VERSION}\n' NAME", one line per
// installed instance, as the yum configurator reads the installed yum's
// version back after an update and compares it with the lowest it accepts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "configurators/yum_configurator.h"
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
  const bool below = versionTextBelow(version, "3.2.22");
  if (version.empty() && !below) std::abort();
  if (!version.empty() && versionTextBelow(version, version) &&
      version.find('-') == std::string::npos) {
    std::abort();
  }
  return 0;
}
