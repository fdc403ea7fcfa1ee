// The answer of "yum info NAME": the first line of the input is the name,
// the rest the command's output lines. The version they give becomes an
// RPMPackage as the configurator's look-up makes it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "package_tools/yum/yum_configurator.h"
#include "fuzz/fuzz_support.h"
#include "packages/rpm_package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::vector<std::string> parts = fuzz::split(data, size, '\n', 2);
  if (parts.size() < 2) return 0;
  const std::string& name = parts[0];

  std::vector<std::string> lines;
  std::istringstream in(parts[1]);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string version = yumInfoVersion(lines);
  if (version.empty()) return 0;
  // A version comes from a "Version" line.
  const std::string::size_type release = version.find('-');
  if (parts[1].find(version.substr(0, release)) == std::string::npos) std::abort();

  try {
    std::unique_ptr<Package> package(new RPMPackage(name, version));
    package->setFilename("package_from_yum_info");
    package->setType('u');
  } catch (const error&) {
  }
  return 0;
}
