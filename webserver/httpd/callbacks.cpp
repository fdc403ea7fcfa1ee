// URL callbacks: the registered patterns, the "embedded" stream kind that
// calls a callback for its reply, and the request interface of callbacks.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <exception>

#include "webserver/httpd/defs.h"

namespace shttpd {

// Picks a callback for a URI by wildcard pattern and runs it as the producer of the reply.
// setup_callback_stream makes the local stream an embedded one, whose reads and writes both lead
// through callback_read to call_url_callback. That lends the callback the body bytes and the free
// reply space, then advances both buffers by the counts it reports. One request may take many
// calls, with the callback's state kept in the stream between them, until it sets
// ARG_END_OF_OUTPUT. The exported functions decode form data, look up request values and append to
// the reply.
bool pattern_match(const char* pattern, const char* text) {
  // Iterative wildcard match with one back-tracking point per "*".
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      // The star starts out matching nothing; resume remembers where it would have to grow.
      resume = text;
    } else if (*pattern == *text) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      // Lets the last star swallow one more character and tries again. For "*.cgi" on "a.c.cgi"
      // the attempt at the first dot fails at "g", and the star grows until the second dot fits.
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// The first registered match wins. The pointer refers into ctx->urls and is invalid once that
// vector reallocates.
registered_url* find_registered_url(server_context* ctx, const char* uri) {
  for (registered_url& u : ctx->urls)
    if (pattern_match(u.pattern, uri)) return &u;
  return nullptr;
}

void setup_callback_stream(connection* c, url_callback callback, void* user_data) {
  c->loc.kind = &kind_embedded;
  // A null state lets the callback recognise its first call.
  c->loc.chan.emb.state = nullptr;
  c->loc.chan.emb.callback = callback;
  c->loc.chan.emb.user_data = user_data;
  c->loc.flags |= STREAM_READABLE | STREAM_WRITABLE | STREAM_ALWAYS_READY;
}

void call_url_callback(connection* c, unsigned preset_flags, url_callback callback) {
  url_callback_arg arg{};
  stream* loc = &c->loc;
  io_buffer* rio = &c->rem.io;
  arg.connection = c;
  arg.state = loc->chan.emb.state;
  arg.user_data = loc->chan.emb.user_data;
  arg.in.buf = io_data(rio);
  arg.in.len = static_cast<int>(body_available(c));
  arg.out.buf = io_space(&loc->io);
  arg.out.len = static_cast<int>(io_space_len(&loc->io));
  arg.flags = preset_flags;
  // With the buffer full no more body can arrive until the callback consumes some, so waiting for
  // the whole body would never end.
  if (rio->size > 0 && io_data_len(rio) >= rio->size) arg.flags |= ARG_POST_BUFFER_FULL;
  if (c->rem.content_len > 0 && rio->total < c->rem.content_len) arg.flags |= ARG_MORE_POST_DATA;
  const char* what = nullptr;
  // No exception may pass into the server's own code; a non-null what records that one was caught.
  try {
    callback(&arg);
  } catch (const std::exception& e) {
    report_error(c->ctx, E_LOG, c, "callback %s threw: %s", c->uri ? c->uri : "-", e.what());
    what = "";
  } catch (...) {
    report_error(c->ctx, E_LOG, c, "callback %s threw: %s", c->uri ? c->uri : "-", "unknown exception");
    what = "";
  }
  // A count outside its range is taken as 0, not clipped, so the buffers never advance past what
  // was lent.
  if (arg.out.num_bytes < 0 || arg.out.num_bytes > arg.out.len) arg.out.num_bytes = 0;
  if (arg.in.num_bytes < 0 || arg.in.num_bytes > arg.in.len) arg.in.num_bytes = 0;
  // On the closing call the counts and state are ignored, as the stream is going away.
  if (preset_flags & ARG_CONNECTION_ERROR) return;
  if (what != nullptr) {
    // Cleared so that callback_close does not call a callback that has already thrown.
    loc->flags &= ~STREAM_KEEP_OPEN;
    if (loc->io.total == 0 && arg.out.num_bytes == 0) {
      // Nothing was written: the built-in reply, whatever handlers exist.
      loc->kind = nullptr;
      io_clear(&loc->io);
      c->status = 500;
      // Unread body bytes would otherwise be parsed as the next request.
      c->must_close = c->must_close || body_unread(c);
      int n = format_bounded(io_space(&loc->io), io_space_len(&loc->io),
                             "HTTP/1.1 500 Internal Error\r\nContent-Type: text/plain\r\n"
                             "Content-Length: 12\r\n%s\r\n%s",
                             c->must_close ? "Connection: close\r\n" : "",
                             c->method == METHOD_HEAD ? "" : "Error: 500\r\n");
      loc->io.head = static_cast<size_t>(n);
      loc->content_len = 10;
      loc->flags = STREAM_CLOSED;
    } else {
      // Part of the reply exists already, so a 500 status can no longer be sent; what was written
      // is kept and the connection closes after it.
      io_inc_head(&loc->io, static_cast<size_t>(arg.out.num_bytes));
      c->reply_bytes += static_cast<uint64_t>(arg.out.num_bytes);
      loc->kind = nullptr;
      loc->flags = STREAM_CLOSED;
      c->must_close = true;
    }
    return;
  }
  if (arg.out.num_bytes > 0) {
    io_inc_head(&loc->io, static_cast<size_t>(arg.out.num_bytes));
    c->reply_bytes += static_cast<uint64_t>(arg.out.num_bytes);
  }
  if (arg.in.num_bytes > 0) {
    io_inc_tail(rio, static_cast<size_t>(arg.in.num_bytes));
    c->body_consumed += static_cast<uint64_t>(arg.in.num_bytes);
  }
  // Only calls that moved bytes count as activity.
  if (arg.out.num_bytes > 0 || arg.in.num_bytes > 0) touch_connection(c);
  loc->chan.emb.state = arg.state;
  if (arg.flags & ARG_END_OF_OUTPUT) loc->flags &= ~STREAM_KEEP_OPEN;
  else loc->flags |= STREAM_KEEP_OPEN;
  if (arg.flags & ARG_SUSPEND) loc->flags |= STREAM_SUSPENDED;
  // The callback moved nothing while more body is due, so calling it again at once would only
  // spin. callback_read holds off until this flag is reset from outside it.
  c->callback_idle = arg.in.num_bytes == 0 && arg.out.num_bytes == 0 &&
                     (arg.flags & ARG_MORE_POST_DATA) && !(arg.flags & ARG_END_OF_OUTPUT);
}

namespace {

int callback_read(stream* s, void*, size_t) {
  connection* c = s->conn;
  if (c->callback_idle) {
    errno = EAGAIN;  // waits for body bytes
    return -1;
  }
  // The callback's bytes are already accounted for in the buffers, so the result is 0 or -1, not a
  // byte count.
  call_url_callback(c, 0, s->chan.emb.callback);
  if (c->callback_idle) {
    errno = EAGAIN;
    return -1;
  }
  // call_url_callback cleared the kind after an exception.
  if (s->kind != &kind_embedded) {
    errno = EAGAIN;
    return -1;  // replaced by the built-in error reply
  }
  return 0;
}

int callback_write(stream* s, const void* p, size_t n) { return callback_read(s, const_cast<void*>(p), n); }

void callback_close(stream* s) {
  // The flag still being set means the callback never finished its output; this last call lets it
  // release its state. Clearing the flag first prevents a second such call.
  if (s->flags & STREAM_KEEP_OPEN) {
    s->flags &= ~STREAM_KEEP_OPEN;
    call_url_callback(s->conn, ARG_CONNECTION_ERROR, s->chan.emb.callback);
  }
}

}  // namespace

const stream_kind kind_embedded = {"embedded", callback_read, callback_write, callback_close};

}  // namespace shttpd

using namespace shttpd;

extern "C" {

int http_request_var(const char* name, const char* data, size_t data_len, char* destination,
                     size_t destination_size) {
  size_t nlen = strlen(name);
  if (nlen == 0 || data == nullptr) return -1;
  // The bound keeps data[i + nlen] readable, as data needs no terminator. In "uid=1&id=7" the name
  // "id" is passed over at 1, where no "&" precedes it, and found at 6.
  for (size_t i = 0; i + nlen < data_len; ++i) {
    if ((i == 0 || data[i - 1] == '&') && data[i + nlen] == '=' &&
        strncasecmp(data + i, name, nlen) == 0) {
      const char* value = data + i + nlen + 1;
      const char* end = static_cast<const char*>(memchr(value, '&', static_cast<size_t>(data + data_len - value)));
      // The last pair has no "&" after it; a bare "id=" there gives an empty value.
      if (end == nullptr) end = data + data_len;
      return decode_url(value, static_cast<size_t>(end - value), destination, destination_size);
    }
  }
  return -1;
}

const char* http_request_env(url_callback_arg* arg, const char* name) {
  connection* c = static_cast<connection*>(arg->connection);
  if (strcmp(name, "REQUEST_METHOD") == 0)
    return c->method < METHOD_NONE ? method_names[c->method] : nullptr;
  if (strcmp(name, "REQUEST_URI") == 0) return c->uri;
  if (strcmp(name, "QUERY_STRING") == 0) return c->query;
  if (strcmp(name, "REMOTE_USER") == 0) {
    if (c->ch.user.ptr == nullptr) return nullptr;
    // The name is a slice without a terminator, so one is written over the character after it,
    // such as the closing quote.
    const_cast<char*>(c->ch.user.ptr)[c->ch.user.len] = '\0';
    return c->ch.user.ptr;
  }
  if (strcmp(name, "REMOTE_ADDR") == 0) return client_address(c);
  return nullptr;
}

const char* http_request_header(url_callback_arg* arg, const char* name) {
  connection* c = static_cast<connection*>(arg->connection);
  if (c->headers == nullptr) return nullptr;
  size_t nlen = strlen(name);
  const char* end = c->request + c->request_len;
  for (const char* line = c->headers; line < end; line += strlen(line) + 1) {
    if (*line == '\0') continue;
    // Requiring the colon keeps "Accept" from matching "Accept-Language".
    if (strncasecmp(line, name, nlen) == 0 && line[nlen] == ':') {
      const char* value = line + nlen + 1;
      while (*value == ' ' || *value == '\t') ++value;
      return value;
    }
  }
  return nullptr;
}

void http_request_http_version(url_callback_arg* arg, unsigned long* major, unsigned long* minor) {
  connection* c = static_cast<connection*>(arg->connection);
  *major = c->major;
  *minor = c->minor;
}

int http_reply_printf(url_callback_arg* arg, const char* format, ...) {
  int room = arg->out.len - arg->out.num_bytes;
  if (room <= 0) return 0;
  va_list ap;
  va_start(ap, format);
  int n = vformat_bounded(arg->out.buf + arg->out.num_bytes, static_cast<size_t>(room), format, ap);
  va_end(ap);
  // The sum must count bytes really stored: if it exceeded out.len, call_url_callback would
  // discard the whole output of this call.
  arg->out.num_bytes += n;
  return n;
}

}  // extern "C"
