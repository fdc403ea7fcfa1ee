// The embedded HTTP server's pure readers of outside text: the end of a
// request head, header blocks (also a CGI program's), dates, URL decoding,
// URL patterns and form variables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "webui/httpd/defs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace shttpd;
  const char* text = reinterpret_cast<const char*>(data);
  request_head_length(text, size);
  parsed_headers h;
  parse_header_block(text, size, &h);
  std::string s(text, size);
  parse_http_date(s.c_str());
  char out[256];
  decode_url(text, size, out, sizeof out);
  size_t half = size / 2;
  std::string pattern(text, half), uri(text + half, size - half);
  pattern_match(pattern.c_str(), uri.c_str());
  http_request_var("a", text, size, out, sizeof out);
  http_request_var(pattern.c_str(), uri.data(), uri.size(), out, sizeof out);
  has_extension(uri.c_str(), pattern.c_str());
  return 0;
}
