// The embedded HTTP server's pure readers of outside text: the end of a
// request head, header blocks (also a CGI program's), dates, URL decoding,
// URL patterns, form variables, the parameters of a Digest Authorization
// value, and the escaping of names into listing pages.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "webserver/httpd/defs.h"

namespace {

// A parameter points inside the value it was read from, or is empty.
bool inside(const shttpd::slice& s, const char* begin, const char* end) {
  return s.len == 0 || (s.ptr >= begin && s.ptr + s.len <= end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace shttpd;
  const char* text = reinterpret_cast<const char*>(data);
  int head = request_head_length(text, size);
  if (head > static_cast<int>(size)) abort();
  parsed_headers h;
  parse_header_block(text, size, &h);
  std::string s(text, size);
  parse_http_date(s.c_str());
  char out[256];
  int decoded = decode_url(text, size, out, sizeof out);
  if (decoded < 0 || decoded >= static_cast<int>(sizeof out) || out[decoded] != '\0') abort();
  size_t half = size / 2;
  std::string pattern(text, half), uri(text + half, size - half);
  pattern_match(pattern.c_str(), uri.c_str());
  http_request_var("a", text, size, out, sizeof out);
  http_request_var(pattern.c_str(), uri.data(), uri.size(), out, sizeof out);
  has_extension(uri.c_str(), pattern.c_str());

  digest_params d;
  parse_digest(text, text + size, &d);
  for (const slice* p : {&d.user, &d.cnonce, &d.response, &d.uri, &d.qop, &d.nc, &d.nonce})
    if (!inside(*p, text, text + size)) abort();

  // Escaped text holds no markup characters; encoded paths hold only the
  // unreserved characters, "/" and complete escapes.
  std::string escaped = html_escape(text, size);
  if (escaped.find_first_of("<>\"'") != std::string::npos) abort();
  std::string encoded = url_encode_path(text, size);
  for (size_t i = 0; i < encoded.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(encoded[i]);
    if (ch == '%') {
      if (i + 2 >= encoded.size() || !isxdigit(static_cast<unsigned char>(encoded[i + 1])) ||
          !isxdigit(static_cast<unsigned char>(encoded[i + 2])))
        abort();
      i += 2;
    } else if (!isalnum(ch) && strchr("-._~/", ch) == nullptr) {
      abort();
    }
  }
  // An encoded path decodes to the bytes it was made from.
  if (size < 100) {
    char round[512];
    int n = decode_url(encoded.data(), encoded.size(), round, sizeof round);
    if (std::string(round, static_cast<size_t>(n)) != std::string(text, size)) abort();
  }
  for_each_pair(s.c_str(), [&](slice name, slice value) {
    if (name.len == 0 || !inside(name, s.c_str(), s.c_str() + s.size()) ||
        !inside(value, s.c_str(), s.c_str() + s.size()))
      abort();
  });
  return 0;
}
