// The masking of URL passwords (maskUrlPasswords, maskUrlPasswordsInValue)
// over any text: it must come back from a second pass unchanged, leave a
// text without '@' as it is, and mask exactly what the one reading of a
// URL's user information (urlUserInformation) calls its password: the
// input as a URL's authority and the rest, masked as a value; and the input
// as a password without a '/', '?' or '#', in a URL and in the mirror
// directory name the fetcher makes of one, masked whole.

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

void check(const std::string& masked, const std::string& text,
           std::string (*mask)(const std::string&)) {
  if (mask(masked) != masked) std::abort();
  if (text.find('@') == std::string::npos && masked != text) std::abort();
}

// The masking of the value "http://" + text, as the reading of its user
// information says: the password replaced, then the rest masked on its own.
std::string masked_as_read(const std::string& text) {
  const std::string url = "http://" + text;
  const UrlUserInformation information = urlUserInformation(url);
  if (!information.present()) return "http:/" + maskUrlPasswordsInValue("/" + text);
  const std::string::size_type kept = information.hasPassword() ? information.password : information.at;
  return url.substr(0, kept) + (information.hasPassword() ? "***" : "") +
         maskUrlPasswordsInValue(url.substr(information.at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  check(maskUrlPasswords(text), text, maskUrlPasswords);
  check(maskUrlPasswordsInValue(text), text, maskUrlPasswordsInValue);
  if (maskUrlPasswordsInValue("http://" + text) != masked_as_read(text)) std::abort();

  std::string word;
  for (char c : text) {
    if (!is_blank(c)) word += c;
  }
  if (word.find_first_of("/?#") == std::string::npos) {
    if (maskUrlPasswords("x http://u:" + word + "@h y") != "x http://u:***@h y") std::abort();
    if (maskUrlPasswords("/m/http_/u_" + word + "@h_9/t") != "/m/http_/u_***@h_9/t") std::abort();
  }
  return 0;
}
