// The answer of "apt-cache policy": the first line of the input is the OS
// vendor, the second its release version, the rest the command's output.
// It is read as the release check reads it (in the pieces the command runner
// hands over) and judged, and its lines give a package look-up's candidate,
// which becomes a DebPackage as the look-up makes it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "package_tools/apt/debian_apt_configurator.h"
#include "fuzz/fuzz_support.h"
#include "packages/deb_package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::vector<std::string> parts = fuzz::split(data, size, '\n', 3);
  if (parts.size() < 3) return 0;
  const std::string& vendor = parts[0];
  const std::string& version = parts[1];
  const std::string& output = parts[2];

  AptPolicyReader reader(vendor, version);
  {
    const fuzz::MemoryStream stream(reinterpret_cast<const std::uint8_t*>(output.data()),
                                    output.size());
    forEachAptPiece(stream.get(), [&reader](const std::string& piece) { reader.piece(piece); });
  }
  // A cdrom source is only ever seen in the text (a piece may cut the
  // marker in two, so the converse does not hold).
  if (reader.result().cdromSeen && output.find("cdrom://") == std::string::npos) std::abort();
  try {
    reportAptPolicyRelease(reader.result(), vendor, version);
  } catch (const error&) {
    if (reader.result().found) std::abort();
  }

  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string candidate = aptPolicyCandidate(lines);
  if (candidate.empty()) return 0;
  if (candidate == "(none)" || output.find("Candidate: " + candidate) == std::string::npos) {
    std::abort();
  }
  try {
    const std::unique_ptr<DebPackage> package(new DebPackage("zz-extra", candidate));
    package->setFilename("package_from_apt_cache");
    package->setType('u');
  } catch (const error&) {
  }
  return 0;
}
