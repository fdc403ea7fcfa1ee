/*
 * Provides URL callbacks that each exercise one way of producing a reply: at once, after the whole
 * body, in steps, never, or by throwing. A callback appends to the output and sets
 * ARG_END_OF_OUTPUT when done; without that flag the reply stays unfinished and a later call can
 * continue it. The stepwise ones keep a heap counter in arg->state between calls and must delete
 * it both at the end and on a connection error. register_all ties them to their paths and fits the
 * setup parameter of Server.
 */
#include "webserver/httpd/tests/test_callbacks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <openssl/sha.h>

namespace httpd_test {

namespace {

// Keeps null away from the %s conversions in echo, where it would be undefined behaviour.
const char* or_dash(const char* text) { return text != nullptr ? text : "-"; }

}  // namespace

void echo(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  unsigned long major = 0, minor = 0;
  http_request_http_version(arg, &major, &minor);
  http_reply_printf(arg,
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                    "method=%s\nuri=%s\nquery=%s\nremote_addr=%s\nremote_user=%s\n"
                    "version=%lu.%lu\ncookie=%s\nuser_agent=%s\nbody_length=%d\n",
                    or_dash(http_request_env(arg, "REQUEST_METHOD")),
                    or_dash(http_request_env(arg, "REQUEST_URI")),
                    or_dash(http_request_env(arg, "QUERY_STRING")),
                    or_dash(http_request_env(arg, "REMOTE_ADDR")),
                    or_dash(http_request_env(arg, "REMOTE_USER")), major, minor,
                    or_dash(http_request_header(arg, "Cookie")),
                    or_dash(http_request_header(arg, "User-Agent")), arg->in.len);
  arg->in.num_bytes = arg->in.len;
  arg->flags |= ARG_END_OF_OUTPUT;
}

void wait_body(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  // Returns with the input untouched while more is to come, so the digest below is taken once,
  // over the complete buffer.
  if (arg->flags & ARG_MORE_POST_DATA) return;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(arg->in.buf), static_cast<size_t>(arg->in.len), digest);
  char hex[2 * SHA256_DIGEST_LENGTH + 1];
  // Each step writes two digits and a terminator that the next step overwrites; the last one lands
  // in the extra byte of hex. A byte of 10 becomes "0a".
  for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  http_reply_printf(arg, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nlength=%d\nsha256=%s\n",
                    arg->in.len, hex);
  arg->in.num_bytes = arg->in.len;
  arg->flags |= ARG_END_OF_OUTPUT;
}

void chunks(url_callback_arg* arg) {
  long* done = static_cast<long*>(arg->state);
  if (arg->flags & ARG_CONNECTION_ERROR) {
    // If the connection fails before the first normal call, the pointer is null and delete does
    // nothing.
    delete done;
    return;
  }
  if (done == nullptr) {
    done = new long(0);
    arg->state = done;
    http_reply_printf(arg, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
  }
  char n[32] = "1";
  const char* query = http_request_env(arg, "QUERY_STRING");
  if (query != nullptr) http_request_var("n", query, strlen(query), n, sizeof n);
  long total = atol(n);
  http_reply_printf(arg, "chunk %ld\n", *done);
  // The line is written before this test, so n=3 gives chunks 0, 1 and 2, while n=0 or a missing n
  // still gives chunk 0.
  if (++*done >= total) {
    delete done;
    arg->state = nullptr;
    arg->flags |= ARG_END_OF_OUTPUT;
  }
}

void never(url_callback_arg*) {}

void thrower(url_callback_arg*) { throw std::runtime_error("boom"); }

// Depends on the offset alone, so a reader can recompute any byte. Offset 0 gives 'a', 1 gives
// 'h', and 4096 gives (28672 + 1) % 26 = 21, which is 'v'.
char fill_byte(unsigned long i) { return static_cast<char>('a' + (i * 7 + i / 4096) % 26); }

void fill(url_callback_arg* arg) {
  unsigned long* at = static_cast<unsigned long*>(arg->state);
  if (arg->flags & ARG_CONNECTION_ERROR) {
    delete at;
    return;
  }
  if (at == nullptr) {
    at = new unsigned long(0);
    arg->state = at;
    http_reply_printf(arg, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n");
  }
  // Writes only into the room left after what is already in the buffer, then resumes from the
  // stored offset on the next call.
  while (*at < kFillBytes && arg->out.num_bytes < arg->out.len) {
    arg->out.buf[arg->out.num_bytes++] = fill_byte(*at);
    ++*at;
  }
  if (*at == kFillBytes) {
    delete at;
    // Cleared so that no freed counter stays reachable through the state.
    arg->state = nullptr;
    arg->flags |= ARG_END_OF_OUTPUT;
  }
}

void kib(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  // Its size must agree with the Content-Length written below.
  static const std::string body(1024, 'k');
  http_reply_printf(arg, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1024\r\n\r\n%s",
                    body.c_str());
  arg->flags |= ARG_END_OF_OUTPUT;
}

void register_all(server_context* ctx) {
  http_server_register_url(ctx, "/", echo, nullptr);
  http_server_register_url(ctx, "/echo", echo, nullptr);
  http_server_register_url(ctx, "/wait-body", wait_body, nullptr);
  http_server_register_url(ctx, "/chunks", chunks, nullptr);
  http_server_register_url(ctx, "/never", never, nullptr);
  http_server_register_url(ctx, "/throw", thrower, nullptr);
  http_server_register_url(ctx, "/fill", fill, nullptr);
  http_server_register_url(ctx, "/kib", kib, nullptr);
}

}  // namespace httpd_test
