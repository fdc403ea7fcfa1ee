// up2date's sources file as the up2date configurator reads it, with one
// product line built from outside text: the first line of the input is the
// release id of a build description, the second a directory URL of the
// update source, the rest the sources file. The file's lines are read
// trimmed; the product line is refused exactly when a value holds a control
// byte, and the block appended for it holds it once, unless the file has
// it already.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "package_tools/up2date/up2date_configurator.h"
#include "core/utils.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::vector<std::string> parts = fuzz::split(data, size, '\n', 3);
  if (parts.size() < 3) return 0;
  const std::string& releaseId = parts[0];
  const std::string& url = parts[1];

  std::istringstream file(parts[2]);
  const std::set<std::string> existing = readUp2dateSourcesLines(file);
  for (const std::string& line : existing) {
    if (line != trim(line) || line.find('\n') != std::string::npos) std::abort();
  }

  std::string line;
  try {
    line = up2dateSourceLine(!url.empty() && url[0] == '/', releaseId, 't', url);
  } catch (const error& e) {
    if (!has_control_byte(releaseId) && !has_control_byte(url)) std::abort();
    if (e.getClass() != 1 || has_control_byte(e.getMessages().back())) std::abort();
    return 0;
  }
  if (has_control_byte(line)) std::abort();

  const std::vector<std::string> lines = up2dateNewLines(existing, {line, line});
  const std::string block = up2dateSourcesBlock(lines);
  if (existing.count(trim(line)) != 0) {
    if (!lines.empty() || !block.empty()) std::abort();
    return 0;
  }
  // Both equal lines are kept, each on a line of its own after the comment.
  if (lines.size() != 2 || lines[0] != trim(line)) std::abort();
  std::size_t ends = 0;
  for (const char c : block) ends += c == '\n';
  if (ends != 5 || block.find("\n" + lines[0] + "\n" + lines[0] + "\n") == std::string::npos) {
    std::abort();
  }
  return 0;
}
