// Version texts under the Debian rule (DebVersion): up to three lines of
// the input compared pairwise. dpkg's order is total (texts it cannot read
// are lower than every good one and equal among themselves), so every
// violation of the order properties is a fault.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/order_properties.h"
#include "packages/deb_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  std::vector<std::string> texts;
  std::vector<std::unique_ptr<DebVersion>> owned;
  std::vector<const DebVersion*> versions;
  for (std::string text : fuzz::split(data, size, '\n', 3)) {
    // The version is read as a C string: what follows a NUL byte is not part
    // of it.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    try {
      owned.emplace_back(new DebVersion(text));
    } catch (const error&) {
      continue;
    }
    texts.push_back(text);
    versions.push_back(owned.back().get());
  }
  fuzz::checkOrder(
      texts, versions, [](const DebVersion& a, const DebVersion& b) { return a.compare(b); },
      fuzz::Violation::kAbort);
  return 0;
}
