// The administrator's /etc/make.conf as the BSD ports configurator reads it
// to drop the blocks that former versions appended. The result keeps
// every line outside those blocks in order, holds no block's first line,
// never grows, and a second pass changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  const std::string cleaned = makeConfWithoutOldBlocks(in);

  const std::string start = "## This is appended by Ziradizi from Lumrod for ";
  const std::vector<std::string> before = lines(text);
  const std::vector<std::string> after = lines(cleaned);
  if (after.size() > before.size()) std::abort();
  // The kept lines are the input's lines in order, without any block's
  // first line.
  std::size_t next = 0;
  for (const std::string& line : after) {
    if (line == start) std::abort();
    while (next < before.size() && before[next] != line) ++next;
    if (next == before.size()) std::abort();
    ++next;
  }
  if (!cleaned.empty() && cleaned.back() != '\n') std::abort();
  std::istringstream again(cleaned);
  if (makeConfWithoutOldBlocks(again) != cleaned) std::abort();
  return 0;
}
