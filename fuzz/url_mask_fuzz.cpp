// The masking of URL passwords (maskUrlPasswords, maskUrlPasswordsInValue)
// over any text: it must come back from a second pass unchanged, leave a
// text without '@' as it is, and mask whatever stands between a URL's user
// name and the last '@' of its word, the input put there (with its
// whitespace taken out, where whitespace ends a word), both in a URL and in
// the mirror directory name the fetcher makes of one; either up to that '@'
// or, where the input puts a path before it, to the word's end. A host
// named only after an '@' in a URL's path never shows.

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

// The masking of `text` is one of the two forms, its password gone.
bool one_of(const std::string& masked, const std::string& to_at, const std::string& to_end) {
  return masked == to_at || masked == to_end;
}

void check(const std::string& masked, const std::string& text,
           std::string (*mask)(const std::string&)) {
  if (mask(masked) != masked) std::abort();
  if (text.find('@') == std::string::npos && masked != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  check(maskUrlPasswords(text), text, maskUrlPasswords);
  check(maskUrlPasswordsInValue(text), text, maskUrlPasswordsInValue);

  std::string word;
  for (char c : text) {
    if (!is_blank(c)) word += c;
  }
  if (!one_of(maskUrlPasswords("x http://u:" + word + "@h y"), "x http://u:***@h y",
              "x http://u:*** y")) {
    std::abort();
  }
  if (!one_of(maskUrlPasswords("/m/http_/u_" + word + "@h_9/t"), "/m/http_/u_***@h_9/t",
              "/m/http_/u_***")) {
    std::abort();
  }
  if (maskUrlPasswords("x http://h:8080/" + word + "@evil y") != "x http://h:*** y") std::abort();
  if (maskUrlPasswords("x http://u:pw@h/" + word + "@evil y") != "x http://u:*** y") std::abort();
  if (!one_of(maskUrlPasswordsInValue("x http://u:" + text + "@h y"), "x http://u:***@h y",
              "x http://u:***")) {
    std::abort();
  }
  return 0;
}
