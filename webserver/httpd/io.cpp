// Descriptors, the access-control check, workers and their threads,
// connections and the poll loop. Buffers and streams are in io_buffers.cpp,
// listeners and the access-control list in io_listeners.cpp.
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>

#include "webserver/httpd/defs.h"
#include "webserver/httpd/httpd_testing.h"
#include "webserver/httpd/io_internal.h"

namespace shttpd {

// ------------------------------------------------------------ descriptors

void set_close_on_exec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

void set_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int make_socket_pair(int pair[2]) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  set_nonblocking(pair[0]);
  return 0;
}

namespace {

uint64_t tag(const void* p, tag_type t) { return reinterpret_cast<uint64_t>(p) | t; }

// The flags of a socket handed to a worker thread: AT_SHARE, its client is
// at its share; ADMITTED, the accepting thread has counted it there.
enum handover_flags : int { HANDOVER_TLS = 1, HANDOVER_AT_CAP = 2, HANDOVER_AT_SHARE = 4, HANDOVER_ADMITTED = 8 };

// A socket handed to a worker thread on its control pair, with the key of
// its client. The other messages there are two ints (a wake-up: 1 and a
// connection's serial) or one (2: stop).
struct handover_message {
  int type = 0;
  int sock = -1;
  int flags = 0;
  int key_len = 0;
  char key[16] = {};
  uint32_t claimed = 0;  // AT_SHARE: the serial of the connection whose place it takes
};

std::string handover_key(const handover_message& m) {
  return std::string(m.key, static_cast<size_t>(std::min(std::max(m.key_len, 0), static_cast<int>(sizeof m.key))));
}

// Live connections by address, for wake-ups from other threads.
std::mutex registry_mutex;
std::unordered_map<const void*, std::pair<worker*, uint32_t>> registry;
std::atomic<uint32_t> next_serial{1};

int threads_value(const server_context* ctx) {
  const char* v = opt(ctx, OPT_THREADS);
  if (v == nullptr) return 1;
  char* end = nullptr;
  long n = strtol(v, &end, 10);
  if (end == v || n < 1) return 1;
  return n > 1024 ? 1024 : static_cast<int>(n);
}

void address_text(const sockaddr_storage& sa, char* out, size_t n) {
  if (sa.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(sa).sin_addr, out, static_cast<socklen_t>(n));
  } else if (sa.ss_family == AF_INET6) {
    const in6_addr& a6 = reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) inet_ntop(AF_INET, &a6.s6_addr[12], out, static_cast<socklen_t>(n));
    else inet_ntop(AF_INET6, &a6, out, static_cast<socklen_t>(n));
  } else {
    copy_bounded(out, "-", n);
  }
}

bool acl_allows(const server_context* ctx, const sockaddr_storage& sa) {
  if (ctx->acl.empty()) return true;
  uint32_t addr = 0;
  bool v4 = ipv4_of(sa, &addr);
  char verdict = '+';
  for (const acl_entry& e : ctx->acl) {
    if (v4 ? (addr & e.mask) == e.address : e.mask == 0) verdict = e.flag;
  }
  return verdict == '+';
}

}  // namespace

const char* client_address(connection* c) {
  if (c->remote_text[0] == '\0') address_text(c->sa, c->remote_text, sizeof c->remote_text);
  return c->remote_text;
}

// ---------------------------------------------------------------- workers

namespace {

void worker_thread(worker* w) {
  while (!w->stop.load()) worker_pass(w, 10000);
}

void dl_remove(worker* w, connection* c) {
  deadline_list* l = c->dl == DEADLINE_HEAD ? &w->head_list : c->dl == DEADLINE_IDLE ? &w->idle_list : nullptr;
  if (l == nullptr) return;
  if (c->link.prev) c->link.prev->link.next = c->link.next;
  else l->first = c->link.next;
  if (c->link.next) c->link.next->link.prev = c->link.prev;
  else l->last = c->link.prev;
  c->link = deadline_link{};
  c->dl = DEADLINE_NONE;
}

void dl_append(worker* w, connection* c, deadline_kind k) {
  deadline_list* l = k == DEADLINE_HEAD ? &w->head_list : &w->idle_list;
  c->link.prev = l->last;
  c->link.next = nullptr;
  if (l->last) l->last->link.next = c;
  else l->first = c;
  l->last = c;
  c->dl = k;
}

void update_deadline(connection* c) {
  bool head_phase = !(c->rem.flags & STREAM_HEAD_PARSED) ||
                    (c->loc.kind == &kind_embedded && c->rem.content_len > 0 &&
                     c->rem.io.total < c->rem.content_len);
  deadline_kind k = head_phase ? DEADLINE_HEAD : DEADLINE_IDLE;
  if (k == c->dl) return;
  dl_remove(c->wrk, c);
  dl_append(c->wrk, c, k);
}

void epoll_set(worker* w, int fd, unsigned* registered, unsigned wanted, uint64_t data, bool exists) {
  if (exists && *registered == wanted) return;
  epoll_event ev{};
  ev.events = wanted;
  ev.data.u64 = data;
  epoll_ctl(w->epfd, exists ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev);
  *registered = wanted;
}

// Whether the request is still coming from its client: an unfinished head,
// or a body of which bytes are still to come.
bool request_coming(const connection* c) {
  return !(c->rem.flags & STREAM_HEAD_PARSED) || c->rem.io.total < c->rem.content_len;
}

// Where a connection's request stands for the cap: a connection kept after
// a completed request waits for its next one once a byte of it has come.
request_state state_at_cap(const connection* c) {
  if (!request_coming(c)) return request_state::answered;
  bool nothing_yet = !(c->rem.flags & STREAM_HEAD_PARSED) && c->rem.io.total == 0;
  return c->completed_request && nothing_yet ? request_state::between : request_state::unfinished;
}

// The connection whose place a newcomer of `newcomer` takes at the
// connection cap, of this worker's (see choose_at_cap); none when the
// newcomer is the one to go. admitted: the newcomer is counted in its
// client's share already.
connection* cap_victim(worker* w, const std::string& newcomer, bool admitted) {
  server_context* ctx = w->ctx;
  std::vector<cap_candidate> table;
  std::vector<connection*> conns;
  table.reserve(w->conns.size());
  conns.reserve(w->conns.size());
  for (connection* c : w->conns) {
    if (c->dead) continue;
    request_state state = state_at_cap(c);
    table.push_back({&c->peer, state, state == request_state::answered ? c->last_activity_ms : c->birth_ms});
    conns.push_back(c);
  }
  // The counts as they were before the newcomer came.
  auto held = [&](const std::string& client) {
    return ctx->clients.held(client) - (admitted && client == newcomer ? 1 : 0);
  };
  int chosen = choose_at_cap(table, held(newcomer), held);
  return chosen == REFUSE_NEWCOMER ? nullptr : conns[static_cast<size_t>(chosen)];
}

// Closes a newly accepted socket for lack of room.
void discard_socket(server_context* ctx, int sock) {
  report_error(ctx, E_LOG, nullptr, "ctx %p: discarding socket %d, too busy", static_cast<void*>(ctx), sock);
  close(sock);
}

// The address of an accepted socket's client (family AF_UNSPEC when its
// peer is gone).
sockaddr_storage socket_address(int sock) {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (getpeername(sock, reinterpret_cast<sockaddr*>(&sa), &len) != 0) sa = sockaddr_storage{};
  return sa;
}

// A client at its share is reported at most once a minute: whether its
// newer connections take the places of its unfinished requests (`room`) or
// are closed.
void report_share(server_context* ctx, const sockaddr_storage& sa, bool room) {
  if (!ctx->clients.report_due(current_time.load())) return;
  char text[64];
  address_text(sa, text, sizeof text);
  report_error(ctx, E_LOG, nullptr,
               room ? "ctx %p: %s holds %d connections, its newer ones take the places of its unfinished requests"
                    : "ctx %p: %s holds %d connections, its newer ones are closed",
               static_cast<void*>(ctx), text, client_share(ctx->max_connections));
}

// Counts a new connection for its client unless the client holds its share.
bool admit_client(server_context* ctx, const std::string& peer, const sockaddr_storage& sa) {
  if (ctx->clients.admit(peer, client_share(ctx->max_connections))) return true;
  report_share(ctx, sa, false);
  return false;
}

// The connection of `peer` whose place a newcomer takes: the one of this
// worker's that the accepting thread claimed (serial `claimed`) while its
// request still waits without coming whole, else the one of this worker's
// whose request has waited longest so (see longest_unfinished), or none. It
// looks at the client's own connections only, at most its share of them,
// so that a client flooding at its share costs no more than that per
// newcomer.
connection* share_victim(worker* w, const std::string& peer, uint32_t claimed) {
  std::vector<void*> items = w->ctx->clients.items_of(peer, w);
  std::vector<cap_candidate> table;
  table.reserve(items.size());
  for (void* item : items) {
    connection* c = static_cast<connection*>(item);
    request_state state = state_at_cap(c);
    if (claimed != 0 && c->serial == claimed && state == request_state::unfinished) return c;
    table.push_back({&c->peer, state, c->birth_ms});
  }
  int chosen = longest_unfinished(table);
  return chosen < 0 ? nullptr : static_cast<connection*>(items[static_cast<size_t>(chosen)]);
}

// A newcomer of a client at its share takes the place of one of that
// client's connections of this worker (see share_victim); with none, it is
// closed. The place passes from the one to the other without leaving the
// share, so no other newcomer takes it between. counted: as for add_socket.
void take_share_place(worker* w, int sock, bool tls, const std::string& peer, const sockaddr_storage& sa,
                      bool counted, uint32_t claimed) {
  server_context* ctx = w->ctx;
  connection* victim = share_victim(w, peer, claimed);
  report_share(ctx, sa, victim != nullptr);
  if (victim == nullptr) {
    close(sock);
    if (counted) {
      w->num_conns--;
      ctx->total_conns--;
    }
    return;
  }
  ctx->clients.enter(peer);
  connection_desctructor(victim, true);
  add_socket(w, sock, tls, counted, &peer);
}

// Hands an accepted socket to a worker thread, counted in its counts from
// now on; false when it could not be sent (the socket is the caller's).
bool hand_over(worker* w, int sock, int flags, const std::string& peer, uint32_t claimed = 0) {
  handover_message m;
  m.sock = sock;
  m.flags = flags;
  m.claimed = claimed;
  m.key_len = static_cast<int>(std::min(peer.size(), sizeof m.key));
  memcpy(m.key, peer.data(), static_cast<size_t>(m.key_len));
  // Counted at once, so that a burst spreads over the workers before they
  // have added what they were sent (at the cap, one over it until the
  // worker has made room or discarded the socket).
  w->num_conns++;
  w->ctx->total_conns++;
  if (write(w->ctl[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m)) return true;
  w->num_conns--;
  w->ctx->total_conns--;
  return false;
}

void handle_control(worker* w) {
  for (;;) {
    // The shorter messages fill the handover's first ints.
    handover_message m;
    ssize_t n = recv(w->ctl[0], &m, sizeof m, MSG_DONTWAIT);
    if (n < static_cast<ssize_t>(sizeof(int))) return;
    const int sock = m.sock;
    const bool tls = (m.flags & HANDOVER_TLS) != 0;
    if (m.type == 0 && n == sizeof m && (m.flags & HANDOVER_AT_SHARE)) {
      // A socket of a client at its share, sent to this worker for the
      // client's oldest unfinished request that it owns.
      take_share_place(w, sock, tls, handover_key(m), socket_address(sock), true, m.claimed);
    } else if (m.type == 0 && n == sizeof m) {
      // A socket accepted at the connection cap makes room first: a
      // connection of the client that holds the most of this worker's.
      const std::string peer = handover_key(m);
      const bool admitted = (m.flags & HANDOVER_ADMITTED) != 0;
      bool room = true;
      if (m.flags & HANDOVER_AT_CAP) {
        connection* victim = cap_victim(w, peer, admitted);
        if (victim != nullptr) connection_desctructor(victim, true);
        room = victim != nullptr;
      }
      if (room) {
        add_socket(w, sock, tls, true, admitted ? &peer : nullptr);
      } else {
        discard_socket(w->ctx, sock);
        w->num_conns--;
        w->ctx->total_conns--;
        if (admitted) w->ctx->clients.leave(peer);
      }
    } else if (m.type == 1 && n == 2 * sizeof(int)) {
      uint32_t serial = static_cast<uint32_t>(m.sock);  // a wake-up's second int
      if (serial == 0) continue;  // a pool wake-up
      for (connection* c : w->conns) {
        if (c->serial == serial && !c->dead) {
          c->loc.flags &= ~STREAM_SUSPENDED;
          connection_interest(c);
        }
      }
    } else if (m.type == 2) {
      w->stop = true;
    } else {
      report_error(w->ctx, E_FATAL, nullptr, "ctx %p: ctl cmd %d", static_cast<void*>(w->ctx), m.type);
    }
  }
}

}  // namespace

worker* create_worker(server_context* ctx) {
  worker* w = new (std::nothrow) worker;
  if (w == nullptr) report_error(ctx, E_FATAL, nullptr, "Cannot allocate worker");
  w->ctx = ctx;
  w->epfd = epoll_create1(EPOLL_CLOEXEC);
  if (w->epfd < 0 || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, w->ctl) != 0)
    report_error(ctx, E_FATAL, nullptr, "Cannot allocate worker");
  set_nonblocking(w->ctl[0]);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = tag(w, TAG_CTL);
  epoll_ctl(w->epfd, EPOLL_CTL_ADD, w->ctl[0], &ev);
  return w;
}

void free_worker(worker* w) {
  // Sockets still waiting in the control pair are closed unserved.
  handover_message m;
  ssize_t n;
  while ((n = recv(w->ctl[0], &m, sizeof m, MSG_DONTWAIT)) > 0) {
    if (m.type == 0 && n == sizeof m) {
      close(m.sock);
      w->num_conns--;
      w->ctx->total_conns--;
      if (m.flags & HANDOVER_ADMITTED) w->ctx->clients.leave(handover_key(m));
    }
  }
  while (!w->conns.empty()) connection_desctructor(w->conns.back(), true);
  for (connection* c : w->graveyard) delete c;
  w->graveyard.clear();
  close(w->epfd);
  close(w->ctl[0]);
  close(w->ctl[1]);
  delete w;
}

void set_threads(server_context* ctx, const char* value) {
  (void)value;
  int n = threads_value(ctx);
  // The value is stored after the setter: read it from the argument.
  if (value != nullptr) {
    char* end = nullptr;
    long v = strtol(value, &end, 10);
    n = (end == value || v < 1) ? 1 : (v > 1024 ? 1024 : static_cast<int>(v));
  }
  if (n == 1) {
    for (worker* w : ctx->thread_workers) {
      w->stop = true;
      int cmd[1] = {2};
      ssize_t r = write(w->ctl[1], cmd, sizeof cmd);
      (void)r;
      if (w->thread.joinable()) w->thread.join();
      free_worker(w);
    }
    ctx->thread_workers.clear();
    if (ctx->main_worker == nullptr) ctx->main_worker = create_worker(ctx);
    return;
  }
  while (static_cast<int>(ctx->thread_workers.size()) < n) {
    worker* w = create_worker(ctx);
    w->threaded = true;
    ctx->thread_workers.push_back(w);
    w->thread = std::thread(worker_thread, w);
  }
}

// ------------------------------------------------------------ connections

void touch_connection(connection* c) {
  c->last_activity = current_time.load();
  c->last_activity_ms = current_ms.load();
  if (c->dl == DEADLINE_IDLE && c->wrk->idle_list.last != c) {
    dl_remove(c->wrk, c);
    dl_append(c->wrk, c, DEADLINE_IDLE);
  }
}

void add_socket(worker* w, int sock, bool tls, bool counted, const std::string* admitted_peer) {
  server_context* ctx = w->ctx;
  severity sev = ctx->inetd ? E_FATAL : E_LOG;
  if (!counted) {
    w->num_conns++;
    ctx->total_conns++;
  }
  std::string peer = admitted_peer != nullptr ? *admitted_peer : std::string();
  bool admitted = admitted_peer != nullptr;
  auto drop = [&] {
    close(sock);
    w->num_conns--;
    ctx->total_conns--;
    if (admitted) ctx->clients.leave(peer);
  };
  set_nonblocking(sock);
  sockaddr_storage sa{};
  socklen_t sa_len = sizeof sa;
  if (getpeername(sock, reinterpret_cast<sockaddr*>(&sa), &sa_len) != 0) {
    report_error(ctx, sev, nullptr, "add_socket: %s", strerror(errno));
    drop();
    return;
  }
  if (!admitted) {
    peer = peer_key(sa);
    if (!admit_client(ctx, peer, sa)) {
      drop();
      return;
    }
    admitted = true;
  }
  SSL* ssl = nullptr;
  if (tls) {
    ssl = SSL_new(ctx->ssl_ctx);
    if (ssl == nullptr) {
      report_error(ctx, sev, nullptr, "add_socket: SSL_new: %s", strerror(ERR_get_error() ? EIO : EIO));
      drop();
      return;
    }
    if (SSL_set_fd(ssl, sock) != 1) {
      report_error(ctx, sev, nullptr, "add_socket: SSL_set_fd: %s", strerror(EIO));
      SSL_free(ssl);
      drop();
      return;
    }
  }
  connection* c = new (std::nothrow) connection;
  if (c == nullptr) {
    if (ssl) SSL_free(ssl);
    drop();
    report_error(ctx, sev, nullptr, "add_socket: calloc: %s", strerror(ENOMEM));
    return;
  }
  c->wrk = w;
  c->ctx = ctx;
  c->sa = sa;
  c->sa_len = sa_len;
  c->birth = c->last_activity = current_time.load();
  c->birth_ms = c->last_activity_ms = current_ms.load();
  c->peer = peer;
  sockaddr_storage own{};
  socklen_t own_len = sizeof own;
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&own), &own_len) == 0) {
    if (own.ss_family == AF_INET6) c->loc_port = ntohs(reinterpret_cast<sockaddr_in6&>(own).sin6_port);
    else if (own.ss_family == AF_INET) c->loc_port = ntohs(reinterpret_cast<sockaddr_in&>(own).sin_port);
  }
  set_close_on_exec(sock);
  // Replies are written whole: small tails must not wait for the peer's
  // delayed acknowledgement.
  if (sa.ss_family == AF_INET || sa.ss_family == AF_INET6) {
    int on = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  c->loc.conn = c->rem.conn = c;
  c->rem.chan.sock = sock;
  c->rem.chan.ssl = ssl;
  c->rem.kind = tls ? &kind_ssl : &kind_socket;
  c->rem.flags = STREAM_READABLE | STREAM_WRITABLE;
  c->serial = next_serial.fetch_add(1);
  if (c->serial == 0) c->serial = next_serial.fetch_add(1);
  // A fresh connection's request waits from the accept (see state_at_cap).
  c->share.owner = w;
  c->share.item = c;
  c->share.serial = c->serial;
  c->share.unfinished_since.store(c->birth_ms, std::memory_order_relaxed);
  ctx->clients.join(peer, &c->share);
  {
    std::lock_guard<std::mutex> lock(registry_mutex);
    registry[c] = {w, c->serial};
  }
  c->conn_index = w->conns.size();
  w->conns.push_back(c);
  dl_append(w, c, DEADLINE_HEAD);
  epoll_set(w, sock, &c->epoll_rem, EPOLLIN, tag(c, TAG_REM), false);
  if (tls) tls_handshake_step(&c->rem);
  if (c->rem.flags & STREAM_CLOSED) connection_desctructor(c, true);
  else connection_interest(c);
}

namespace {

void unlink_connection(connection* c) {
  worker* w = c->wrk;
  {
    std::lock_guard<std::mutex> lock(registry_mutex);
    registry.erase(c);
  }
  connection* last = w->conns.back();
  w->conns[c->conn_index] = last;
  last->conn_index = c->conn_index;
  w->conns.pop_back();
  assert(w->num_conns.load() > 0);
  w->num_conns--;
  w->ctx->total_conns--;
  w->ctx->clients.leave(c->peer, &c->share);
  dl_remove(w, c);
  if (c->waits_for_buffers) {
    auto& q = w->buffer_waiters;
    q.erase(std::remove(q.begin(), q.end(), c), q.end());
    w->ctx->buffer_waiters--;
    c->waits_for_buffers = false;
  }
}

void close_local(connection* c) {
  if (c->loc.kind != nullptr && c->loc.kind->close != nullptr) c->loc.kind->close(&c->loc);
  c->loc.kind = nullptr;
  if (c->epoll_loc_fd >= 0) {
    epoll_ctl(c->wrk->epfd, EPOLL_CTL_DEL, c->epoll_loc_fd, nullptr);
    c->epoll_loc_fd = -1;
    c->epoll_loc = 0;
  }
  if (c->loc.chan.fd >= 0) {
    close(c->loc.chan.fd);
    c->loc.chan.fd = -1;
  }
  free_ssi(c);
}

bool connection_header_close(const connection* c) {
  const slice& v = c->ch.connection;
  return v.len > 4 && strncasecmp(v.ptr, "close", 5) == 0;
}

}  // namespace

bool connection_desctructor(connection* c, bool force) {
  if (c->dead) return false;
  server_context* ctx = c->ctx;
  if (c->request_read && ctx->access_log != nullptr) write_access_log_line(ctx->access_log, c);
  if (ctx->inetd) {
    if (ctx->access_log) fflush(ctx->access_log);
    if (ctx->error_log) fflush(ctx->error_log);
    exit(0);
  }
  bool unread = body_unread(c);
  close_local(c);
  bool keep = !force && !c->must_close && !unread && !connection_header_close(c) &&
              c->major != 0 && c->minor != 0 && c->loc.content_len > 0 &&
              !(c->rem.flags & STREAM_CLOSED);
  free(c->request);
  free(c->uri);
  free(c->path_info);
  c->request = c->uri = c->path_info = nullptr;
  c->headers = c->query = nullptr;
  if (keep) {
    io_buffer lio = c->loc.io;
    c->loc = stream{};
    c->loc.conn = c;
    c->loc.io = lio;
    io_clear(&c->loc.io);
    c->rem.flags = STREAM_READABLE | STREAM_WRITABLE |
                   (c->rem.kind == &kind_ssl ? static_cast<unsigned>(STREAM_TLS_ACCEPTED) : 0u);
    c->rem.content_len = 0;
    c->rem.headers_len = 0;
    c->rem.io.total = c->has_buffers ? io_data_len(&c->rem.io) : 0;
    c->content_type = slice{};
    c->ch = parsed_headers{};
    c->status = 0;
    c->major = c->minor = 0;
    c->method = METHOD_NONE;
    c->must_close = false;
    c->callback_idle = false;
    c->request_read = false;
    c->reply_bytes = 0;
    c->body_consumed = 0;
    c->auth_verified = c->auth_stale = false;
    c->completed_request = true;
    c->birth = current_time.load();
    c->birth_ms = current_ms.load();
    dl_remove(c->wrk, c);
    dl_append(c->wrk, c, DEADLINE_HEAD);
    if (c->has_buffers && c->rem.io.head == 0) release_buffers(c);
    return true;
  }
  if (c->rem.kind != nullptr) close_stream(&c->rem);
  else if (c->rem.chan.sock >= 0) close(c->rem.chan.sock);
  release_buffers(c);
  drop_kept_bytes(c);
  unlink_connection(c);
  if (c->in_active) {
    auto& a = c->wrk->active;
    a.erase(std::remove(a.begin(), a.end(), c), a.end());
    c->in_active = false;
  }
  c->dead = true;
  c->wrk->graveyard.push_back(c);
  return false;
}

// The events a connection waits for, and whether it must be served in the
// next pass without waiting.
void connection_interest(connection* c) {
  if (c->dead) return;
  worker* w = c->wrk;
  stream& rem = c->rem;
  stream& loc = c->loc;
  bool rem_open = rem.kind != nullptr && !(rem.flags & STREAM_CLOSED);
  bool body_room = rem.content_len == 0 || rem.io.total < rem.content_len;
  bool rem_in = rem_open && !c->waits_for_buffers && body_room &&
                (!c->has_buffers || io_space_len(&rem.io) > 0 || rem.io.tail > 0);
  bool rem_out = rem_open && ((c->has_buffers && io_data_len(&loc.io) > 0 &&
                               !(loc.flags & STREAM_SUSPENDED)) ||
                              rem.tls_want_write);
  // A suspended reply reads nothing, so only the hang-up tells that its
  // client has gone.
  bool rem_hangup = rem_open && (loc.flags & STREAM_SUSPENDED);
  unsigned wanted = (rem_in ? EPOLLIN : 0u) | (rem_out ? EPOLLOUT : 0u) | (rem_hangup ? EPOLLRDHUP : 0u);
  if (rem_open) epoll_set(w, rem.chan.sock, &c->epoll_rem, wanted, tag(c, TAG_REM), true);
  if (loc.kind == &kind_cgi && loc.chan.sock >= 0) {
    bool loc_in = (loc.flags & STREAM_READABLE) && (!c->has_buffers || io_space_len(&loc.io) > 0);
    bool loc_out = (loc.flags & STREAM_WRITABLE) && c->has_buffers && body_available(c) > 0;
    unsigned lw = (loc_in ? EPOLLIN : 0u) | (loc_out ? EPOLLOUT : 0u);
    bool exists = c->epoll_loc_fd == loc.chan.sock;
    if (!exists && c->epoll_loc_fd >= 0) epoll_ctl(w->epfd, EPOLL_CTL_DEL, c->epoll_loc_fd, nullptr);
    c->epoll_loc_fd = loc.chan.sock;
    epoll_set(w, loc.chan.sock, &c->epoll_loc, lw, tag(c, TAG_LOC), exists);
  }
  bool active = false;
  // A suspended callback is not called again before its wake-up.
  bool suspended = (loc.flags & STREAM_SUSPENDED) != 0;
  if (loc.kind != nullptr && (loc.flags & STREAM_ALWAYS_READY) && !c->callback_idle && !suspended) {
    if ((loc.flags & STREAM_READABLE) && (!c->has_buffers || io_space_len(&loc.io) > 0)) active = true;
    if (c->has_buffers && body_available(c) > 0 && (loc.flags & STREAM_WRITABLE) &&
        loc.kind->write != nullptr)
      active = true;
  }
  if (rem_open && rem.kind == &kind_ssl && (rem.flags & STREAM_TLS_ACCEPTED) && rem_in &&
      SSL_pending(rem.chan.ssl) > 0) {
    c->rem_ready = true;
    active = true;
  }
  if (c->rem_ready) active = true;
  if (c->waits_for_buffers) active = false;
  if (rem.flags & STREAM_CLOSED) active = true;
  if (active && !c->in_active) {
    c->in_active = true;
    w->active.push_back(c);
  }
  update_deadline(c);
  // What the accepting thread may know of it: where a newcomer of its
  // client at the share is to be sent.
  c->share.unfinished_since.store(state_at_cap(c) == request_state::unfinished ? c->birth_ms : NOT_UNFINISHED,
                                  std::memory_order_relaxed);
}

namespace {

void wait_for_buffers(connection* c) {
  if (c->waits_for_buffers) return;
  c->waits_for_buffers = true;
  c->wrk->buffer_waiters.push_back(c);
  c->ctx->buffer_waiters++;
}

// Whether the connection waits for its client's next bytes with nothing to
// send: an unfinished head, or a body that its callback waits to have whole
// (not too large a part of it in yet).
bool waits_for_client(const connection* c) {
  const stream& rem = c->rem;
  const stream& loc = c->loc;
  if (!(rem.flags & STREAM_HEAD_PARSED)) return loc.kind == nullptr;
  return loc.kind == &kind_embedded && c->callback_idle && !(loc.flags & STREAM_SUSPENDED) &&
         rem.io.total < rem.content_len && io_data_len(&rem.io) <= MAX_KEPT_BODY_BYTES;
}

// The connection to close when the kept bytes run over the worker's budget:
// among those of the address that keeps the most, the one that has waited
// longest, so that one client's many slow requests push out only their own.
connection* kept_bytes_victim(worker* w) {
  const std::string* top = nullptr;
  size_t most = 0;
  for (const auto& entry : w->kept_by_peer) {
    if (entry.second > most) {
      most = entry.second;
      top = &entry.first;
    }
  }
  if (top == nullptr) return nullptr;
  for (connection* c = w->head_list.first; c != nullptr; c = c->link.next)
    if (c->kept != nullptr && c->peer == *top) return c;
  return nullptr;
}

// A connection that waits for its client gives its pair back: the unconsumed
// bytes are kept in a store of their own size until the client sends more.
void keep_client_bytes(connection* c) {
  worker* w = c->wrk;
  size_t len = io_data_len(&c->rem.io);
  while (w->kept_bytes + len > MAX_KEPT_BYTES) {
    connection* victim = kept_bytes_victim(w);
    if (victim == nullptr) break;
    connection_desctructor(victim, true);
  }
  char* copy = static_cast<char*>(malloc(len));
  if (copy == nullptr) return;  // the pair stays
  memcpy(copy, io_data(&c->rem.io), len);
  c->kept = copy;
  c->kept_len = len;
  w->kept_bytes += len;
  w->kept_by_peer[c->peer] += len;
  release_buffers(c);
}

void service_connection(connection* c) {
  stream& rem = c->rem;
  stream& loc = c->loc;
  // A request in progress needs its buffers back before anything moves.
  if (!c->has_buffers && ((rem.flags & STREAM_HEAD_PARSED) || loc.kind != nullptr) &&
      !(rem.flags & STREAM_CLOSED) && !connection_buffers(c)) {
    wait_for_buffers(c);
    return;
  }
  for (int round = 0; round < MAX_REQUESTS_PER_PASS; ++round) {
    bool rem_ready = c->rem_ready;
    c->rem_ready = false;
    // 1. client bytes
    if (rem_ready && rem.kind != nullptr && !(rem.flags & STREAM_CLOSED)) {
      if (rem.kind == &kind_ssl && !(rem.flags & STREAM_TLS_ACCEPTED)) {
        tls_handshake_step(&rem);
        rem_ready = (rem.flags & STREAM_TLS_ACCEPTED) != 0;
      }
      if (rem_ready && !(rem.flags & STREAM_CLOSED)) {
        if (!connection_buffers(c)) {
          wait_for_buffers(c);
          return;
        } else {
          // The unread rest moves to the buffer's start when a pipelined
          // head might be cut at the buffer's end, and when a body that the
          // reply's sink holds back has no room left behind it: the sink
          // waits for more bytes or for the full flag, and only room at the
          // end lets either come.
          if (rem.io.tail > 0 &&
              (io_space_len(&rem.io) == 0 ||
               (!(rem.flags & STREAM_HEAD_PARSED) && io_space_len(&rem.io) < MAX_HEAD_BYTES))) {
            size_t len = io_data_len(&rem.io);
            memmove(rem.io.buf, io_data(&rem.io), len);
            rem.io.tail = 0;
            rem.io.head = len;
          }
          if (io_space_len(&rem.io) > 0 &&
              (rem.content_len == 0 || rem.io.total < rem.content_len))
            read_stream(&rem);
        }
      }
    }
    if (c->has_buffers) {
      // 2. the head
      if (!(rem.flags & STREAM_HEAD_PARSED) && !(rem.flags & STREAM_CLOSED)) parse_http_request(c);
      // 3. the reply's source
      bool loc_ready = c->loc_ready || (loc.flags & STREAM_ALWAYS_READY);
      c->loc_ready = false;
      bool suspended = (loc.flags & STREAM_SUSPENDED) != 0;
      if (loc_ready && !suspended && loc.kind != nullptr && (loc.flags & STREAM_READABLE) &&
          io_space_len(&loc.io) > 0)
        read_stream(&loc);
      // 4. the body into the reply's sink
      suspended = (loc.flags & STREAM_SUSPENDED) != 0;
      if (body_available(c) > 0 && (rem.flags & STREAM_HEAD_PARSED) && loc.kind != nullptr && !suspended &&
          (loc.flags & STREAM_WRITABLE) && loc.kind->write != nullptr && !c->callback_idle)
        write_stream(&rem, &loc);
      // 5. the reply to the client
      if (io_data_len(&loc.io) > 0 && rem.kind != nullptr && !(rem.flags & STREAM_CLOSED))
        write_stream(&loc, &rem);
    }
    // 6. the end
    if (rem.flags & STREAM_CLOSED) {
      connection_desctructor(c, true);
      return;
    }
    if (!(loc.flags & STREAM_CLOSED) || (c->has_buffers && io_data_len(&loc.io) > 0)) break;
    if (!connection_desctructor(c, false)) return;
    if (!c->has_buffers || io_data_len(&rem.io) == 0) break;
    if (round + 1 == MAX_REQUESTS_PER_PASS) c->rem_ready = true;  // go on in the next pass
  }
  if (c->has_buffers && loc.io.head == 0) {
    if (rem.io.head == 0) release_buffers(c);
    else if (waits_for_client(c)) keep_client_bytes(c);
  }
}

// Makes a pair free for the connections that wait for one by closing one of
// this worker's holders (see choose_pair_holder); holders in their reply
// phase and those of other workers are left alone. A search that finds none
// is tried again after HOLDER_SCAN_MS.
bool close_pair_holder(worker* w, int waiter_pairs) {
  int64_t now = current_ms.load();
  if (w->holder_scan_ms >= 0 && now - w->holder_scan_ms < HOLDER_SCAN_MS) return false;
  std::unordered_map<std::string, int> held;
  if (waiter_pairs >= 0) {
    std::lock_guard<std::mutex> lock(w->ctx->pool_mutex);
    held = w->ctx->pairs_by_peer;
  }
  std::unordered_set<std::string> waiting;
  if (waiter_pairs < 0)
    for (connection* c : w->buffer_waiters) waiting.insert(c->peer);
  std::vector<pair_holder> holders;
  std::vector<connection*> conns;
  for (connection* c : w->conns) {
    if (c->dead || !c->has_buffers) continue;
    auto at = held.find(c->peer);
    holders.push_back({at != held.end() ? at->second : 0, request_coming(c), c->dl == DEADLINE_HEAD,
                       waiting.count(c->peer) != 0, c->last_activity_ms});
    conns.push_back(c);
  }
  int chosen = choose_pair_holder(holders, waiter_pairs, now);
  if (chosen < 0) {
    w->holder_scan_ms = now;
    return false;
  }
  w->holder_scan_ms = -1;
  connection_desctructor(conns[static_cast<size_t>(chosen)], true);
  return true;
}

// The bodies that their clients send too slowly, after their grace, are
// closed; judged once a second.
void judge_body_rates(worker* w) {
  int64_t now = current_ms.load();
  if (w->body_scan_ms >= 0 && now - w->body_scan_ms < 1000 && now >= w->body_scan_ms) return;
  w->body_scan_ms = now;
  std::vector<connection*> slow;
  for (connection* c : w->conns) {
    const stream& rem = c->rem;
    bool from_client = !c->dead && (rem.flags & STREAM_HEAD_PARSED) && rem.io.total < rem.content_len &&
                       rem.kind != nullptr && !(rem.flags & STREAM_CLOSED) && c->loc.kind != nullptr &&
                       !c->waits_for_buffers &&
                       (!c->has_buffers || io_space_len(&rem.io) > 0 || rem.io.tail > 0);
    if (c->body.too_slow(now, rem.io.total, from_client)) slow.push_back(c);
  }
  for (connection* c : slow) connection_desctructor(c, true);
}

// Waiting connections get pairs fairly per client address: first those of
// the address that holds the fewest pairs (in the order they came), never
// beyond an address's share.
void grant_buffers(worker* w) {
  while (!w->buffer_waiters.empty()) {
    std::vector<int> client_pairs;
    std::unordered_map<std::string, int> held;
    for (connection* c : w->buffer_waiters) {
      auto at = held.find(c->peer);
      if (at == held.end()) at = held.emplace(c->peer, peer_pairs(w->ctx, c->peer)).first;
      client_pairs.push_back(at->second);
    }
    int best = choose_waiter(client_pairs);
    if (best < 0 || !connection_buffers(w->buffer_waiters[static_cast<size_t>(best)])) {
      // No pair for them: a holder gives its own up.
      if (!close_pair_holder(w, best >= 0 ? client_pairs[static_cast<size_t>(best)] : -1)) return;
      continue;
    }
    connection* c = w->buffer_waiters[static_cast<size_t>(best)];
    w->buffer_waiters.erase(w->buffer_waiters.begin() + best);
    w->ctx->buffer_waiters--;
    c->waits_for_buffers = false;
    c->rem_ready = true;
    touch_connection(c);  // a pair just granted is no idle holder's
    connection_interest(c);
  }
}

void expire(worker* w) {
  time_t now = current_time.load();
  while (w->head_list.first != nullptr && now - w->head_list.first->birth >= HEAD_DEADLINE)
    connection_desctructor(w->head_list.first, true);
  while (w->idle_list.first != nullptr && now - w->idle_list.first->last_activity >= IDLE_DEADLINE)
    connection_desctructor(w->idle_list.first, true);
  judge_body_rates(w);
}

void accept_clients(server_context* ctx) {
  int threads = threads_value(ctx);
  for (size_t i = 0; i < ctx->listeners.size(); ++i) {
    listener& l = ctx->listeners[i];
    for (;;) {
      sockaddr_storage sa{};
      socklen_t len = sizeof sa;
      int sock = accept4(l.sock, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (sock < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          epoll_ctl(ctx->listen_epfd, EPOLL_CTL_DEL, l.sock, nullptr);
          ctx->rearm_listeners = true;
        }
        break;
      }
      if (!acl_allows(ctx, sa)) {
        char text[64];
        address_text(sa, text, sizeof text);
        report_error(ctx, E_LOG, nullptr, "%s is not allowed to connect", text);
        close(sock);
        continue;
      }
      // A client at its share makes no room for itself at others' cost, only
      // among its own: its newcomer goes to the worker that owns its oldest
      // unfinished request, as that worker last published it, for that one.
      // A socket for a worker thread is counted in its client's share here
      // at once, so that a burst finds the share as it will be.
      std::string peer = peer_key(sa);
      const bool one_thread = threads < 2 || ctx->thread_workers.empty();
      const int share = client_share(ctx->max_connections);
      if (one_thread ? ctx->clients.held(peer) >= share : !ctx->clients.admit(peer, share)) {
        uint32_t claimed = 0;
        worker* owner = static_cast<worker*>(ctx->clients.claim_longest_unfinished(peer, &claimed));
        if (owner == nullptr) {
          report_share(ctx, sa, false);
          close(sock);
        } else if (owner == ctx->main_worker) {
          take_share_place(owner, sock, l.tls, peer, sa, false, claimed);
        } else if (!hand_over(owner, sock, (l.tls ? HANDOVER_TLS : 0) | HANDOVER_AT_SHARE, peer, claimed)) {
          close(sock);
        }
        continue;
      }
      bool at_cap = ctx->total_conns.load() >= ctx->max_connections;
      if (one_thread) {
        if (at_cap) {
          connection* victim = cap_victim(ctx->main_worker, peer, false);
          if (victim == nullptr) {
            discard_socket(ctx, sock);
            continue;
          }
          connection_desctructor(victim, true);
        }
        add_socket(ctx->main_worker, sock, l.tls);
        continue;
      }
      // The worker with the fewest connections gets the socket; at the cap,
      // the one with the most, which makes room among its own (closing one
      // of the client that holds the most of them).
      auto load = [](const worker* w) { return w->num_conns.load(); };
      worker* best = ctx->thread_workers.front();
      for (worker* w : ctx->thread_workers)
        if (at_cap ? load(w) > load(best) : load(w) < load(best)) best = w;
      if (!hand_over(best, sock, (l.tls ? HANDOVER_TLS : 0) | (at_cap ? HANDOVER_AT_CAP : 0) | HANDOVER_ADMITTED,
                     peer)) {
        close(sock);
        ctx->clients.leave(peer);
      }
    }
  }
}

void rearm_listeners(server_context* ctx) {
  if (!ctx->rearm_listeners) return;
  ctx->rearm_listeners = false;
  for (size_t i = 0; i < ctx->listeners.size(); ++i) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = (static_cast<uint64_t>(i) << 3) | TAG_LISTENER;
    epoll_ctl(ctx->listen_epfd, EPOLL_CTL_ADD, ctx->listeners[i].sock, &ev);
  }
}

}  // namespace

void worker_pass(worker* w, int timeout_ms) {
  server_context* ctx = w->ctx;
  ++w->pass;
  grant_buffers(w);
  if (!w->active.empty()) timeout_ms = 0;
  // Waiters look for an idle pair holder again soon.
  if (!w->buffer_waiters.empty() && timeout_ms > HOLDER_SCAN_MS) timeout_ms = HOLDER_SCAN_MS;
  epoll_event events[256];
  int n = epoll_wait(w->epfd, events, 256, timeout_ms);
  if (n < 0) return;
  bool rearm = ctx->rearm_listeners;
  std::vector<connection*> serve;
  serve.swap(w->active);
  for (connection* c : serve) {
    c->in_active = false;
    c->pass_stamp = w->pass;
  }
  for (int i = 0; i < n; ++i) {
    uint64_t data = events[i].data.u64;
    uint64_t type = data & 7;
    if (type == TAG_LISTEN) {
      epoll_event lev[16];
      epoll_wait(ctx->listen_epfd, lev, 16, 0);
      accept_clients(ctx);
      continue;
    }
    if (type == TAG_CTL) {
      handle_control(w);
      continue;
    }
    connection* c = reinterpret_cast<connection*>(data & ~static_cast<uint64_t>(7));
    if (c->dead) continue;
    if (type == TAG_REM) c->rem_ready = true;
    else c->loc_ready = true;
    if (events[i].events & (EPOLLERR | EPOLLHUP)) c->rem_ready = c->rem_ready || type == TAG_REM;
    // The client of a suspended reply has gone: the connection ends, and
    // its callback hears of it (ARG_CONNECTION_ERROR) before its wake-up.
    if (type == TAG_REM && (events[i].events & (EPOLLRDHUP | EPOLLERR | EPOLLHUP)) &&
        (c->loc.flags & STREAM_SUSPENDED))
      c->rem.flags |= STREAM_CLOSED;
    if (c->pass_stamp != w->pass) {
      c->pass_stamp = w->pass;
      serve.push_back(c);
    }
  }
  for (connection* c : serve) {
    if (c->dead) continue;
    service_connection(c);
    if (!c->dead) connection_interest(c);
  }
  grant_buffers(w);
  expire(w);
  if (rearm) rearm_listeners(ctx);
  for (connection* c : w->graveyard) delete c;
  w->graveyard.clear();
}

}  // namespace shttpd

using namespace shttpd;

extern "C" {

void http_server_poll(server_context* ctx, int milliseconds) {
  current_time = read_clock();
  current_ms = read_clock_ms();
  if (threads_value(ctx) < 2 || ctx->thread_workers.empty()) {
    if (!ctx->listeners_in_main && ctx->listen_epfd >= 0) {
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = TAG_LISTEN;
      epoll_ctl(ctx->main_worker->epfd, EPOLL_CTL_ADD, ctx->listen_epfd, &ev);
      ctx->listeners_in_main = true;
    }
    worker_pass(ctx->main_worker, milliseconds);
    return;
  }
  epoll_event events[16];
  bool rearm = ctx->rearm_listeners;
  if (epoll_wait(ctx->listen_epfd, events, 16, milliseconds) > 0) accept_clients(ctx);
  if (rearm) rearm_listeners(ctx);
}

void http_server_wakeup(const void* connection) {
  std::lock_guard<std::mutex> lock(registry_mutex);
  auto it = registry.find(connection);
  if (it == registry.end()) return;
  int cmd[2] = {1, static_cast<int>(it->second.second)};
  ssize_t r = write(it->second.first->ctl[1], cmd, sizeof cmd);
  (void)r;
}

}  // extern "C"

namespace shttpd_testing {

int listener_port(server_context* ctx, int index) {
  return ctx->listeners.at(static_cast<size_t>(index)).port;
}

void add_socket(server_context* ctx, int sock, bool tls) { shttpd::add_socket(ctx->main_worker, sock, tls); }

int connection_count(server_context* ctx) { return ctx->total_conns.load(); }

}  // namespace shttpd_testing
