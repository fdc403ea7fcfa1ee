// The "ssl" stream kind and the TLS server context made from "ssl_cert".
#include <algorithm>
#include <cassert>
#include <cerrno>

#include <unistd.h>

#include <openssl/err.h>

#include "webserver/httpd/defs.h"

namespace shttpd {

namespace {

// Maps a TLS result to the stream convention: bytes, 0 at the end, or -1
// with EAGAIN when the call must be repeated.
int tls_result(stream* s, int r) {
  if (r > 0) return r;
  int err = SSL_get_error(s->chan.ssl, r);
  switch (err) {
    case SSL_ERROR_WANT_READ:
      errno = EAGAIN;
      return -1;
    case SSL_ERROR_WANT_WRITE:
      s->tls_want_write = true;
      errno = EAGAIN;
      return -1;
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    default:
      errno = EIO;
      return -1;
  }
}

// One SSL_read or SSL_write once the handshake is complete (a read first
// takes a handshake step); before that, "try again".
template <typename Call>
int tls_transfer(stream* s, size_t len, bool step_first, Call call) {
  assert(s->chan.ssl != nullptr);
  if (!(s->flags & STREAM_TLS_ACCEPTED) && step_first) tls_handshake_step(s);
  if (!(s->flags & STREAM_TLS_ACCEPTED)) {
    errno = EAGAIN;
    return -1;
  }
  s->tls_want_write = false;
  ERR_clear_error();
  return tls_result(s, call(static_cast<int>(std::min(len, static_cast<size_t>(1 << 30)))));
}

int read_ssl(stream* s, void* buf, size_t len) {
  return tls_transfer(s, len, true, [&](int n) { return SSL_read(s->chan.ssl, buf, n); });
}

int write_ssl(stream* s, const void* buf, size_t len) {
  return tls_transfer(s, len, false, [&](int n) { return SSL_write(s->chan.ssl, buf, n); });
}

void close_ssl(stream* s) {
  assert(s->chan.ssl != nullptr);
  if (s->flags & STREAM_TLS_ACCEPTED) {
    ERR_clear_error();
    SSL_shutdown(s->chan.ssl);  // one close_notify, not waited for
  }
  SSL_free(s->chan.ssl);
  s->chan.ssl = nullptr;
  close(s->chan.sock);
  s->chan.sock = -1;
}

}  // namespace

const stream_kind kind_ssl = {"ssl", read_ssl, write_ssl, close_ssl};

void tls_handshake_step(stream* rem) {
  rem->tls_want_write = false;
  ERR_clear_error();
  int r = SSL_accept(rem->chan.ssl);
  if (r == 1) {
    rem->flags |= STREAM_TLS_ACCEPTED;
    return;
  }
  int err = SSL_get_error(rem->chan.ssl, r);
  if (err == SSL_ERROR_WANT_READ) return;
  if (err == SSL_ERROR_WANT_WRITE) {
    rem->tls_want_write = true;
    return;
  }
  rem->flags |= STREAM_CLOSED;
}

void set_ssl_cert(server_context* ctx, const char* path) {
  if (path == nullptr) {
    // Kept while listeners may still use it; replaced or freed later.
    return;
  }
  OPENSSL_init_ssl(0, nullptr);
  SSL_CTX* sc = SSL_CTX_new(TLS_server_method());
  if (sc == nullptr) report_error(ctx, E_FATAL, nullptr, "SSL_CTX_new error");
  SSL_CTX_set_min_proto_version(sc, TLS1_2_VERSION);
  if (SSL_CTX_get_security_level(sc) < 2) SSL_CTX_set_security_level(sc, 2);
  SSL_CTX_set_options(sc, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // TLS 1.2 with forward secrecy and authenticated encryption only (TLS 1.3
  // has nothing else).
  if (SSL_CTX_set_cipher_list(sc, "ECDHE+AESGCM:ECDHE+CHACHA20") != 1) {
    SSL_CTX_free(sc);
    report_error(ctx, E_FATAL, nullptr, "SSL_CTX_set_cipher_list error");
  }
  SSL_CTX_set_mode(sc, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE |
                           SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  static const unsigned char sid_ctx[] = "shttpd";
  SSL_CTX_set_session_id_context(sc, sid_ctx, sizeof sid_ctx - 1);
  if (SSL_CTX_use_certificate_file(sc, path, SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(sc, path, SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(sc) != 1) {
    SSL_CTX_free(sc);
    report_error(ctx, E_FATAL, nullptr, "cannot open %s", path);
  }
  if (ctx->ssl_ctx != nullptr) SSL_CTX_free(ctx->ssl_ctx);
  ctx->ssl_ctx = sc;
}

}  // namespace shttpd
