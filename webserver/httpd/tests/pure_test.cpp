// The embedded server's pure routines: option values and lists, bounded
// strings, head scanning, header blocks, dates, URL decoding, URL patterns,
// request variables, media types, the digest hash and the CGI environment.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "webserver/httpd/defs.h"

namespace {

using namespace shttpd;

// The callback gets a pointer and a length, not a terminated string, so each item is copied out
// with its length. The copies let a test compare a whole list by value.
std::vector<std::string> items_of(const char* list) {
  std::vector<std::string> out;
  for_each_item(list, [&](const char* p, size_t n) { out.emplace_back(p, n); });
  return out;
}

TEST(OptionValues, TruthIsExactAndCaseSensitive) {
  for (const char* yes : {"1", "yes", "true", "jawohl"}) EXPECT_TRUE(option_is_true(yes)) << yes;
  for (const char* no : {"Yes", "TRUE", "on", "", "0"}) EXPECT_FALSE(option_is_true(no)) << no;
  EXPECT_FALSE(option_is_true(nullptr));
}

// Commas and spaces both separate items, and a run of separators yields no empty item, so " ,a,, b
// c" gives just a, b and c.
TEST(OptionValues, ItemsAndPairs) {
  EXPECT_EQ(items_of(" ,a,, b c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(items_of("").empty());
  std::vector<std::pair<std::string, std::string>> pairs;
  // A pair needs a non-empty name and an equals sign, so "=x" and "b" are skipped. The split is at
  // the first equals sign: "c=d=e" gives the name c and the value "d=e".
  for_each_pair("a=1,=x,b,c=d=e", [&](slice n, slice v) {
    pairs.emplace_back(std::string(n.ptr, n.len), std::string(v.ptr, v.len));
  });
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"c", "d=e"}}));
}

TEST(BoundedStrings, CopyFormatDupCompare) {
  char buf[8];
  // The fill leaves no zero byte in the buffer, so the string comparison below depends on
  // copy_bounded writing its own terminator. The size 5 counts that terminator, leaving room for
  // four characters.
  memset(buf, 'x', sizeof buf);
  copy_bounded(buf, "abcdefghij", 5);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(format_bounded(buf, sizeof buf, "%s", "abc"), 3);
  // The result is the number of characters stored, unlike snprintf, which reports the length it
  // wanted. Ten characters into eight bytes give 7.
  EXPECT_EQ(format_bounded(buf, sizeof buf, "%s", "0123456789"), 7);
  EXPECT_STREQ(buf, "0123456");
  // With a size of 0 there is no room even for a terminator, so the buffer must stay untouched.
  // The marker byte shows that.
  buf[0] = 'q';
  EXPECT_EQ(format_bounded(buf, 0, "%s", "abc"), 0);
  EXPECT_EQ(buf[0], 'q');
  // The length is an upper limit: 3 cuts "abcdef", while 10 stops at the end of "ab". The caller
  // owns the copy and releases it with free.
  char* d = dup_bounded("abcdef", 3);
  EXPECT_STREQ(d, "abc");
  free(d);
  d = dup_bounded("ab", 10);
  EXPECT_STREQ(d, "ab");
  free(d);
  // The limit decides the result: two characters compare "AB" with "ab" and are equal, while the
  // third puts c before d and gives a negative value.
  EXPECT_EQ(compare_nocase("ABC", "abd", 2), 0);
  EXPECT_LT(compare_nocase("ABC", "abd", 3), 0);
  EXPECT_NE(compare_nocase("x", "y", 0), 0);  // the first characters always count
  EXPECT_EQ(compare_nocase("x", "X", 0), 0);
}

// An extension matches only as a suffix after a dot, ignoring case, so "txt" alone fails. A list
// entry may itself hold a dot: "tar.gz" matches a.tar.gz but not a.gz.
TEST(BoundedStrings, HasExtension) {
  struct Case {
    const char* path;
    const char* list;
    bool expected;
  } cases[] = {{"x.TXT", "txt", true},       {"txt", "txt", false},
               {"a.tar.gz", "tar.gz", true}, {"a.tar.gz", "gz", true},
               {"a.gz", "tar.gz", false},    {"t.cgi", "cgi,pl,php", true},
               {"t.pl", "cgi, pl", true},    {"t.plx", "cgi,pl", false}};
  for (const Case& c : cases) EXPECT_EQ(has_extension(c.path, c.list), c.expected) << c.path << " " << c.list;
}

// A positive result counts the bytes up to and including the blank line, without the body: 14 for
// the request line plus 4 for two CRLFs is 18. 0 means more bytes are needed and -1 means the head
// is malformed. The case with a zero byte passes its length explicitly, because the string would
// otherwise end there.
TEST(RequestHead, LengthOverBothEndings) {
  struct Case {
    std::string bytes;
    int expected;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", 18},
      {"GET / HTTP/1.1\n\n", 16},
      {"GET / HTTP/1.1\r\nA: b\r\n\r\nBODY", 24},
      {"GET / HTTP/1.1\r\n\r", 0},            // incomplete
      {"GET / HTTP/1.1\n\n", 16},
      {"GET / HTTP/1.1\r\nX:\ta\r\n\r\n", 24},  // a tab is allowed white space
      {"GET / HTTP/1.1\r\nX:\va\r\n\r\n", -1},  // other control bytes are not
      {std::string("GET /\0 HTTP/1.1\r\n\r\n", 19), -1},
      {"GET /\xc3\xa4 HTTP/1.1\r\n\r\n", 20},  // bytes above 127 pass
      {"\n\x01", 0},                           // the last byte is never scanned
      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(request_head_length(c.bytes.data(), c.bytes.size()), c.expected) << c.bytes;
}

// Names match in any case, the space after the colon is optional, and the last of two User-Agent
// lines wins. Status keeps only the leading number of its value.
TEST(RequestHead, HeaderBlock) {
  std::string block =
      "content-length:5\r\nUser-Agent: one\r\nUser-Agent:   two\r\nX-Other: 1\r\n"
      "Connection: close\r\nRange: bytes=1-2\r\nStatus: 404 Not Found\r\nCookie2: x\r\n";
  parsed_headers h;
  parse_header_block(block.data(), block.size(), &h);
  EXPECT_EQ(h.content_length, 5u);
  EXPECT_EQ(std::string(h.user_agent.ptr, h.user_agent.len), "two");
  EXPECT_EQ(std::string(h.connection.ptr, h.connection.len), "close");
  EXPECT_EQ(std::string(h.range.ptr, h.range.len), "bytes=1-2");
  EXPECT_EQ(h.status, 404u);
  EXPECT_EQ(h.cookie.ptr, nullptr);  // Cookie2 is another header
  EXPECT_FALSE(h.bad_content_length);

  // Rejected are trailing letters, two differing values, a sign and an overlong number. The
  // 19-digit value is still below 2^63, so the limit is tighter than what 64 bits can hold.
  for (const char* bad : {"Content-Length: 12abc\r\n", "Content-Length: 1\r\nContent-Length: 2\r\n",
                          "Content-Length: 1234567890123456789\r\n", "Content-Length: -1\r\n"}) {
    parsed_headers b;
    parse_header_block(bad, strlen(bad), &b);
    EXPECT_TRUE(b.bad_content_length) << bad;
  }
  // Repeating the same length is accepted, since the two lines agree.
  parsed_headers same;
  const char* twice = "Content-Length: 7\r\nContent-Length: 7\r\nTransfer-Encoding: chunked\r\n";
  parse_header_block(twice, strlen(twice), &same);
  EXPECT_FALSE(same.bad_content_length);
  EXPECT_TRUE(same.has_transfer_encoding);
}

// Unreadable text yields the fallback time rather than an error. Month names are exact, three
// letters with a capital, so "Sept" and "sep" both fall back. Two-digit years turn at 70: 69 is
// 2069 and 70 is 1970. The 2069 value exceeds 2^31 - 1, so time_t must be wider than 32 signed
// bits.
TEST(Dates, FourPatternsAndTheFallback) {
  const time_t t = 1317287760;  // Thu, 29 Sep 2011 09:16:00 GMT
  const time_t fallback = 946598400;  // 31 Dec 1999 00:00:00 UTC
  struct Case {
    const char* text;
    time_t expected;
  } cases[] = {
      {"29/Sep/2011 09:16:00", t},
      {"29 Sep 2011 09:16:00", t},
      {"Thu, 29 Sep 2011 09:16:00 GMT", t},
      {"29-Sep-2011 09:16:00", t},
      {"29-Sep-11 09:16:00", t},
      {"01 Jan 69 00:00:00", 3124224000},   // 2069
      {"01 Jan 70 00:00:00", 0},            // 1970
      {"01 Jan 1900 00:00:00", 57749241600},  // 3800
      {"29 Sept 2011 09:16:00", fallback},
      {"garbage", fallback},
      {"29 sep 2011 09:16:00", fallback},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_http_date(c.text), c.expected) << c.text;
  char text[64];
  format_gmt_date(text, sizeof text, t);
  EXPECT_STREQ(text, "Thu, 29 Sep 2011 09:16:00 GMT");
}

TEST(UrlDecoding, EscapesPlusAndBounds) {
  char out[64];
  // Malformed escapes are copied as they stand. The 12 input bytes become A, j, a space, "%zz" and
  // "%4", which makes 8.
  EXPECT_EQ(decode_url("%41%6a+%zz%4", 12, out, sizeof out), 8);
  EXPECT_STREQ(out, "Aj %zz%4");
  // One byte of room holds just the terminator, so the result is 0 and the fill must be gone from
  // the first byte.
  memset(out, 'x', sizeof out);
  EXPECT_EQ(decode_url("abc", 3, out, 1), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(decode_url("", 0, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(decode_url("abcdef", 6, out, 4), 3);
  EXPECT_STREQ(out, "abc");
}

// The pattern must cover the whole URI and is case-sensitive. A star stands for any run of
// characters, including none and including slashes, so "/a*c" matches both "/ac" and "/a/x/c".
TEST(UrlPatterns, WholeUriWithStars) {
  struct Case {
    const char* pattern;
    const char* uri;
    bool matches;
  } cases[] = {
      {"/", "/", true},           {"/", "/x", false},
      {"/images/*", "/images/", true},  {"/images/*", "/images/a/b.gif", true},
      {"/images/*", "/images", false},  {"/images/*", "/IMAGES/a.gif", false},
      {"/a*c", "/ac", true},      {"/a*c", "/abc", true},
      {"/a*c", "/a/x/c", true},   {"/a*c", "/ab", false},
      {"*", "/anything/at/all", true}, {"*", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(pattern_match(c.pattern, c.uri), c.matches) << c.pattern << " " << c.uri;
}

TEST(RequestVariables, NamesValuesAndBounds) {
  // The starting text makes it visible when a failed lookup leaves the buffer alone.
  char out[16] = "untouched";
  auto var = [&](const char* name, const char* data, size_t size = sizeof out) {
    return http_request_var(name, data, strlen(data), out, size);
  };
  EXPECT_EQ(var("login", "LOGIN=bob&x=1"), 3);
  EXPECT_STREQ(out, "bob");
  strcpy(out, "untouched");
  EXPECT_EQ(var("missing", "LOGIN=bob&x=1"), -1);
  EXPECT_STREQ(out, "untouched");
  // An empty value is found and returns 0 with an empty string, which differs from the -1 for a
  // missing name.
  EXPECT_EQ(var("a", "a=&b=1"), 0);
  EXPECT_STREQ(out, "");
  // The name must begin a variable: the "a=1" inside "xa=1" is passed over and the second variable
  // answers.
  EXPECT_EQ(var("a", "xa=1&a=2"), 1);
  EXPECT_STREQ(out, "2");
  // The value is URL-decoded before it is counted, so "b+c%21" has length 4.
  EXPECT_EQ(var("v", "v=b+c%21"), 4);
  EXPECT_STREQ(out, "b c!");
  EXPECT_EQ(var("v", "v=abcdefgh", 4), 3);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(var("x", "x"), -1);
}

// The first call stores four characters and keeps the fifth byte for the terminator. With
// num_bytes then at 4 of 5, the second call has no room for text, returns 0 and leaves the count
// alone.
TEST(ReplyPrintf, CutsAtTheRoom) {
  char buf[5];
  url_callback_arg arg{};
  arg.out.buf = buf;
  arg.out.len = 5;
  EXPECT_EQ(http_reply_printf(&arg, "%s", "0123456789"), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(http_reply_printf(&arg, "%s", "0123456789"), 0);
  EXPECT_EQ(arg.out.num_bytes, 4);
}

// Holds one server context per test together with the argument strings it was started from. The
// members are destroyed after TearDown, so the strings outlive the context.
class WithContext : public ::testing::Test {
 protected:
  // Call it at most once per test, as TearDown frees only the context held last. The final argv_
  // points into the strings of storage_, so storage_ must not change afterwards. The closing null
  // pointer is not counted in the argument count.
  void start(std::vector<std::string> args) {
    std::vector<std::string> all{"ziradizi", "-ports", ""};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv_.push_back(&a[0]);
    argv_.push_back(nullptr);
    storage_ = std::move(all);
    argv_.clear();
    for (std::string& a : storage_) argv_.push_back(&a[0]);
    argv_.push_back(nullptr);
    ctx_ = http_server_start_callbacks_only(static_cast<int>(storage_.size()), argv_.data());
  }
  void TearDown() override {
    if (ctx_ != nullptr) http_server_free(ctx_);
  }
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
  server_context* ctx_ = nullptr;
};

TEST_F(WithContext, MediaTypesOverTheWholeTable) {
  start({"-mime_types", "json=application/json,txt=text/x-mine"});
  // The name x.tar.gz also ends in .gz, yet must get the tar type, so the longer extension has to
  // take precedence. The txt row expects the type given by the option above, and an unknown
  // extension falls back to text/plain.
  const std::vector<std::pair<const char*, const char*>> table = {
      {"html", "text/html"}, {"htm", "text/html"}, {"css", "text/css"},
      {"ico", "image/x-icon"}, {"gif", "image/gif"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
      {"png", "image/png"}, {"svg", "image/svg+xml"}, {"torrent", "application/x-bittorrent"},
      {"wav", "audio/x-wav"}, {"mp3", "audio/x-mp3"}, {"mid", "audio/mid"},
      {"m3u", "audio/x-mpegurl"}, {"ram", "audio/x-pn-realaudio"}, {"ra", "audio/x-pn-realaudio"},
      {"doc", "application/msword"}, {"exe", "application/octet-stream"},
      {"zip", "application/x-zip-compressed"}, {"xls", "application/excel"},
      {"tgz", "application/x-tar-gz"}, {"tar.gz", "application/x-tar-gz"}, {"tar", "application/x-tar"},
      {"gz", "application/x-gunzip"}, {"arj", "application/x-arj-compressed"},
      {"rar", "application/x-arj-compressed"}, {"rtf", "application/rtf"}, {"pdf", "application/pdf"},
      {"swf", "application/x-shockwave-flash"}, {"mpg", "video/mpeg"}, {"mpeg", "video/mpeg"},
      {"asf", "video/x-ms-asf"}, {"avi", "video/x-msvideo"}, {"bmp", "image/bmp"},
      {"json", "application/json"}, {"txt", "text/x-mine"}, {"unknown", "text/plain"}};
  for (const auto& row : table) {
    std::string name = std::string("x.") + row.first;
    slice type;
    content_type_for(ctx_, name.c_str(), name.size(), &type);
    EXPECT_EQ(std::string(type.ptr, type.len), row.second) << name;
  }
  // The extension is compared without case, and a bare "gz" without a dot counts as having none.
  slice type;
  content_type_for(ctx_, "X.GZ", 4, &type);
  EXPECT_EQ(std::string(type.ptr, type.len), "application/x-gunzip");
  content_type_for(ctx_, "gz", 2, &type);
  EXPECT_EQ(std::string(type.ptr, type.len), "text/plain");
}

// "/x/y" fits both patterns, so the order of registration decides. Only the addresses of a and b
// matter, as marks of which entry was found.
TEST_F(WithContext, FirstRegisteredPatternWins) {
  start({});
  int a = 1, b = 2;
  http_server_register_url(ctx_, "/x/*", nullptr, &a);
  http_server_register_url(ctx_, "*", nullptr, &b);
  EXPECT_EQ(find_registered_url(ctx_, "/x/y")->user_data, &a);
  EXPECT_EQ(find_registered_url(ctx_, "/z")->user_data, &b);
}

TEST(Digest, Md5VectorsAndTheRfc2617Example) {
  struct Case {
    const char* text;
    const char* hex;
  } vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& v : vectors) {
    // md5_hex writes exactly 32 digits and no terminator, so the result must be read with an
    // explicit length.
    char out[32];
    slice s{v.text, strlen(v.text)};
    md5_hex(out, &s, 1);
    EXPECT_EQ(std::string(out, 32), v.hex) << v.text;
  }
  // The slices point into parts, which is the lambda's own copy and lives until the hash is done.
  auto md5_of = [](std::vector<std::string> parts) {
    std::vector<slice> slices;
    for (const std::string& p : parts) slices.push_back(slice{p.data(), p.size()});
    char out[32];
    md5_hex(out, slices.data(), slices.size());
    return std::string(out, 32);
  };
  // The parts are hashed as if joined by colons, here user, realm and password. The final response
  // hashes this result, the nonce, its count, the client nonce, the quality of protection and the
  // second hash.
  std::string ha1 = md5_of({"Mufasa", "testrealm@host.com", "Circle Of Life"});
  EXPECT_EQ(ha1, "939e7578ed9e3c518a452acee763bce9");
  std::string ha2 = md5_of({"GET", "/dir/index.html"});
  EXPECT_EQ(ha2, "39aff3a2bab6126f332b942af96d3366");
  EXPECT_EQ(md5_of({ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", ha2}),
            "6629fae49393a05397450978507c4ef1");
  // Empty parts add nothing, not even their separator.
  EXPECT_EQ(md5_of({"a", "", "b"}), md5_of({"a", "b"}));
}

TEST_F(WithContext, CgiEnvironmentBlock) {
  start({"-root", ".", "-cgi_env", "A=1,B=2"});
  connection c;
  c.ctx = ctx_;
  c.method = METHOD_GET;
  // The connection takes plain char pointers, so these strings must stay alive and unchanged in
  // size until the environment is built.
  std::string uri = "/cgi-bin/t.cgi";
  std::string query = "x=1";
  std::string info = "a/b";
  c.uri = &uri[0];
  c.query = &query[0];
  c.path_info = &info[0];
  c.loc_port = 8447;
  auto& sa = reinterpret_cast<sockaddr_in&>(c.sa);
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(5555);
  // This mimics a head whose line endings were already replaced by zero bytes. The zeros are
  // appended as characters because a literal would end at the first one. The doubled zero leaves
  // an empty line, which must not stop the scan before the later headers.
  std::string head = "GET /cgi-bin/t.cgi/a/b?x=1 HTTP/1.1";
  head += '\0';
  head += std::string("User-Agent: ua") + '\0' + '\0' + "X-Forwarded-For: 1.2.3.4" + '\0' +
          "Proxy: http://evil" + '\0' + "proxy-authorization: z" + '\0';
  c.request = &head[0];
  c.request_len = head.size();
  // Headers start just past the zero byte that ends the request line.
  c.headers = c.request + strlen(c.request) + 1;
  env_block b;
  prepare_environment(&c, "./cgi-bin/t.cgi", &b);
  std::vector<std::string> vars;
  for (int i = 0; i < b.nvars; ++i) vars.emplace_back(b.vars[i]);
  // The array ends with a null pointer after the last variable, the form the exec functions
  // expect.
  ASSERT_EQ(b.vars[b.nvars], nullptr);
  auto has = [&](const std::string& v) { return std::find(vars.begin(), vars.end(), v) != vars.end(); };
  // The script file name loses its directory, and the path info "a/b" gains a leading slash.
  // Header names are put in upper case with dashes turned into underscores, behind HTTP_.
  for (const char* expected :
       {"GATEWAY_INTERFACE=CGI/1.1", "SCRIPT_NAME=/cgi-bin/t.cgi", "SCRIPT_FILENAME=t.cgi",
        "PATH_TRANSLATED=./cgi-bin/t.cgi", "PATH_INFO=/a/b", "QUERY_STRING=x=1",
        "REQUEST_URI=/cgi-bin/t.cgi", "SERVER_PORT=8447", "SERVER_NAME=example.com",
        "REDIRECT_STATUS=200", "REMOTE_ADDR=127.0.0.1", "REMOTE_PORT=5555",
        "HTTP_USER_AGENT=ua", "HTTP_X_FORWARDED_FOR=1.2.3.4", "HTTP_PROXY_AUTHORIZATION=z", "A=1", "B=2"})
    EXPECT_TRUE(has(expected)) << expected;
  // Many HTTP clients read HTTP_PROXY as their proxy setting, so a request's Proxy header must not
  // reach it. The 11 characters include the equals sign, which keeps HTTP_PROXY_AUTHORIZATION
  // allowed.
  for (const std::string& v : vars) EXPECT_NE(v.compare(0, 11, "HTTP_PROXY="), 0) << v;

  // Many long headers: at most 62 variables, all inside the 4096 bytes.
  std::string many = "GET / HTTP/1.1";
  many += '\0';
  // Each header becomes a variable of 31 or 32 bytes with its terminator, about 3190 bytes for all
  // hundred. They would fit the buffer by themselves, so it is the limit on the count that they
  // exceed.
  for (int i = 0; i < 100; ++i) many += "X-H" + std::to_string(i) + ": " + std::string(20, 'v') + '\0';
  c.request = &many[0];
  c.request_len = many.size();
  c.headers = c.request + strlen(c.request) + 1;
  env_block big;
  prepare_environment(&c, "./t.cgi", &big);
  EXPECT_LE(big.nvars, 62);
  EXPECT_LT(big.len, 4096u);
  // Offset plus length is the position of the terminator, so staying below 4096 keeps that byte
  // inside the buffer too.
  for (int i = 0; i < big.nvars; ++i)
    EXPECT_LT(static_cast<size_t>(big.vars[i] - big.buf) + strlen(big.vars[i]), 4096u);
}

}  // namespace
