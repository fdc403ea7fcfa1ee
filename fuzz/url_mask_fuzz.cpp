// The masking of URL passwords (maskUrlPasswords) over any text: it must
// come back from a second pass unchanged, leave a text without '@' as it
// is, and mask whatever stands between a URL's user name and the last '@'
// of its word, the input put there with its whitespace taken out, both in
// a URL and in the mirror directory name the fetcher makes of one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "log/url_mask.h"

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string masked = maskUrlPasswords(text);
  if (maskUrlPasswords(masked) != masked) std::abort();
  if (text.find('@') == std::string::npos && masked != text) std::abort();

  std::string word;
  for (char c : text) {
    if (!is_blank(c)) word += c;
  }
  if (maskUrlPasswords("x http://u:" + word + "@h y") != "x http://u:***@h y") std::abort();
  if (maskUrlPasswords("/m/http_/u_" + word + "@h_9/t") != "/m/http_/u_***@h_9/t") std::abort();
  return 0;
}
