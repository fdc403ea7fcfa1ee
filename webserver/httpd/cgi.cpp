// The environment block of a CGI program.
#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "webserver/httpd/defs.h"

namespace shttpd {

namespace {

// Builds the environment of a CGI program inside a fixed env_block: "NAME=value" strings packed
// one after another in buf, with a pointer to each in vars. prepare_environment adds the server's
// and request's variables first and the client's headers last, and all pass through add_text. What
// does not fit is left out without an error, so the order of calls decides what survives in a full
// block. The block must start empty and must not be moved or copied, because vars points into buf.
constexpr int MAX_LISTED = 62;

void add_text(env_block* b, const char* text, size_t len, int limit) {
  // Two bytes stay reserved, for this string's NUL and the one that closes the block. An empty
  // block has room 4094 and takes at most 4093 characters; len is then 4094 and room 0, so the
  // assertion holds.
  long room = 4096 - static_cast<long>(b->len) - 2;
  assert(room >= 0);
  if (len == 0 || static_cast<long>(len) >= room) return;
  // The cap leaves slots in vars for the closing null pointer.
  if (b->nvars >= limit) return;
  memcpy(b->buf + b->len, text, len);
  b->buf[b->len + len] = '\0';
  b->vars[b->nvars++] = b->buf + b->len;
  b->len += len + 1;
}

// One HTTP_ variable per request header line; no HTTP_PROXY, since a
// "Proxy:" header would set the program's proxy.
void add_http_headers_to_env(connection* c, env_block* b) {
  const char* end = c->request + c->request_len;
  for (const char* line = c->headers; line != nullptr && line < end; line += strlen(line) + 1) {
    if (*line == '\0') continue;
    const char* colon = strchr(line, ':');
    if (colon == nullptr) continue;
    const char* value = colon + 1;
    while (*value == ' ') ++value;
    if (*value == '\0') continue;
    size_t name_len = static_cast<size_t>(colon - line);
    if (name_len == 5 && strncasecmp(line, "Proxy", 5) == 0) continue;
    char text[4096];
    size_t n = 0;
    memcpy(text, "HTTP_", 5);
    n = 5;
    // "User-Agent: x" becomes "HTTP_USER_AGENT=x". The bound keeps a place for "="; a name cut
    // short by it leaves no space for a value and is dropped below.
    for (size_t i = 0; i < name_len && n < sizeof text - 2; ++i) {
      char ch = static_cast<char>(toupper(static_cast<unsigned char>(line[i])));
      text[n++] = ch == '-' ? '_' : ch;
    }
    text[n++] = '=';
    size_t value_len = strlen(value);
    if (n + value_len >= sizeof text) continue;
    memcpy(text + n, value, value_len);
    n += value_len;
    add_text(b, text, n, MAX_LISTED);
  }
}

}  // namespace

void addenv(env_block* b, const char* format, ...) {
  char text[4096];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // A result that was cut off is dropped, not passed on incomplete.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof text) return;
  add_text(b, text, static_cast<size_t>(n), MAX_LISTED);
}

void prepare_environment(connection* c, const char* prog, env_block* b) {
  server_context* ctx = c->ctx;
  const char* root = opt(ctx, OPT_ROOT) != nullptr ? opt(ctx, OPT_ROOT) : "";
  const char* realm = opt(ctx, OPT_AUTH_REALM) != nullptr ? opt(ctx, OPT_AUTH_REALM) : "";
  addenv(b, "%s", "GATEWAY_INTERFACE=CGI/1.1");
  addenv(b, "%s", "SERVER_PROTOCOL=HTTP/1.1");
  addenv(b, "%s", "REDIRECT_STATUS=200");
  addenv(b, "SERVER_PORT=%d", c->loc_port);
  addenv(b, "SERVER_NAME=%s", realm);
  addenv(b, "SERVER_ROOT=%s", root);
  addenv(b, "DOCUMENT_ROOT=%s", root);
  addenv(b, "REQUEST_METHOD=%s", method_names[c->method]);
  addenv(b, "REMOTE_ADDR=%s", client_address(c));
  unsigned short port = 0;
  if (c->sa.ss_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6&>(c->sa).sin6_port);
  else if (c->sa.ss_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in&>(c->sa).sin_port);
  addenv(b, "REMOTE_PORT=%hu", port);
  addenv(b, "REQUEST_URI=%s", c->uri);
  size_t root_len = strlen(root);
  // With root "/srv/www", "/srv/www/cgi/a.cgi" gives "/cgi/a.cgi". Only lengths are compared, so
  // prog is expected to begin with root.
  addenv(b, "SCRIPT_NAME=%s", strlen(prog) >= root_len ? prog + root_len : prog);
  const char* last = strrchr(prog, '/');
  addenv(b, "SCRIPT_FILENAME=%s", last != nullptr ? last + 1 : prog);
  addenv(b, "PATH_TRANSLATED=%s", prog);
  if (c->ch.content_type.ptr != nullptr)
    addenv(b, "CONTENT_TYPE=%.*s", static_cast<int>(c->ch.content_type.len), c->ch.content_type.ptr);
  if (c->query != nullptr) addenv(b, "QUERY_STRING=%s", c->query);
  // path_info is held without its leading slash, which the format puts back.
  if (c->path_info != nullptr) addenv(b, "PATH_INFO=/%s", c->path_info);
  if (c->ch.content_length != 0)
    addenv(b, "CONTENT_LENGTH=%lu", static_cast<unsigned long>(c->ch.content_length));
  for (const char* name : {"PATH", "LD_LIBRARY_PATH", "PERLLIB"}) {
    if (const char* value = getenv(name)) addenv(b, "%s=%s", name, value);
  }
  if (c->ch.user.ptr != nullptr) {
    addenv(b, "REMOTE_USER=%.*s", static_cast<int>(c->ch.user.len), c->ch.user.ptr);
    addenv(b, "%s", "AUTH_TYPE=Digest");
  }
  for_each_item(opt(ctx, OPT_CGI_ENV), [&](const char* item, size_t len) {
    addenv(b, "%.*s", static_cast<int>(len), item);
  });
  // Added last, so that a request with many headers cannot crowd out the variables above.
  add_http_headers_to_env(c, b);
  b->buf[b->len] = '\0';
  // The program's start needs a null pointer after the last variable, as execve expects of its
  // environment.
  b->vars[b->nvars] = nullptr;
  assert(b->nvars < 64 && b->len > 0 && b->len < 4096);
}

}  // namespace shttpd
