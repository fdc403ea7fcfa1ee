// The "socket" stream kind: a plain client socket (and a CGI program's).
#include <cassert>
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include "webserver/httpd/defs.h"

namespace shttpd {

namespace {

int read_socket(stream* s, void* buf, size_t len) {
  assert(s->chan.sock != -1);
  return static_cast<int>(recv(s->chan.sock, buf, len, 0));
}

int write_socket(stream* s, const void* buf, size_t len) {
  assert(s->chan.sock != -1);
  return static_cast<int>(send(s->chan.sock, buf, len, MSG_NOSIGNAL));
}

void close_socket(stream* s) {
  assert(s->chan.sock != -1);
  close(s->chan.sock);
  s->chan.sock = -1;
}

}  // namespace

const stream_kind kind_socket = {"socket", read_socket, write_socket, close_socket};

}  // namespace shttpd
