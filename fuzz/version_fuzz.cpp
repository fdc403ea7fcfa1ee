// Version texts under the RPM rule (Version): up to three lines of the
// input, each parsed and printed, then compared pairwise. Equal texts must
// compare equal and a compared with b must be the negation of b compared
// with a; a non-transitive triple is only reported, since the segment rule
// is not held to be transitive for every odd text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/version.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/order_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  std::vector<std::string> texts;
  std::vector<std::unique_ptr<Version>> owned;
  std::vector<const Version*> versions;
  for (std::string text : fuzz::split(data, size, '\n', 3)) {
    // The version is read as a C string: what follows a NUL byte is not part
    // of it.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    try {
      owned.emplace_back(new Version(text));
    } catch (const error&) {
      continue;
    }
    owned.back()->getFullVersion();
    texts.push_back(text);
    versions.push_back(owned.back().get());
  }
  fuzz::checkOrder(
      texts, versions, [](const Version& a, const Version& b) { return a.compare(b); },
      fuzz::Violation::kReport);
  return 0;
}
