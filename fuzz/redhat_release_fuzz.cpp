// The OS version text of a Red Hat system (from its release file) as the
// Red Hat network check reads it: "el" and the number after it. The answer
// is checked against the number the digits make, counted without ever
// converting a long run of digits.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "package_tools/up2date/rhn_checker.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string version(reinterpret_cast<const char*>(data), size);
  bool expected = false;
  if (version.size() > 2 && version[0] == 'e' && version[1] == 'l' &&
      std::isdigit(static_cast<unsigned char>(version[2]))) {
    // The value of the digit run: below 5 when, leading zeros aside, at
    // most one digit is left and it is below 5.
    std::size_t i = 2;
    while (i < version.size() && version[i] == '0') ++i;
    std::size_t significant = 0;
    char first = '0';
    for (std::size_t j = i; j < version.size() && std::isdigit(static_cast<unsigned char>(version[j])); ++j) {
      if (significant++ == 0) first = version[j];
    }
    expected = significant == 0 || (significant == 1 && first < '5');
  }
  if (redHatVersionBefore5(version) != expected) std::abort();
  return 0;
}
