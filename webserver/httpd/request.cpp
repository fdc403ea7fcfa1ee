// Request parsing and routing: the head with its request line and header
// block, the built-in error replies, the way from a URI to a callback, a file,
// a listing, a CGI program or server-side includes.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#include "webserver/httpd/defs.h"

namespace shttpd {

// Returns the length of a complete head, 0 while its closing blank line has not arrived, and -1 at
// the first byte that may not stand in one. A line end followed by a bare LF or by CR LF closes
// the head: in "A\r\n\r\n" the first LF is at index 2, so the result is 5. A NUL is refused, so an
// accepted head can be handled as C text.
int request_head_length(const char* bytes, size_t length) {
  if (length == 0) return 0;
  for (size_t i = 0; i + 1 < length; ++i) {
    unsigned char ch = static_cast<unsigned char>(bytes[i]);
    // Printable bytes, the line ends and HTAB, which separates a header's
    // name and value as a blank does.
    if (ch < 128 && !isprint(ch) && ch != '\r' && ch != '\n' && ch != '\t') return -1;
    if (ch == '\n') {
      if (bytes[i + 1] == '\n') return static_cast<int>(i + 2);
      if (bytes[i + 1] == '\r' && i + 2 < length && bytes[i + 2] == '\n')
        return static_cast<int>(i + 3);
    }
  }
  return 0;
}

namespace {

// The values index header_names, so both lists must keep the same order. H_TRANSFER_ENCODING must
// stay last, because it bounds the search loop in parse_header_block.
enum header_field {
  H_CONTENT_LENGTH, H_CONTENT_TYPE, H_USER_AGENT, H_IF_MODIFIED_SINCE, H_AUTHORIZATION,
  H_REFERER, H_COOKIE, H_LOCATION, H_STATUS, H_RANGE, H_CONNECTION, H_TRANSFER_ENCODING
};
const char* const header_names[] = {"Content-Length", "Content-Type", "User-Agent",
                                    "If-Modified-Since", "Authorization", "Referer",
                                    "Cookie", "Location", "Status", "Range",
                                    "Connection", "Transfer-Encoding"};

}  // namespace

// Fills out from lines ended by LF, CR LF or the end of the block. The stored slices point into
// block and are not terminated, so block must outlive their use. Lines with other names are
// skipped, and a repeated text header replaces the earlier one.
void parse_header_block(const char* block, size_t length, parsed_headers* out) {
  const char* end = block + length;
  const char* line = block;
  while (line < end) {
    const char* eol = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
    if (eol == nullptr) eol = end;
    const char* stop = eol;
    if (stop > line && stop[-1] == '\r') --stop;
    for (int h = 0; h <= H_TRANSFER_ENCODING; ++h) {
      size_t nlen = strlen(header_names[h]);
      // The length test comes first and keeps line[nlen] inside the line. The colon must follow
      // the name directly, so "Cookie2:" does not match "Cookie".
      if (static_cast<size_t>(stop - line) <= nlen || line[nlen] != ':' ||
          strncasecmp(line, header_names[h], nlen) != 0)
        continue;
      const char* value = line + nlen + 1;
      while (value < stop && (*value == ' ' || *value == '\t')) ++value;
      slice text{value, static_cast<size_t>(stop - value)};
      switch (h) {
        case H_CONTENT_LENGTH: {
          uint64_t n = 0;
          // At most 18 digits are taken, which a uint64_t can hold, so the sum cannot wrap.
          bool ok = text.len > 0 && text.len <= 18;
          for (size_t k = 0; ok && k < text.len; ++k) {
            if (!isdigit(static_cast<unsigned char>(text.ptr[k]))) ok = false;
            else n = n * 10 + static_cast<uint64_t>(text.ptr[k] - '0');
          }
          // Repeated headers pass only when they agree: "5" and "5" are accepted, "5" and "6" mark
          // the request bad, because two lengths would leave the end of the body undecided.
          if (!ok) out->bad_content_length = true;
          else if (out->content_length_count > 0 && out->content_length != n) out->bad_content_length = true;
          out->content_length_count++;
          if (ok) out->content_length = n;
          break;
        }
        case H_STATUS: {
          unsigned long n = 0;
          for (size_t k = 0; k < text.len && isdigit(static_cast<unsigned char>(text.ptr[k])); ++k)
            n = n * 10 + static_cast<unsigned long>(text.ptr[k] - '0');
          out->status = n;
          break;
        }
        case H_IF_MODIFIED_SINCE: {
          char date[128];
          copy_bounded(date, std::string(text.ptr, text.len).c_str(), sizeof date);
          out->modified_since = parse_http_date(date);
          out->has_modified_since = true;
          break;
        }
        case H_CONTENT_TYPE: out->content_type = text; break;
        case H_USER_AGENT: out->user_agent = text; break;
        case H_AUTHORIZATION: out->authorization = text; break;
        case H_REFERER: out->referer = text; break;
        case H_COOKIE: out->cookie = text; break;
        case H_LOCATION: out->location = text; break;
        case H_RANGE: out->range = text; break;
        case H_CONNECTION: out->connection = text; break;
        case H_TRANSFER_ENCODING:
          out->transfer_encoding = text;
          out->has_transfer_encoding = true;
          break;
      }
      break;
    }
    line = eol + 1;
  }
}

// Counts the buffered bytes that belong to this request's body. With a content length of 100, 60
// consumed and 70 buffered it returns 40; the other 30 lie past the end of the body.
size_t body_available(const connection* c) {
  if (c->rem.content_len <= c->body_consumed) return 0;
  uint64_t left = c->rem.content_len - c->body_consumed;
  size_t data = io_data_len(&c->rem.io);
  return left < data ? static_cast<size_t>(left) : data;
}

bool body_unread(const connection* c) { return c->body_consumed < c->rem.content_len; }

// Replaces the reply under way with an error reply. The first handler registered for the status
// supplies it through a callback stream; without one, a short text reply is written whole into the
// buffer here.
void send_error_reply(connection* c, int status, const char* reason) {
  c->status = status;
  for (const error_handler& h : c->ctx->error_handlers) {
    if (h.status != status) continue;
    if (c->loc.kind != nullptr && c->loc.kind->close != nullptr) c->loc.kind->close(&c->loc);
    c->loc.kind = nullptr;
    c->loc.flags = 0;
    io_clear(&c->loc.io);
    setup_callback_stream(c, h.callback, h.user_data);
    return;
  }
  if (c->loc.kind != nullptr) close_stream(&c->loc);
  io_clear(&c->loc.io);
  // Body bytes still unread would be taken for the next request on a kept connection, so the
  // connection is marked for closing and the client is told.
  bool closing = c->must_close || body_unread(c);
  if (closing) c->must_close = true;
  bool with_body = c->method != METHOD_HEAD && status != 304;
  // format_bounded returns what it stored, so n stays within the buffer and serves as offset for
  // the body. The body "Error: 404\r\n" has 7 + 3 + 2 = 12 bytes, the length announced.
  int n = format_bounded(io_space(&c->loc.io), io_space_len(&c->loc.io),
                         "HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n%s\r\n",
                         status, reason, closing ? "Connection: close\r\n" : "");
  if (with_body)
    n += format_bounded(io_space(&c->loc.io) + n, io_space_len(&c->loc.io) - static_cast<size_t>(n),
                        "Error: %03d\r\n", status);
  c->loc.io.head += static_cast<size_t>(n);
  c->loc.headers_len = static_cast<size_t>(n);
  c->loc.content_len = 10;
  c->loc.flags |= STREAM_CLOSED;
  c->loc.flags &= ~(STREAM_READABLE | STREAM_WRITABLE | STREAM_ALWAYS_READY);
}

namespace {

// Drops, after every separator, the run of dots and separators that follows.
void normalise_uri(char* s) {
  // Works in place, since out never overtakes p. A ".." is dropped, not resolved: "/a/../b"
  // becomes "/a/b". Dots inside a name stay, but leading ones go, so "/.x" becomes "/x".
  char* out = s;
  const char* p = s;
  while (*p != '\0') {
    char ch = *p++;
    *out++ = ch;
    if (ch == '/' || ch == '\\') {
      while (*p == '.' || *p == '/' || *p == '\\') ++p;
    }
  }
  *out = '\0';
}

// Decides who answers. The order matters: the URI is decoded, checked and normalised before any
// lookup, authorization comes before callbacks and files, and callbacks come before the test for a
// root, so a server without one still serves them.
void route_request(connection* c) {
  server_context* ctx = c->ctx;
  if (c->uri[0] != '/') {
    send_error_reply(c, 400, "Bad URI");
    return;
  }
  char* q = strchr(c->uri, '?');
  if (q != nullptr) {
    *q = '\0';
    // The query is split off before decoding, so an encoded "%3F" stays part of the path.
    c->query = q + 1;
  }
  size_t ulen = strlen(c->uri);
  // Control bytes (a decoded NUL, CR or LF among them) never reach a path
  // or a header line.
  int decoded = decode_url(c->uri, ulen, c->uri, ulen + 1);
  // The loop runs over the decoded count, because "%00" becomes a NUL at which a strlen would
  // stop.
  for (int i = 0; i < decoded; ++i) {
    unsigned char ch = static_cast<unsigned char>(c->uri[i]);
    if (ch < 32 || ch == 127) {
      send_error_reply(c, 400, "Bad URI");
      return;
    }
  }
  normalise_uri(c->uri);
  const char* root = opt(ctx, OPT_ROOT);
  size_t root_len = root != nullptr ? strlen(root) : 0;
  ulen = strlen(c->uri);
  if (root_len + ulen > MAX_PATH_LEN) {
    send_error_reply(c, 400, "URI is too long");
    return;
  }
  char path[MAX_PATH_LEN + 1];
  format_bounded(path, sizeof path, "%s%s", root != nullptr ? root : "", c->uri);
  if (root != nullptr) {
    bool aliased = false;
    for_each_pair(opt(ctx, OPT_ALIASES), [&](slice name, slice value) {
      // The slices are not terminated, hence the explicit lengths. The first name that is a prefix
      // wins: name "/img" with value "/srv/pics" turns "/img/a.png" into "/srv/pics/a.png".
      if (aliased || strncmp(c->uri, name.ptr, name.len) != 0) return;
      aliased = true;
      format_bounded(path, sizeof path, "%.*s%s", static_cast<int>(value.len), value.ptr,
                     c->uri + name.len);
    });
  }
  if (!check_auth(c, path)) {
    send_auth_request(c, nonce_stale(c));
    return;
  }
  if (registered_url* u = find_registered_url(ctx, c->uri)) {
    // A callback takes its body whole: one larger than any it needs is
    // refused before a byte of it is read.
    if (ctx->body_limit > 0 && c->rem.content_len > ctx->body_limit) {
      send_error_reply(c, 413, "Request Entity Too Large");
      return;
    }
    setup_callback_stream(c, u->callback, u->user_data);
    return;
  }
  if (root == nullptr) {
    send_error_reply(c, 404, "Not Found");
    return;
  }
  if (strstr(path, ".htpasswd") != nullptr) {
    send_error_reply(c, 403, "Forbidden");
    return;
  }
  if (c->method == METHOD_PUT || c->method == METHOD_DELETE) {
    if (opt(ctx, OPT_AUTH_PUT) == nullptr || !put_auth_check(c)) {
      send_auth_request(c, nonce_stale(c));
      return;
    }
    if (c->method == METHOD_PUT) put_file(c, path);
    else delete_file(c, path);
    return;
  }
  struct stat st;
  if (stat(path, &st) != 0) {
    // Path info: the longest existing non-directory prefix ending at a "/".
    bool found = false;
    // With root "/www", "/www/a.cgi/x/y" is cut to "/www/a.cgi/x" and then to "/www/a.cgi". If
    // that is a file, path stays cut there, st describes it and path_info becomes "x/y". A cut
    // that finds nothing is put back before the next try.
    for (char* p = path + strlen(path) - 1; p > path + root_len; --p) {
      if (*p != '/') continue;
      *p = '\0';
      if (stat(path, &st) == 0 && !S_ISDIR(st.st_mode)) {
        c->path_info = dup_string(p + 1);
        found = true;
        break;
      }
      *p = '/';
    }
    if (!found) {
      send_error_reply(c, 404, "Not Found");
      return;
    }
  }
  if (S_ISDIR(st.st_mode)) {
    serve_directory(c, path);
    return;
  }
  route_after_path(c, path, &st);
}

}  // namespace

// Chooses by extension between a CGI program, server-side includes and a plain file; st must
// describe path. The modification date is compared for plain files alone, since the output of the
// other two can change while the file does not.
void route_after_path(connection* c, char* path, struct stat* st) {
  server_context* ctx = c->ctx;
  if (has_extension(path, opt(ctx, OPT_CGI_EXT))) {
    if (c->method != METHOD_GET && c->method != METHOD_POST) {
      send_error_reply(c, 501, "Bad method ");
    } else if (start_cgi(c, path) != 0) {
      send_error_reply(c, 500, "Cannot exec CGI");
    }
    return;
  }
  if (has_extension(path, opt(ctx, OPT_SSI_EXT))) {
    begin_ssi(c, path);
    return;
  }
  if (c->ch.has_modified_since && c->ch.modified_since >= st->st_mtime) {
    send_error_reply(c, 304, "Not Modified");
    return;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    send_error_reply(c, 500, "Internal Error");
    return;
  }
  c->loc.chan.fd = fd;
  serve_file(c, st);
}

// Takes the head from the input buffer, splits it and passes the request to route_request. An
// incomplete head returns with STREAM_HEAD_PARSED unset, to be tried again with more data; the
// other outcomes set it.
void parse_http_request(connection* c) {
  io_buffer* io = &c->rem.io;
  const char* data = io_data(io);
  size_t len = io_data_len(io);
  int n = request_head_length(data, len);
  if (n == 0) {
    if (len >= MAX_HEAD_BYTES || io_space_len(io) == 0) {
      io_clear(io);
      c->rem.flags |= STREAM_HEAD_PARSED;
      send_error_reply(c, 400, "Request is too big");
    }
    return;
  }
  // Covers the -1 for a bad byte as well as short heads: "GET / HTTP/1.0" and two LFs make exactly
  // 16 bytes. The method comparison below relies on this minimum to stay inside the data.
  if (n < 16) {
    c->rem.flags |= STREAM_HEAD_PARSED;
    send_error_reply(c, 400, "Bad request");
    return;
  }
  int method = METHOD_NONE;
  for (int i = 0; i < 5; ++i) {
    size_t mlen = strlen(method_names[i]);
    if (memcmp(data, method_names[i], mlen) == 0 && data[mlen] == ' ') {
      method = i;
      break;
    }
  }
  if (method == METHOD_NONE) {
    c->rem.flags |= STREAM_HEAD_PARSED;
    send_error_reply(c, 501, "Method Not Implemented");
    return;
  }
  c->method = method;
  c->request = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
  if (c->request == nullptr) {
    c->rem.flags |= STREAM_HEAD_PARSED;
    send_error_reply(c, 500, "Cannot allocate request");
    return;
  }
  memcpy(c->request, data, static_cast<size_t>(n));
  c->request[n] = '\0';
  c->request_len = static_cast<size_t>(n);
  io_inc_tail(io, static_cast<size_t>(n));
  c->rem.flags |= STREAM_HEAD_PARSED;
  c->request_read = true;

  // An LF is certain to be found, since the accepted head ends in one and holds no NUL. Ending the
  // text here makes request the bare request line that the logs print.
  char* nl = strchr(c->request, '\n');
  c->headers = nl + 1;
  if (nl > c->request && nl[-1] == '\r') nl[-1] = '\0';
  *nl = '\0';

  // Request line: method, blanks, URI, blanks, "HTTP/" digits "." digits.
  char* p = c->request;
  while (*p != '\0' && *p != ' ') ++p;
  while (*p == ' ') ++p;
  char* uri = p;
  while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) ++p;
  size_t uri_len = static_cast<size_t>(p - uri);
  while (*p == ' ') ++p;
  bool version_ok = strncmp(p, "HTTP/", 5) == 0;
  unsigned long major = 0, minor = 0;
  if (version_ok) {
    const char* v = p + 5;
    // Reading at most nine digits keeps the number in range; a tenth then stands where "." is
    // expected and fails the version.
    int digits = 0;
    while (isdigit(static_cast<unsigned char>(*v)) && digits < 9) major = major * 10 + static_cast<unsigned long>(*v++ - '0'), ++digits;
    if (digits == 0 || *v != '.') version_ok = false;
    else {
      ++v;
      digits = 0;
      while (isdigit(static_cast<unsigned char>(*v)) && digits < 9) minor = minor * 10 + static_cast<unsigned long>(*v++ - '0'), ++digits;
      if (digits == 0 || *v != '\0') version_ok = false;
    }
  }
  if (!version_ok) {
    send_error_reply(c, 400, "Bad HTTP version");
    return;
  }
  c->major = major;
  c->minor = minor;
  if (major > 1 || (major == 1 && minor > 1)) {
    send_error_reply(c, 505, "HTTP version not supported");
    return;
  }
  if (uri_len == 0) {
    send_error_reply(c, 400, "Bad URI");
    return;
  }
  c->uri = dup_bounded(uri, uri_len);
  if (c->uri == nullptr) {
    send_error_reply(c, 500, "Cannot allocate URI");
    return;
  }
  size_t block_len = c->request_len - static_cast<size_t>(c->headers - c->request);
  parse_header_block(c->headers, block_len, &c->ch);
  // Header lines become terminated texts; the parsed slices stay valid.
  for (char* h = c->headers; h < c->request + c->request_len; ++h)
    if (*h == '\r' || *h == '\n') *h = '\0';
  c->rem.io.total = io_data_len(io);
  if (c->ch.bad_content_length) {
    // rem.content_len is set only further down, so body_unread cannot ask for the close here. The
    // end of the body is unknown, and the connection must not carry another request.
    c->must_close = true;
    send_error_reply(c, 400, "Bad request");
    return;
  }
  if (c->ch.has_transfer_encoding) {
    c->must_close = true;
    send_error_reply(c, 501, "Not Implemented");
    return;
  }
  c->rem.content_len = c->ch.content_length;
  c->body.start(current_ms.load(), c->rem.io.total);
  route_request(c);
}

}  // namespace shttpd
