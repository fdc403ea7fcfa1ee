// Buffers and streams: the pool of buffer pairs that a connection holds only
// while a request uses them, and the moves of bytes between a connection's
// two streams.
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "webserver/httpd/defs.h"
#include "webserver/httpd/io_internal.h"

namespace shttpd {

// ---------------------------------------------------------------- buffers

void io_clear(io_buffer* io) { io->head = io->tail = io->total = 0; }
char* io_space(io_buffer* io) { return io->buf + io->head; }
size_t io_space_len(const io_buffer* io) { return io->size - io->head; }
char* io_data(io_buffer* io) { return io->buf + io->tail; }
size_t io_data_len(const io_buffer* io) { return io->head - io->tail; }

void io_inc_head(io_buffer* io, size_t n) {
  assert(io->head + n <= io->size);
  io->head += n;
  io->total += n;
}

void io_inc_tail(io_buffer* io, size_t n) {
  assert(io->tail + n <= io->head);
  io->tail += n;
  if (io->tail == io->head) io->head = io->tail = 0;
}

namespace {

constexpr size_t PAIR_BYTES = 2 * IO_BUFFER_SIZE;

// A pair comes from the pool only while a request uses it, and only while
// the client's address holds fewer than its share.
char* take_pair(server_context* ctx, const std::string& peer) {
  std::lock_guard<std::mutex> lock(ctx->pool_mutex);
  if (ctx->pairs_in_use >= MAX_BUFFER_PAIRS) return nullptr;
  auto at = ctx->pairs_by_peer.find(peer);
  if (at != ctx->pairs_by_peer.end() && !pair_share_allows(at->second)) return nullptr;
  char* p = nullptr;
  if (!ctx->free_pairs.empty()) {
    p = ctx->free_pairs.back();
    ctx->free_pairs.pop_back();
  } else {
    void* m = mmap(nullptr, PAIR_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    p = static_cast<char*>(m);
  }
  ++ctx->pairs_in_use;
  ++ctx->pairs_by_peer[peer];
  return p;
}

void wake_worker(worker* w) {
  int cmd[2] = {1, 0};
  ssize_t r = write(w->ctl[1], cmd, sizeof cmd);
  (void)r;
}

void give_back_pair(server_context* ctx, worker* self, char* p, const std::string& peer) {
  {
    std::lock_guard<std::mutex> lock(ctx->pool_mutex);
    --ctx->pairs_in_use;
    auto at = ctx->pairs_by_peer.find(peer);
    if (at != ctx->pairs_by_peer.end() && --at->second <= 0) ctx->pairs_by_peer.erase(at);
    if (ctx->free_pairs.size() < FREE_BUFFER_PAIRS) {
      ctx->free_pairs.push_back(p);
      p = nullptr;
    }
  }
  if (p != nullptr) munmap(p, PAIR_BYTES);
  if (ctx->buffer_waiters.load() > 0) {
    for (worker* w : ctx->thread_workers)
      if (w != self) wake_worker(w);
  }
}

}  // namespace

// The byte totals stay with the streams: they count a request's body and
// reply across passes in which the connection holds no buffers.
void release_buffers(connection* c) {
  if (!c->has_buffers) return;
  give_back_pair(c->ctx, c->wrk, c->loc.io.buf, c->peer);
  for (io_buffer* io : {&c->loc.io, &c->rem.io}) {
    io->buf = nullptr;
    io->size = 0;
    io->head = io->tail = 0;
  }
  c->has_buffers = false;
}

void drop_kept_bytes(connection* c) {
  if (c->kept == nullptr) return;
  free(c->kept);
  c->kept = nullptr;
  worker* w = c->wrk;
  w->kept_bytes -= c->kept_len;
  auto at = w->kept_by_peer.find(c->peer);
  if (at != w->kept_by_peer.end() && (at->second -= c->kept_len) == 0) w->kept_by_peer.erase(at);
  c->kept_len = 0;
}

int peer_pairs(server_context* ctx, const std::string& peer) {
  std::lock_guard<std::mutex> lock(ctx->pool_mutex);
  auto at = ctx->pairs_by_peer.find(peer);
  return at != ctx->pairs_by_peer.end() ? at->second : 0;
}

void free_buffer_pool(server_context* ctx) {
  for (char* p : ctx->free_pairs) munmap(p, PAIR_BYTES);
  ctx->free_pairs.clear();
}

bool connection_buffers(connection* c) {
  if (c->has_buffers) return true;
  char* p = take_pair(c->ctx, c->peer);
  if (p == nullptr) return false;
  c->loc.io = io_buffer{p, IO_BUFFER_SIZE, 0, 0, c->loc.io.total};
  c->rem.io = io_buffer{p + IO_BUFFER_SIZE, IO_BUFFER_SIZE, 0, 0, c->rem.io.total};
  c->has_buffers = true;
  if (c->kept != nullptr) {
    memcpy(c->rem.io.buf, c->kept, c->kept_len);
    c->rem.io.head = c->kept_len;
    drop_kept_bytes(c);
  }
  return true;
}

// ---------------------------------------------------------------- streams

void read_stream(stream* s) {
  connection* c = s->conn;
  size_t len = io_space_len(&s->io);
  assert(len > 0);
  if (s->content_len > 0 && s->io.total + len > s->content_len)
    len = static_cast<size_t>(s->content_len - s->io.total);
  int n = s->kind->read(s, io_space(&s->io), len);
  if (n > 0) {
    io_inc_head(&s->io, static_cast<size_t>(n));
    touch_connection(c);
    if (s == &c->rem) c->callback_idle = false;
    else c->reply_bytes += static_cast<uint64_t>(n);
  } else if (n == -1 && (errno == EAGAIN || errno == EINTR)) {
  } else if (!(s->flags & STREAM_KEEP_OPEN)) {
    // A source that ends before its announced length leaves the client
    // waiting for bytes that never come: the connection must close.
    if (s == &c->loc && s->content_len > s->io.total) c->must_close = true;
    close_stream(s);
  }
  if (s == &c->loc && s->content_len > 0 && s->kind != nullptr) {
    assert(s->io.total <= s->content_len && "stream->io.total <= stream->content_len");
    if (s->io.total == s->content_len) close_stream(s);
  }
}

void write_stream(stream* from, stream* to) {
  connection* c = to->conn;
  // Into the local stream goes the request body only, never the bytes of a
  // pipelined request after it.
  bool body = from == &c->rem;
  size_t len = body ? body_available(c) : io_data_len(&from->io);
  assert(len > 0);
  int n = to->kind->write(to, io_data(&from->io), len);
  if (n > 0) {
    io_inc_tail(&from->io, static_cast<size_t>(n));
    if (body) c->body_consumed += static_cast<uint64_t>(n);
    touch_connection(to->conn);
  } else if (n == -1 && (errno == EAGAIN || errno == EINTR)) {
  } else if (!(to->flags & STREAM_KEEP_OPEN)) {
    close_stream(to);
  }
}

void close_stream(stream* s) {
  if (s->kind != nullptr && s->kind->close != nullptr) s->kind->close(s);
  s->kind = nullptr;
  s->flags |= STREAM_CLOSED;
  s->flags &= ~(STREAM_READABLE | STREAM_WRITABLE | STREAM_ALWAYS_READY);
}

}  // namespace shttpd
