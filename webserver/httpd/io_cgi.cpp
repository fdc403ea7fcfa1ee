// CGI programs: the child process on a socket pair and the "cgi" stream
// kind, which turns the program's header block into the reply's head.
#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "webserver/httpd/defs.h"

namespace shttpd {

namespace {

// Runs a CGI program as a child whose standard input and output are one end of a socket pair; the
// other end serves as the connection's local stream. start_cgi needs a connection that already
// holds its buffers, because it writes a status line with blank digits into the local one.
// read_cgi gathers the program's header block behind that line and holds it back until it is
// complete, then fills in the status and releases the bytes. write_cgi carries the request body
// the other way and half-closes the socket when the body ends.
constexpr size_t CGI_PREFIX_LEN = 17;

// Has to run before the socket is closed: the descriptor number can be reused, and epoll_loc_fd
// would then match an unrelated descriptor.
void drop_cgi_polling(stream* s) {
  connection* c = s->conn;
  if (c->epoll_loc_fd == s->chan.sock && s->chan.sock >= 0) {
    epoll_ctl(c->wrk->epfd, EPOLL_CTL_DEL, s->chan.sock, nullptr);
    c->epoll_loc_fd = -1;
    c->epoll_loc = 0;
  }
}

// Until the head is parsed, this advances the buffer itself and returns 0, so read_stream does not
// count the bytes a second time. STREAM_KEEP_OPEN stops that 0 from being taken as the end of the
// stream.
int read_cgi(stream* s, void* buf, size_t len) {
  assert(s->chan.sock != -1 && (s->flags & STREAM_READABLE));
  connection* c = s->conn;
  s->flags &= ~STREAM_KEEP_OPEN;
  ssize_t n = recv(s->chan.sock, buf, len, 0);
  if (s->flags & STREAM_HEAD_PARSED) return static_cast<int>(n);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    send_error_reply(c, 500, "Error running CGI");
    // EAGAIN makes read_stream treat the -1 as a retry, so it does not go on to close the stream
    // after the error reply.
    errno = EAGAIN;
    return -1;
  }
  if (n < 0) return -1;
  s->flags |= STREAM_KEEP_OPEN;
  io_buffer* io = &s->io;
  io_inc_head(io, static_cast<size_t>(n));
  int l = request_head_length(io->buf, io->head);
  if (l < 0) {
    s->flags &= ~STREAM_KEEP_OPEN;
    report_error(c->ctx, E_LOG, c, "CGI script sent invalid headers: [%.*s]",
                 static_cast<int>(io->head - CGI_PREFIX_LEN), io->buf + CGI_PREFIX_LEN);
    send_error_reply(c, 500, "Bad headers sent");
    errno = EAGAIN;
    return -1;
  }
  if (l == 0) {
    // With the buffer full, the rest of the header block could never arrive, and read_stream
    // asserts that there is space.
    if (io_space_len(io) == 0) {
      s->flags &= ~STREAM_KEEP_OPEN;
      send_error_reply(c, 500, "Bad headers sent");
      errno = EAGAIN;
      return -1;
    }
    io->tail = io->head;  // nothing sendable yet
    return 0;
  }
  parsed_headers ph;
  parse_header_block(io->buf + CGI_PREFIX_LEN, static_cast<size_t>(l) - CGI_PREFIX_LEN, &ph);
  s->content_len = ph.bad_content_length ? 0 : ph.content_length;
  // The remainder fits the three blank digits: 1404 becomes 404. A Location header overrides the
  // program's status with 302, and no status at all means 200.
  int status = static_cast<int>(ph.status % 1000);
  if (ph.location.ptr != nullptr) status = 302;
  if (status == 0) status = 200;
  c->status = status;
  char digits[4];
  format_bounded(digits, sizeof digits, "%3d", status);
  memcpy(io->buf + 9, digits, 3);
  s->headers_len = static_cast<size_t>(l);
  s->flags |= STREAM_HEAD_PARSED;
  // From here total counts body bytes only, to compare with content_len: 120 bytes in the buffer
  // with a head of 100 give 20.
  io->total = io->head - static_cast<size_t>(l);
  io->tail = 0;
  // A program that sends more than it announced: the surplus is dropped.
  if (s->content_len > 0 && io->total > s->content_len) {
    io->head -= static_cast<size_t>(io->total - s->content_len);
    io->total = s->content_len;
  }
  return 0;
}

int write_cgi(stream* s, const void* buf, size_t len) {
  assert(s->chan.sock != -1 && (s->flags & STREAM_WRITABLE));
  connection* c = s->conn;
  ssize_t n = send(s->chan.sock, buf, len, MSG_NOSIGNAL);
  if (n < 0 && errno != EAGAIN && errno != EINTR) {
    // The program stopped reading: the rest of the body is dropped.
    s->flags &= ~STREAM_WRITABLE;
    shutdown(s->chan.sock, SHUT_WR);
    return static_cast<int>(len);
  }
  // write_stream adds n to body_consumed only after this returns, so n is added here: 60 consumed
  // plus 40 sent completes a body of 100.
  if (n > 0 && c->body_consumed + static_cast<uint64_t>(n) >= c->rem.content_len) {
    s->flags &= ~STREAM_WRITABLE;
    shutdown(s->chan.sock, SHUT_WR);  // the end of the program's input
  }
  return static_cast<int>(n);
}

void close_cgi(stream* s) {
  assert(s->chan.sock != -1);
  drop_cgi_polling(s);
  close(s->chan.sock);
  s->chan.sock = -1;
}

// _exit skips the exit handlers and stdio buffers that the child copied from the server.
[[noreturn]] void child_fail(const char* message, size_t len) {
  ssize_t r = write(2, message, len);
  (void)r;
  _exit(1);
}

}  // namespace

const stream_kind kind_cgi = {"cgi", read_cgi, write_cgi, close_cgi};

int start_cgi(connection* c, const char* prog) {
  env_block* b = new (std::nothrow) env_block;
  if (b == nullptr) return -1;
  prepare_environment(c, prog, b);
  char dir[4096];
  const char* last = strrchr(prog, '/');
  // "/srv/cgi/a.pl" gives the directory "/srv/cgi" and the name "a.pl"; "/a.pl" gives an empty
  // directory, which becomes "/".
  if (last != nullptr) format_bounded(dir, sizeof dir, "%.*s", static_cast<int>(last - prog), prog);
  else copy_bounded(dir, ".", sizeof dir);
  if (dir[0] == '\0') copy_bounded(dir, "/", sizeof dir);
  const char* name = last != nullptr ? last + 1 : prog;
  const char* interp = opt(c->ctx, OPT_CGI_INTERP);
  // Everything the child needs is prepared before the fork: it only
  // changes directory, moves descriptors and executes.
  char failure[8192];
  int failure_len = interp != nullptr
                        ? format_bounded(failure, sizeof failure, "redirect: exec(%s %s)\n", interp, prog)
                        : format_bounded(failure, sizeof failure, "redirect: exec(%s)\n", prog);
  int pair[2];
  if (make_socket_pair(pair) != 0) {
    delete b;
    return -1;
  }
  int log_fd = c->ctx->error_log != nullptr ? fileno(c->ctx->error_log) : -1;
  pid_t pid = fork();
  if (pid < 0) {
    report_error(c->ctx, E_LOG, c, "redirect: fork: %s", strerror(errno));
    close(pair[0]);
    close(pair[1]);
    delete b;
    return -1;
  }
  if (pid == 0) {
    if (chdir(dir) != 0) child_fail(failure, static_cast<size_t>(failure_len));
    dup2(pair[1], 0);
    dup2(pair[1], 1);
    close(pair[1]);
    if (log_fd >= 0) dup2(log_fd, 2);
    char* const* env = const_cast<char* const*>(b->vars);
    if (interp != nullptr) {
      const char* argv[] = {interp, name, nullptr};
      execve(interp, const_cast<char* const*>(argv), env);
    } else {
      char local[4200];
      format_bounded(local, sizeof local, "./%s", name);
      const char* argv[] = {name, nullptr};
      execve(local, const_cast<char* const*>(argv), env);
    }
    child_fail(failure, static_cast<size_t>(failure_len));
  }
  delete b;
  // If the parent kept the child's end open, recv would not report the end of the program's
  // output.
  close(pair[1]);
  stream* loc = &c->loc;
  loc->chan.sock = pair[0];
  // The reply prefix; the status digits follow once the header block is in.
  memcpy(loc->io.buf, "HTTP/1.1     OK\r\n", CGI_PREFIX_LEN);
  // With tail equal to head, the unfinished status line does not count as data to send.
  loc->io.head = loc->io.tail = loc->io.total = CGI_PREFIX_LEN;
  loc->kind = &kind_cgi;
  loc->flags |= STREAM_READABLE;
  // Without a body to pass on, the program sees the end of its input at once.
  if (c->method == METHOD_POST && c->rem.content_len > 0) loc->flags |= STREAM_WRITABLE;
  else shutdown(pair[0], SHUT_WR);
  c->status = 200;
  return 0;
}

}  // namespace shttpd
