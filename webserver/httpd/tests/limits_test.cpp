// The embedded server in-process under load and at its limits: the
// connection cap, memory, worker threads and release; listeners and the
// access-control list; digest authentication, uploads and the logs.
#include <gtest/gtest.h>

#include <errno.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include "core/tests/time_factor.h"
#include "webserver/httpd/defs.h"
#include "webserver/httpd/httpd_testing.h"
#include "webserver/httpd/tests/support.h"
#include "webserver/httpd/tests/test_callbacks.h"

namespace {

using namespace httpd_test;

std::string get(const std::string& uri, const std::string& extra = "") {
  return "GET " + uri + " HTTP/1.1\r\n" + extra + "\r\n";
}

std::string md5_text(const std::string& text) {
  shttpd::slice s{text.data(), text.size()};
  char out[32];
  shttpd::md5_hex(out, &s, 1);
  return std::string(out, 32);
}

struct DigestAnswer {
  std::string user = "u", password = "p", realm = "example.com", method = "GET", uri;
  std::string response_override;
  time_t nonce = 0;
  std::string line() const {
    std::string n = std::to_string(nonce != 0 ? nonce : test_now.load());
    std::string ha1 = md5_text(user + ":" + realm + ":" + password);
    std::string ha2 = md5_text(method + ":" + uri);
    std::string response = md5_text(ha1 + ":" + n + ":00000001:c0ffee:auth:" + ha2);
    if (!response_override.empty()) response = response_override;
    return "Authorization: Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + n + "\", uri=\"" +
           uri + "\", qop=auth, nc=00000001, cnonce=\"c0ffee\", response=\"" + response + "\"\r\n";
  }
};

std::string make_certificate(const std::string& dir) {
  std::string pem = dir + "/server.pem";
  std::string cmd = "cd '" + dir + "' && openssl req -x509 -sha256 -newkey rsa:2048 -nodes -keyout k -out c " +
                    "-subj /CN=localhost -days 30 >/dev/null 2>&1 && cat k c > server.pem";
  if (system(cmd.c_str()) != 0) throw std::runtime_error("certificate");
  return pem;
}

// A client over plain TCP or TLS, with a small receive buffer, so that the
// server's writes block soon when it stops reading.
class Channel {
 public:
  Channel(int port, SSL_CTX* tls) : raw_(port, false, 65536) {
    timeval limit{10, 0};  // a stalled server fails the test, not hangs it
    setsockopt(raw_.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (tls == nullptr) return;
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, raw_.fd());
    if (SSL_connect(ssl_) != 1) throw std::runtime_error("handshake");
  }
  ~Channel() {
    if (ssl_ != nullptr) SSL_free(ssl_);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void send(const std::string& bytes) {
    if (ssl_ != nullptr) SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    else raw_.send(bytes);
  }
  // Some bytes, or 0 at the end.
  int recv_some(char* buf, int n) {
    int got = ssl_ != nullptr ? SSL_read(ssl_, buf, n) : static_cast<int>(recv(raw_.fd(), buf, static_cast<size_t>(n), 0));
    return got > 0 ? got : 0;
  }
  std::string read_to_end() {
    std::string all;
    char buf[65536];
    int n;
    while ((n = recv_some(buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
    return all;
  }
  void close() { raw_.close(); }
  SSL* ssl() { return ssl_; }

 private:
  RawClient raw_;
  SSL* ssl_ = nullptr;
};

// A server in a child process, for memory figures of the server alone.
class ChildServer {
 public:
  explicit ChildServer(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::vector<std::string> all{"ziradizi", "-ports", "0"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      server_context* ctx = http_server_start_callbacks_only(static_cast<int>(all.size()), argv.data());
      register_all(ctx);
      int port = shttpd_testing::listener_port(ctx, 0);
      if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
      for (;;) http_server_poll(ctx, 1000);
    }
    close(fds[1]);
    if (read(fds[0], &port_, sizeof port_) != sizeof port_) port_ = -1;
    close(fds[0]);
  }
  ~ChildServer() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }
  long rss_kib() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.compare(0, 6, "VmRSS:") == 0) return atol(line.c_str() + 6);
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = -1;
};

// --------------------------------------------------------------- the cap

// "/busy" that counts the requests it has entered.
std::atomic<int> entered_requests{0};

void counted_never(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  if (arg->state == nullptr) {
    arg->state = arg;  // any marker: this request is counted
    entered_requests++;
  }
}

void register_busy(server_context* ctx) {
  register_all(ctx);
  http_server_register_url(ctx, "/busy", counted_never, nullptr);
}

// Whether the server has closed the client's connection by now (a reset
// too: bytes that it had not read yet).
bool closed_now(const RawClient& c) {
  char byte;
  ssize_t n = recv(c.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

// The loopback address 127.0.0.n.
std::string loopback(int n) { return "127.0.0." + std::to_string(n); }

// Connections of one client, each waiting for its head or, when busy, inside
// a request that never ends; or each sending the same bytes.
struct ClientConnections {
  std::vector<std::unique_ptr<RawClient>> conns;
  void open(int port, const std::string& address, int count, bool busy) {
    open_sending(port, address, count, busy ? get("/busy") : "");
  }
  void open_sending(int port, const std::string& address, int count, const std::string& bytes) {
    for (int i = 0; i < count; ++i) {
      conns.push_back(std::make_unique<RawClient>(port, false, 0, address.c_str()));
      if (!bytes.empty()) conns.back()->send(bytes);
    }
  }
  // Connections kept after a completed request each, for FILE (a reply of
  // a known length).
  void open_kept(int port, const std::string& address, int count, const std::string& file) {
    for (int i = 0; i < count; ++i) {
      conns.push_back(std::make_unique<RawClient>(port, false, 0, address.c_str()));
      conns.back()->send(get(file));
      EXPECT_EQ(conns.back()->read_reply().status, 200) << i;
    }
  }
  int closed() const {
    return static_cast<int>(std::count_if(conns.begin(), conns.end(), [](const auto& c) { return closed_now(*c); }));
  }
};

// At the cap, a newcomer takes the place of the request that has waited
// longest without coming whole, whichever its client; a connection kept
// after a completed request waits for none. With every request come whole
// (inside its callback), it closes a connection of the client that holds
// the most, and a newcomer of that client itself is refused. Whether the
// poll thread serves them all or worker threads do, which then make room
// among their own.
TEST(Limits, AtTheCapSlowRequestsGoFirstThenTheClientThatHoldsTheMost) {
  const std::string dir = scratch_dir("cap");
  write_file(dir + "/a.txt", "a");
  for (const char* threads : {"1", "4"}) {
    const bool one_thread = std::string(threads) == "1";
    for (bool busy : {false, true}) {
      std::string label = std::string(threads) + (busy ? " busy" : " heads");
      entered_requests = 0;
      Server s({"-threads", threads, "-root", dir}, true, register_busy);
      const int share = shttpd::client_share(s.ctx()->max_connections);
      ASSERT_EQ(share, shttpd::MAX_CONNECTIONS / 8);
      // 127.0.0.3 holds the oldest connection, kept after a completed
      // request; 127.0.0.2 the next, 127.0.0.1 its whole share after it,
      // eight others the rest, fewer each.
      RawClient kept(s.port(), false, 0, loopback(3).c_str());
      kept.send(get("/a.txt"));
      ASSERT_EQ(kept.read_reply().status, 200) << label;
      s.advance(1);
      ClientConnections oldest, most, others;
      oldest.open(s.port(), loopback(2), 1, busy);
      s.advance(1);
      most.open(s.port(), loopback(1), share, busy);
      s.advance(1);
      const int rest = shttpd::MAX_CONNECTIONS - 2 - share;
      for (int i = 0; i < rest; ++i) others.open(s.port(), loopback(4 + i % 8), 1, busy);
      ASSERT_LT((rest + 7) / 8, share - 1);
      wait_for([&] { return shttpd_testing::connection_count(s.ctx()) == shttpd::MAX_CONNECTIONS; });
      ASSERT_EQ(shttpd_testing::connection_count(s.ctx()), shttpd::MAX_CONNECTIONS) << label;
      if (busy) {
        // Every request is inside its callback before the next client comes.
        wait_for([&] { return entered_requests.load() == shttpd::MAX_CONNECTIONS - 1; }, 30000);
        ASSERT_EQ(entered_requests.load(), shttpd::MAX_CONNECTIONS - 1) << label;
      }
      auto closed = [&] { return oldest.closed() + most.closed() + others.closed(); };
      // A newcomer's request is served and stays, so the table is full again.
      auto newcomer = [&](int n) {
        const int entered = entered_requests.load();
        auto c = std::make_unique<RawClient>(s.port(), false, 0, ("127.0.0." + std::to_string(n)).c_str());
        c->send(get("/busy"));
        wait_for([&] { return entered_requests.load() == entered + 1; });
        EXPECT_EQ(entered_requests.load(), entered + 1) << label;
        s.settle();
        return c;
      };
      auto first = newcomer(20);
      if (!busy) {
        // The heads go, the longest waiting first: with one poll thread
        // 127.0.0.2's and then one of 127.0.0.1's.
        EXPECT_EQ(closed(), 1) << label;
        if (one_thread) {
          EXPECT_EQ(oldest.closed(), 1) << label;
        }
        auto second = newcomer(21);
        EXPECT_EQ(closed(), 2) << label;
        if (one_thread) {
          EXPECT_EQ(most.closed(), 1) << label;
        }
        EXPECT_FALSE(closed_now(kept)) << label;
        continue;
      }
      EXPECT_EQ(most.closed(), 1) << label;
      EXPECT_EQ(closed(), 1) << label;
      testing::internal::CaptureStderr();
      RawClient again(s.port(), false, 0, "127.0.0.1");
      EXPECT_TRUE(again.closed_within(5000)) << label;
      s.settle();
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("discarding socket"), std::string::npos) << label << ": " << err;
      EXPECT_NE(err.find(", too busy"), std::string::npos) << label << ": " << err;
      EXPECT_EQ(shttpd_testing::connection_count(s.ctx()), shttpd::MAX_CONNECTIONS) << label;
      EXPECT_EQ(closed(), 1) << label;
      EXPECT_FALSE(closed_now(kept)) << label;
    }
  }
}

// One client's connections, busy or kept after a completed request, fill no
// more than its share of the table: with none of its requests unfinished,
// newer ones are closed at once and reported once, others are served, and a
// place the client gives up is its own again.
TEST(Limits, OneClientHoldsABoundedShareOfTheConnections) {
  const std::string dir = scratch_dir("share");
  write_file(dir + "/a.txt", "a");
  entered_requests = 0;
  Server s({"-root", dir}, true, register_busy);
  const int share = shttpd::client_share(s.ctx()->max_connections);
  ClientConnections busy, waiting;
  busy.open(s.port(), loopback(1), share / 2, true);
  waiting.open_kept(s.port(), loopback(1), share - share / 2, "/a.txt");
  wait_for([&] { return shttpd_testing::connection_count(s.ctx()) == share && entered_requests.load() == share / 2; });
  ASSERT_EQ(shttpd_testing::connection_count(s.ctx()), share);
  testing::internal::CaptureStderr();
  ClientConnections over;
  over.open(s.port(), loopback(1), 5, false);
  for (auto& c : over.conns) EXPECT_TRUE(c->closed_within(2000));
  s.settle();
  std::string err = testing::internal::GetCapturedStderr();
  std::string report = "127.0.0.1 holds " + std::to_string(share) + " connections, its newer ones are closed\n";
  size_t at = err.find(report);
  EXPECT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find(report, at + 1), std::string::npos) << "reported more than once: " << err;
  RawClient other(s.port(), false, 0, "127.0.0.2");
  other.send(get("/echo"));
  EXPECT_EQ(other.read_reply().status, 200);
  EXPECT_EQ(busy.closed() + waiting.closed(), 0);
  waiting.conns.front()->close();
  wait_for([&] { return shttpd_testing::connection_count(s.ctx()) == share - 1; });
  RawClient back(s.port(), false, 0, "127.0.0.1");
  back.send(get("/echo"));
  EXPECT_EQ(back.read_reply().status, 200);
}

// The connections of the client at ADDRESS (an IPv4 address) that the
// server has taken in: a socket handed to a worker thread is in the
// connection count from the accept, before the worker takes it in.
int taken_in(server_context* ctx, const std::string& address) {
  sockaddr_storage sa{};
  auto& a4 = reinterpret_cast<sockaddr_in&>(sa);
  a4.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &a4.sin_addr);
  const std::string key = shttpd::peer_key(sa);
  size_t n = ctx->clients.items_of(key, ctx->main_worker).size();
  for (shttpd::worker* w : ctx->thread_workers) n += ctx->clients.items_of(key, w).size();
  return static_cast<int>(n);
}

// A client at its share makes room among its own connections: a newcomer
// takes the place of its request that has waited longest without coming
// whole. So 300 slow heads from one address shut out no whole request from
// it, however often they are opened again, and its connections between
// requests or answered are not the ones to go. Whether the poll thread
// serves them all or worker threads do, the newcomer going to the one that
// holds the oldest slow head; a burst of newcomers goes for as many of
// them, wherever they are.
TEST(Limits, AtItsShareAClientsNewcomerTakesThePlaceOfItsOldestSlowHead) {
  const std::string dir = scratch_dir("share-heads");
  write_file(dir + "/a.txt", "a");
  const std::string self = loopback(1);
  const std::string half_head = "GET / HTTP/1.1\r\n";
  for (const char* threads : {"1", "4"}) {
    entered_requests = 0;
    Server s({"-threads", threads, "-root", dir}, true, register_busy);
    const int share = shttpd::client_share(s.ctx()->max_connections);
    // The client's oldest connections: one kept after a completed request,
    // one inside its request.
    RawClient kept(s.port(), false, 0, self.c_str());
    kept.send(get("/a.txt"));
    ASSERT_EQ(kept.read_reply().status, 200) << threads;
    RawClient busy(s.port(), false, 0, self.c_str());
    busy.send(get("/busy"));
    wait_for([&] { return entered_requests.load() == 1; });
    ASSERT_EQ(entered_requests.load(), 1) << threads;
    s.advance(1);
    // 300 slow heads: the last over the share take the places of the older
    // ones before them, as many as they are (with worker threads, a few of
    // each worker's).
    const int over = 2 + 300 - share;
    ASSERT_GT(over, 0);
    testing::internal::CaptureStderr();
    ClientConnections older, younger;
    older.open_sending(s.port(), self, over, half_head);
    wait_for([&] { return taken_in(s.ctx(), self) == 2 + over; });
    ASSERT_EQ(taken_in(s.ctx(), self), 2 + over) << threads;
    s.advance(1);
    younger.open_sending(s.port(), self, 300 - over, half_head);
    wait_for([&] { return older.closed() == over; });
    s.settle();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(older.closed(), over) << threads;
    EXPECT_EQ(younger.closed(), 0) << threads;
    EXPECT_EQ(shttpd_testing::connection_count(s.ctx()), share) << threads;
    std::string report = self + " holds " + std::to_string(share) +
                         " connections, its newer ones take the places of its unfinished requests\n";
    size_t at = err.find(report);
    EXPECT_NE(at, std::string::npos) << threads << ": " << err;
    EXPECT_EQ(err.find(report, at + 1), std::string::npos) << threads << ": reported more than once: " << err;
    // A whole request from the same address is answered, and again from
    // another connection after the slow heads are opened again.
    RawClient whole(s.port(), false, 0, self.c_str());
    whole.send(get("/a.txt"));
    EXPECT_EQ(whole.read_reply().status, 200) << threads;
    EXPECT_EQ(younger.closed(), 1) << threads;
    for (ClientConnections* heads : {&older, &younger}) heads->conns.clear();
    wait_for([&] { return shttpd_testing::connection_count(s.ctx()) == 3; });
    ASSERT_EQ(shttpd_testing::connection_count(s.ctx()), 3) << threads;
    ClientConnections again;
    again.open_sending(s.port(), self, 300, half_head);
    wait_for([&] { return again.closed() == 3 + 300 - share; });
    EXPECT_EQ(again.closed(), 3 + 300 - share) << threads;
    RawClient whole_again(s.port(), false, 0, self.c_str());
    whole_again.send(get("/echo"));
    EXPECT_EQ(whole_again.read_reply().status, 200) << threads;
    // Of the client's own, those between requests or answered stayed.
    EXPECT_FALSE(closed_now(busy)) << threads;
    EXPECT_FALSE(closed_now(whole)) << threads;
    kept.send(get("/a.txt"));
    EXPECT_EQ(kept.read_reply().status, 200) << threads;
    EXPECT_LT(test_now.load() - kTestEpoch, shttpd::HEAD_DEADLINE);
  }
}

// ---------------------------------------------------------------- memory

TEST(Limits, IdleConnectionsHoldNoBuffers) {
  ChildServer s({});
  {
    RawClient warm(s.port());
    warm.send(get("/echo"));
    warm.read_reply();
  }
  long start = s.rss_kib();
  // From eight addresses: one holds at most its share of the table.
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 1000; ++i) idle.push_back(std::make_unique<RawClient>(s.port(), false, 0, loopback(1 + i % 8).c_str()));
  RawClient last(s.port());
  last.send(get("/echo"));
  ASSERT_EQ(last.read_reply().status, 200);  // every idle one is accepted by now
  EXPECT_LE(s.rss_kib() - start, 16 * 1024);
}

// "/wait-body" that notes how many body bytes each request was shown.
std::mutex seen_mutex;
std::map<const void*, int> seen_bytes;

void counted_wait_body(url_callback_arg* arg) {
  if (arg->in.len > 0) {
    std::lock_guard<std::mutex> lock(seen_mutex);
    int& most = seen_bytes[arg->connection];
    most = std::max(most, arg->in.len);
  }
  wait_body(arg);
}

int pairs_in_use(server_context* ctx) {
  std::lock_guard<std::mutex> lock(ctx->pool_mutex);
  return ctx->pairs_in_use;
}

void clear_seen() {
  std::lock_guard<std::mutex> lock(seen_mutex);
  seen_bytes.clear();
}

// The requests whose callbacks were shown body bytes.
size_t seen_count() {
  std::lock_guard<std::mutex> lock(seen_mutex);
  return seen_bytes.size();
}

// The requests whose callbacks were shown all BYTES that their clients send.
size_t seen_whole(size_t bytes) {
  std::lock_guard<std::mutex> lock(seen_mutex);
  return static_cast<size_t>(std::count_if(seen_bytes.begin(), seen_bytes.end(), [bytes](const auto& entry) {
    return static_cast<size_t>(entry.second) == bytes;
  }));
}

// Clients that post large bodies, PART_BYTES of a 1 MiB body each, from
// PER_ADDRESS connections of every address. A body read whole holds its
// buffer pair: more has come than a waiting body keeps without one. Until
// then a holder whose sender has not been scheduled yet may give its pair
// up, so a test waits for whole reads (`seen_whole`) before it counts pairs.
struct BodyHolders {
  std::vector<std::unique_ptr<RawClient>> clients;
  std::vector<std::thread> senders;
  const std::string part;
  BodyHolders(int port, const std::vector<std::string>& addresses, int per_address, size_t part_bytes = 100000,
              size_t length = 1048576)
      : part(part_bytes, 'b') {
    for (const std::string& a : addresses) {
      for (int i = 0; i < per_address; ++i) {
        clients.push_back(std::make_unique<RawClient>(port, false, 0, a.c_str()));
        clients.back()->send("POST /counted HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
      }
    }
    for (auto& c : clients) {
      RawClient* client = c.get();
      senders.emplace_back([client, this] { client->send(part); });
    }
  }
  ~BodyHolders() {
    for (auto& c : clients) c->close();  // unblocks the senders
    for (std::thread& t : senders) t.join();
  }
  BodyHolders(const BodyHolders&) = delete;
  BodyHolders& operator=(const BodyHolders&) = delete;
};

const std::vector<std::string> kFourAddresses = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};

// Bodies that stop coming hold their pairs only until others wait and they
// have been idle a little while, not until the head deadline.
TEST(Limits, BodiesWaitForBuffersAndIdleHoldersGiveThemUp) {
  clear_seen();
  Server s({}, true, [](server_context* ctx) {
    register_all(ctx);
    http_server_register_url(ctx, "/counted", counted_wait_body, nullptr);
  });
  long start = rss_kib();
  // Four addresses hold their shares of the pairs together: the first 32
  // bodies, 8 from each, take every pair; each sends most of its body.
  static_assert(4 * shttpd::MAX_PAIRS_PER_ADDRESS == shttpd::MAX_BUFFER_PAIRS, "the pool is shared by four");
  const size_t part = 1048576 - 1000;
  const size_t total = 100, waiting = total - shttpd::MAX_BUFFER_PAIRS;
  BodyHolders holders(s.port(), kFourAddresses, shttpd::MAX_PAIRS_PER_ADDRESS, part);
  wait_for([&] { return seen_whole(part) == shttpd::MAX_BUFFER_PAIRS; });
  ASSERT_EQ(seen_whole(part), static_cast<size_t>(shttpd::MAX_BUFFER_PAIRS));
  // The others are not read: their senders block in the kernel's buffers.
  BodyHolders others(s.port(), kFourAddresses, static_cast<int>(waiting / 4), part);
  wait_for([&] { return s.ctx()->buffer_waiters.load() == static_cast<int>(waiting); });
  s.settle();
  EXPECT_LE(rss_kib() - start, 80 * 1024);
  // No body byte of the waiting ones has reached their callbacks, while
  // the holders are not idle long.
  EXPECT_EQ(s.ctx()->buffer_waiters.load(), static_cast<int>(waiting));
  EXPECT_EQ(seen_count(), static_cast<size_t>(shttpd::MAX_BUFFER_PAIRS));
  // Idle for long enough, the holders make way for the waiters, a round of
  // 32 at a time, long before the deadline.
  for (size_t whole = 2 * shttpd::MAX_BUFFER_PAIRS; whole < total + shttpd::MAX_BUFFER_PAIRS;
       whole += shttpd::MAX_BUFFER_PAIRS) {
    s.advance(shttpd::IDLE_HOLDER_SECONDS);
    wait_for([&] { return seen_whole(part) == std::min(whole, total); });
    ASSERT_EQ(seen_whole(part), std::min(whole, total)) << "the round that makes " << std::min(whole, total) << " bodies whole";
  }
  // One holder closed for each waiter.
  size_t closed = 0;
  for (BodyHolders* group : {&holders, &others})
    for (auto& c : group->clients) closed += c->closed_within(50) ? 1 : 0;
  EXPECT_EQ(closed, waiting);
  // And then one for a fresh request.
  RawClient fresh(s.port());
  fresh.send(get("/echo"));
  s.advance(shttpd::IDLE_HOLDER_SECONDS);
  EXPECT_EQ(fresh.read_reply().status, 200);
  EXPECT_LT(test_now.load() - kTestEpoch, shttpd::HEAD_DEADLINE);
}

// Unfinished heads, plain and TLS, give their pairs back between reads:
// however many there are, a complete request finds a pair at once, and each
// head, once finished, is answered from all the bytes it sent.
TEST(Limits, UnfinishedHeadsHoldNoBuffers) {
  std::string pem = make_certificate(scratch_dir("halves"));
  Server s({"-ports", "0,0s", "-ssl_cert", pem}, true, register_all);
  SSL_CTX* client_tls = SSL_CTX_new(TLS_client_method());
  std::vector<std::unique_ptr<Channel>> halves;
  for (int i = 0; i < 40; ++i) {
    bool tls = i % 2 == 1;
    halves.push_back(std::make_unique<Channel>(s.port(tls ? 1 : 0), tls ? client_tls : nullptr));
    halves.back()->send("GET /echo?n=" + std::to_string(i) + " HTTP/1.1\r\nUser-Agent: half");
  }
  s.settle();
  EXPECT_EQ(pairs_in_use(s.ctx()), 0);
  RawClient fresh(s.port());
  fresh.send(get("/echo"));
  EXPECT_EQ(fresh.read_reply(false, 10000).status, 200);
  for (int i = 0; i < 40; ++i) {
    halves[i]->send("-" + std::to_string(i) + "\r\nConnection: close\r\n\r\n");
    std::string reply = halves[i]->read_to_end();
    EXPECT_NE(reply.find("\nquery=n=" + std::to_string(i) + "\nremote_addr="), std::string::npos) << reply;
    EXPECT_NE(reply.find("\nuser_agent=half-" + std::to_string(i) + "\n"), std::string::npos) << reply;
  }
  halves.clear();
  SSL_CTX_free(client_tls);
}

// The kept bytes of unfinished heads have a budget: beyond it, the heads
// that have waited longest are closed.
TEST(Limits, KeptHeadsHaveABudgetTheOldestGoFirst) {
  Server s({}, true, register_all);
  const std::string piece = "GET /echo HTTP/1.1\r\nUser-Agent: " + std::string(60000, 'h');
  const size_t count = shttpd::MAX_KEPT_BYTES / piece.size() + 2;
  std::vector<std::unique_ptr<RawClient>> heads;
  for (size_t i = 0; i < count; ++i) {
    heads.push_back(std::make_unique<RawClient>(s.port()));
    heads.back()->send(piece);
    s.settle();  // read in this order
  }
  EXPECT_TRUE(heads.front()->closed_within(2000));
  EXPECT_FALSE(heads.back()->closed_within(20));
  EXPECT_EQ(pairs_in_use(s.ctx()), 0);
  heads.back()->send("\r\n\r\n");
  EXPECT_EQ(heads.back()->read_reply().status, 200);
}

// However many bodies one address keeps coming, a client from another
// address is served at once.
TEST(Limits, OneAddressHoldsABoundedShareOfThePairs) {
  clear_seen();
  Server s({}, true, [](server_context* ctx) {
    register_all(ctx);
    http_server_register_url(ctx, "/counted", counted_wait_body, nullptr);
  });
  BodyHolders holders(s.port(), {"127.0.0.1"}, shttpd::MAX_PAIRS_PER_ADDRESS);
  wait_for([&] { return seen_whole(holders.part.size()) == shttpd::MAX_PAIRS_PER_ADDRESS; });
  BodyHolders flood(s.port(), {"127.0.0.1"}, 32);
  wait_for([&] { return s.ctx()->buffer_waiters.load() == 32; });
  s.settle();
  RawClient probe(s.port(), false, 0, "127.0.0.2");
  probe.send(get("/echo"));
  EXPECT_EQ(probe.read_reply(false, 2000).status, 200);
  EXPECT_EQ(seen_count(), static_cast<size_t>(shttpd::MAX_PAIRS_PER_ADDRESS));
}

// Four clients at their share of the pairs hold the whole pool with bodies
// larger than a waiting body keeps without a pair; a fifth client is served
// at once all the same: a holder of a client that holds more gives its pair
// up, idle or not.
TEST(Limits, AClientsShareOfThePairsHoldsForLargeBodies) {
  clear_seen();
  Server s({}, true, [](server_context* ctx) {
    register_all(ctx);
    http_server_register_url(ctx, "/counted", counted_wait_body, nullptr);
  });
  BodyHolders holders(s.port(), kFourAddresses, shttpd::MAX_PAIRS_PER_ADDRESS, 70000, 900000);
  wait_for([&] { return seen_whole(holders.part.size()) == holders.clients.size(); });
  ASSERT_EQ(pairs_in_use(s.ctx()), shttpd::MAX_BUFFER_PAIRS);
  RawClient probe(s.port(), false, 0, "127.0.0.5");
  probe.send(get("/echo"));
  EXPECT_EQ(probe.read_reply(false, 2000).status, 200);
  s.settle();
  size_t closed = 0;
  for (auto& c : holders.clients) closed += closed_now(*c) ? 1 : 0;
  EXPECT_EQ(closed, 1u);
}

// A holder whose last byte came 1.2 s ago is not idle for 2 s, even though
// its last activity and now lie in seconds two apart; at 2.05 s it is.
TEST(Limits, IdleTimeIsMeasuredFinerThanWholeSeconds) {
  Server s({}, true, [](server_context* ctx) {
    register_all(ctx);
    http_server_register_url(ctx, "/counted", counted_wait_body, nullptr);
  });
  clear_seen();
  test_now_ms = 900;
  s.settle();
  BodyHolders holders(s.port(), kFourAddresses, shttpd::MAX_PAIRS_PER_ADDRESS);
  wait_for([&] { return seen_whole(holders.part.size()) == holders.clients.size(); });
  // Of an address at its share of the pairs: it waits for an idle holder.
  RawClient waiter(s.port(), false, 0, "127.0.0.1");
  waiter.send(get("/echo"));
  wait_for([&] { return s.ctx()->buffer_waiters.load() > 0; });
  ASSERT_EQ(s.ctx()->buffer_waiters.load(), 1);
  test_now_ms = 100;
  s.advance(shttpd::IDLE_HOLDER_SECONDS);  // 1.2 s after the holders' last bytes
  EXPECT_EQ(waiter.read_reply(false, 300).status, 0) << "a holder idle for 1.2 s was closed";
  test_now_ms = 950;
  s.settle();
  EXPECT_EQ(waiter.read_reply(false, 2000).status, 200);
}

// A body for a callback above the limit is refused as soon as its head is
// in, not read; one at the limit is served, and uploads to files are not
// limited.
TEST(Limits, BodiesAboveTheLimitAreRefusedAtTheirHead) {
  std::string root = scratch_dir("body-limit");
  std::string pw = scratch_dir("body-limit-pw") + "/put.pw";
  http_edit_passwords(pw.c_str(), "example.com", "u", "p");
  Server s({"-root", root, "-auth_PUT", pw}, true, [](server_context* ctx) {
    register_all(ctx);
    http_server_set_body_limit(ctx, 1000);
  });
  RawClient over(s.port());
  over.send("POST /wait-body HTTP/1.1\r\nContent-Length: 1001\r\n\r\n");
  Reply refused = over.read_reply(false, 2000);
  EXPECT_EQ(refused.head, "HTTP/1.1 413 Request Entity Too Large\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n"
                          "Connection: close\r\n\r\n");
  EXPECT_TRUE(over.closed_within(2000));
  RawClient at(s.port());
  at.send("POST /wait-body HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'x'));
  Reply served = at.read_reply();
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body.substr(0, 12), "length=1000\n");
  DigestAnswer a;
  a.method = "PUT";
  a.uri = "/up.bin";
  RawClient upload(s.port());
  upload.send("PUT /up.bin HTTP/1.1\r\n" + a.line() + "Content-Length: 3000\r\n\r\n" + std::string(3000, 'u'));
  EXPECT_EQ(upload.read_reply().status, 201);
  EXPECT_EQ(read_file(root + "/up.bin"), std::string(3000, 'u'));
}

// Once its grace has passed, a body must come at the least rate: one slower
// is closed at the end of its first window, one at the rate goes on, and one
// that the server holds back (its callback takes nothing and the buffer is
// full) is not the client's fault.
TEST(Limits, SlowBodiesAreClosedAfterTheirGrace) {
  Server s({}, true, register_all);
  const std::string head = "POST /wait-body HTTP/1.1\r\nContent-Length: 100000\r\n\r\n";
  RawClient slow(s.port()), steady(s.port()), held(s.port());
  slow.send(head + std::string(1000, 's'));
  steady.send(head + std::string(1000, 't'));
  held.send("POST /never HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n" + std::string(1100000, 'h'));
  s.settle();
  const std::string each_second(shttpd::BODY_MIN_RATE + 100, 't');
  size_t sent = 1000;
  for (int second = 1; second <= shttpd::BODY_GRACE_SECONDS + shttpd::BODY_RATE_WINDOW; ++second) {
    slow.send("s");
    steady.send(each_second);
    sent += each_second.size();
    s.settle();
    s.advance(1);
    if (second == shttpd::BODY_GRACE_SECONDS + shttpd::BODY_RATE_WINDOW - 1) {
      EXPECT_FALSE(slow.closed_within(20)) << "closed before its first window ended";
    }
  }
  EXPECT_TRUE(slow.closed_within(2000));
  EXPECT_FALSE(held.closed_within(20));
  steady.send(std::string(100000 - sent, 't'));
  Reply r = steady.read_reply();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.substr(0, 13), "length=100000");
}

TEST(Limits, FetchedFilesLeaveNoBuffersBehind) {
  std::string root = scratch_dir("mib");
  write_file(root + "/big", std::string(1048576, 'm'));
  ChildServer s({"-root", root});
  long start = s.rss_kib();
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 1000; ++i) {
    clients.push_back(std::make_unique<RawClient>(s.port(), false, 0, loopback(1 + i % 8).c_str()));
    clients.back()->send(get("/big"));
    Reply r = clients.back()->read_reply(false, 20000);
    ASSERT_EQ(r.body.size(), 1048576u);
  }
  EXPECT_LE(s.rss_kib() - start, 24 * 1024);
}

// --------------------------------------------------------------- threads

TEST(Threads, ManyClientsOverFourWorkers) {
  std::string root = scratch_dir("threads");
  write_file(root + "/f", std::string(1024, 't'));
  Server s({"-root", root, "-threads", "4"}, true, register_all);
  std::vector<std::thread> clients;
  std::atomic<int> served{0};
  for (int i = 0; i < 200; ++i) {
    clients.emplace_back([&] {
      RawClient c(s.port());
      for (int k = 0; k < 5; ++k) {
        c.send(get("/f"));
        if (c.read_reply().body.size() == 1024) served++;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(served.load(), 1000);
  EXPECT_EQ(s.ctx()->thread_workers.size(), 4u);
}

// The connections of each worker, in the order of the workers.
std::vector<int> worker_loads(server_context* ctx) {
  std::vector<int> loads;
  for (shttpd::worker* w : ctx->thread_workers) loads.push_back(w->num_conns.load());
  return loads;
}

TEST(Threads, EachSocketGoesToTheWorkerWithFewestConnections) {
  Server s({"-threads", "4"}, true, register_all);
  std::vector<std::unique_ptr<RawClient>> clients;
  auto open = [&](int n) {
    for (int i = 0; i < n; ++i) clients.push_back(std::make_unique<RawClient>(s.port()));
    size_t want = clients.size();
    wait_for([&] { return shttpd_testing::connection_count(s.ctx()) == static_cast<int>(want); });
  };
  // A burst of idle clients spreads evenly, however fast they come.
  open(200);
  EXPECT_EQ(worker_loads(s.ctx()), (std::vector<int>{50, 50, 50, 50}));
  // Connections that leave unbalance the workers; the next ones go where
  // the fewest are, until the loads are even again.
  for (int i = 0; i < 30; ++i) clients[static_cast<size_t>(i * 3)].reset();
  clients.erase(std::remove(clients.begin(), clients.end(), nullptr), clients.end());
  wait_for([&] { return shttpd_testing::connection_count(s.ctx()) == 170; });
  open(30);
  EXPECT_EQ(worker_loads(s.ctx()), (std::vector<int>{50, 50, 50, 50}));
  for (auto& c : clients) {
    c->send(get("/echo"));
    ASSERT_EQ(c->read_reply().status, 200);
  }
}

TEST(Threads, OddCountsMeanOneWorker) {
  for (const char* value : {"0", "x", "1"}) {
    Server s({"-threads", value}, true, register_all);
    EXPECT_TRUE(s.ctx()->thread_workers.empty()) << value;
    RawClient c(s.port());
    c.send(get("/echo"));
    EXPECT_EQ(c.read_reply().status, 200) << value;
  }
}

TEST(Threads, ReleaseEndsUnfinishedCallbacksAndJoins) {
  std::string dir = scratch_dir("release");
  static std::atomic<int> calls{0}, errors{0};
  calls = errors = 0;
  std::string pem = make_certificate(dir);
  auto server = std::make_unique<Server>(
      std::vector<std::string>{"-ports", "0,0s", "-ssl_cert", pem, "-threads", "4", "-access_log",
                               dir + "/a.log", "-error_log", dir + "/e.log"},
      true, [](server_context* ctx) {
        register_all(ctx);
        http_server_register_url(ctx, "/never-counted", [](url_callback_arg* arg) {
          if (arg->flags & ARG_CONNECTION_ERROR) errors++;
          else calls++;
        }, nullptr);
      });
  int port = server->port();
  SSL_CTX* client_tls = SSL_CTX_new(TLS_client_method());
  RawClient kept(port);
  RawClient never(port);
  never.send(get("/never-counted"));
  Channel tls_kept(server->port(1), client_tls);
  wait_for([&] { return shttpd_testing::connection_count(server->ctx()) == 3 && calls.load() > 0; });
  auto begin = std::chrono::steady_clock::now();
  server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, core_test::time_bound(std::chrono::seconds(1)));
  EXPECT_EQ(errors.load(), 1);
  EXPECT_TRUE(never.closed_within(1000));
  EXPECT_TRUE(kept.closed_within(1000));
  char byte;
  EXPECT_EQ(tls_kept.recv_some(&byte, 1), 0) << "the TLS connection is closed";
  Server again({"-ports", std::to_string(port)}, true);  // the port is free at once
  EXPECT_EQ(again.port(), port);
  SSL_CTX_free(client_tls);
}

// --------------------------------------------------- listeners and the acl

TEST(Listeners, DualStackAddresses) {
  Server s({}, true, register_all);
  RawClient v4(s.port());
  v4.send(get("/echo"));
  EXPECT_NE(v4.read_reply().body.find("remote_addr=127.0.0.1\n"), std::string::npos);
  RawClient v6(s.port(), true);
  v6.send(get("/echo"));
  EXPECT_NE(v6.read_reply().body.find("remote_addr=::1\n"), std::string::npos);
}

TEST(Listeners, AccessControlList) {
  struct Case {
    const char* acl;
    bool v4_served;
    bool v6_served;
    const char* refused;
  } cases[] = {
      {"-0.0.0.0/0,+127.0.0.1", true, false, "::1 is not allowed to connect"},
      {"-127.0.0.0/8", false, true, "127.0.0.1 is not allowed to connect"},
  };
  for (const Case& k : cases) {
    Server s({"-acl", k.acl}, true, register_all);
    testing::internal::CaptureStderr();
    for (bool v6 : {false, true}) {
      RawClient c(s.port(), v6);
      c.send(get("/echo"));
      Reply r = c.read_reply(false, 2000);
      EXPECT_EQ(r.status == 200, v6 ? k.v6_served : k.v4_served) << k.acl << (v6 ? " v6" : " v4");
    }
    s.settle();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.refused), std::string::npos) << k.acl << ": " << err;
  }
}

// ------------------------------------------------------------------ digest

class Protected : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_dir("digest");
    write_file(root_ + "/.htpasswd", "u:other.org:" + md5_text("u:other.org:p") + "\nbroken line\nu:example.com:" +
                                         md5_text("u:example.com:p") + "\n");
    write_file(root_ + "/f.txt", "secret");
  }
  std::string root_;
};

TEST_F(Protected, ChallengeAndAnswer) {
  Server s({"-root", root_, "-access_log", root_ + "/access.log"}, true, register_all);
  RawClient c(s.port());
  c.send(get("/f.txt"));
  Reply r = c.read_reply();
  EXPECT_EQ(r.head + r.body,
            "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest qop=\"auth\", realm=\"example.com\", "
            "nonce=\"1317287760\"\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\nError: 401\r\n");
  DigestAnswer ok;
  ok.uri = "/f.txt";
  c.send(get("/f.txt", ok.line()));
  EXPECT_EQ(c.read_reply().body, "secret");
  DigestAnswer echo;
  echo.uri = "/echo?x=1";
  RawClient e(s.port());
  e.send(get("/echo?x=1", echo.line()));
  EXPECT_NE(e.read_reply().body.find("remote_user=u\n"), std::string::npos);
  DigestAnswer wrong = ok;
  wrong.password = "x";
  RawClient w(s.port());
  w.send(get("/f.txt", wrong.line()));
  EXPECT_EQ(w.read_reply().status, 401);
  w.close();
  s.settle();
  std::string log = read_file(root_ + "/access.log");
  EXPECT_NE(log.find("127.0.0.1 - u [29/Sep/2011:09:16:00 +0000] \"GET /f.txt HTTP/1.1\" 401 0 - -\n"),
            std::string::npos)
      << log;
}

TEST_F(Protected, Refusals) {
  Server s({"-root", root_}, true, register_all);
  DigestAnswer base;
  base.uri = "/f.txt";
  DigestAnswer short_response = base;
  short_response.response_override = std::string(31, 'a');
  DigestAnswer other_uri = base;
  other_uri.uri = "/g.txt";
  DigestAnswer old = base;
  old.nonce = test_now.load() - 301;
  DigestAnswer future = base;
  future.nonce = test_now.load() + 10;
  struct Case {
    const char* name;
    std::string request;
    bool stale;
  } cases[] = {
      {"short value", get("/f.txt", "Authorization: Digest username=u\r\n"), false},
      {"31-character response", get("/f.txt", short_response.line()), false},
      {"another uri", get("/f.txt", other_uri.line()), false},
      {"old nonce", get("/f.txt", old.line()), true},
      {"future nonce", get("/f.txt", future.line()), false},
      {"PUT without auth_PUT", "PUT /f.txt HTTP/1.1\r\nContent-Length: 1\r\n" + base.line() + "\r\nx", false},
  };
  for (const Case& k : cases) {
    RawClient c(s.port());
    c.send(k.request);
    Reply r = c.read_reply();
    EXPECT_EQ(r.status, 401) << k.name;
    std::string challenge = r.header("WWW-Authenticate");
    EXPECT_EQ(challenge.size() >= 12 && challenge.compare(challenge.size() - 12, 12, ", stale=true") == 0, k.stale)
        << k.name << ": " << challenge;
  }
}

TEST_F(Protected, ProtectFilesAndGlobalPasswords) {
  std::string other = root_ + "/other.pw";
  write_file(other, "v:example.com:" + md5_text("v:example.com:q") + "\n");
  {
    testing::internal::CaptureStderr();
    Server s({"-root", root_, "-protect", "/f=/nonexistent"}, true);
    DigestAnswer ok;
    ok.uri = "/f.txt";
    RawClient c(s.port());
    c.send(get("/f.txt", ok.line()));
    EXPECT_EQ(c.read_reply().body, "secret");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("check_auth: cannot open /nonexistent: No such file or directory"), std::string::npos) << err;
  }
  Server g({"-root", root_, "-auth_gpass", other}, true);
  DigestAnswer u;
  u.uri = "/f.txt";
  DigestAnswer v = u;
  v.user = "v";
  v.password = "q";
  RawClient a(g.port());
  a.send(get("/f.txt", u.line()));
  EXPECT_EQ(a.read_reply().status, 401);
  RawClient b(g.port());
  b.send(get("/f.txt", v.line()));
  EXPECT_EQ(b.read_reply().body, "secret");
}

TEST(PasswordEditor, CreatesReplacesAppendsAndDrops) {
  std::string dir = scratch_dir("editor");
  std::string file = dir + "/pw";
  EXPECT_EQ(http_edit_passwords(file.c_str(), "example.com", "u", "p"), 0);
  EXPECT_EQ(read_file(file), "u:example.com:" + md5_text("u:example.com:p") + "\n");
  write_file(file, "u:example.com:old\nno colons here\nu:other:keep\n");
  EXPECT_EQ(http_edit_passwords(file.c_str(), "example.com", "u", "n"), 0);
  EXPECT_EQ(http_edit_passwords(file.c_str(), "example.com", "w", "x"), 0);
  EXPECT_EQ(read_file(file), "u:example.com:" + md5_text("u:example.com:n") + "\nu:other:keep\nw:example.com:" +
                                 md5_text("w:example.com:x") + "\n");
  EXPECT_NE(access((file + ".tmp").c_str(), F_OK), 0);
  EXPECT_EXIT(http_edit_passwords("/nonexistent-dir/pw", "d", "u", "p"), ::testing::ExitedWithCode(1),
              "^Cannot open /nonexistent-dir/pw: No such file or directory\n$");
}

// ------------------------------------------------------ uploads and deletes

TEST(Uploads, PutAndDeleteWithAuthorisation) {
  std::string root = scratch_dir("upload");
  std::string pw = scratch_dir("upload-pw") + "/put.pw";
  http_edit_passwords(pw.c_str(), "example.com", "u", "p");
  Server s({"-root", root, "-auth_PUT", pw}, true);
  auto put = [&](const std::string& uri, const std::string& body, const std::string& extra = "",
                 bool with_length = true) {
    DigestAnswer a;
    a.method = "PUT";
    a.uri = uri;
    RawClient c(s.port());
    c.send("PUT " + uri + " HTTP/1.1\r\n" + a.line() + extra +
           (with_length ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "") + "\r\n" + body);
    Reply r = c.read_reply(false, 20000);
    return r.head + r.body;
  };
  EXPECT_EQ(put("/new/dir/", ""), "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\nError: 200\r\n");
  struct stat st;
  EXPECT_EQ(stat((root + "/new/dir").c_str(), &st), 0);
  std::string big(3145728, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  EXPECT_EQ(put("/up.bin", big), "HTTP/1.1 201 OK\r\nContent-Length: 3145728\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(read_file(root + "/up.bin"), big);
  EXPECT_EQ(put("/up.bin", big), "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(put("/nolength", "", "", false).substr(0, 33), "HTTP/1.1 411 Length Required\r\nCon");
  EXPECT_EQ(put("/ranged", "abc", "Range: bytes=0-1\r\n").substr(0, 40), "HTTP/1.1 501 PUT Range Not Implemented\r\n");
  DigestAnswer d;
  d.method = "DELETE";
  d.uri = "/up.bin";
  RawClient del(s.port());
  del.send("DELETE /up.bin HTTP/1.1\r\n" + d.line() + "\r\n");
  EXPECT_EQ(del.read_reply().status, 200);
  EXPECT_NE(access((root + "/up.bin").c_str(), F_OK), 0);
  del.send("DELETE /up.bin HTTP/1.1\r\n" + d.line() + "\r\n");
  Reply again = del.read_reply();
  EXPECT_EQ(again.head, "HTTP/1.1 500 DELETE Error\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\n");
}

// -------------------------------------------------------------------- logs

TEST(Logs, ErrorAndAccessLines) {
  std::string dir = scratch_dir("logs");
  Server s({"-access_log", dir + "/a.log", "-error_log", dir + "/e.log"}, true, register_all);
  RawClient c(s.port());
  c.send(get("/echo"));
  Reply r = c.read_reply();
  RawClient missing(s.port());
  missing.send(get("/missing", "Referer: http://r/\r\nUser-Agent: ua\r\n"));
  missing.read_reply();
  missing.close();
  s.settle();
  std::string access_log = read_file(dir + "/a.log");
  size_t n = r.head.size() + r.body.size();
  EXPECT_NE(access_log.find("127.0.0.1 - - [29/Sep/2011:09:16:00 +0000] \"GET /echo HTTP/1.1\" 0 " +
                            std::to_string(n) + " - -\n"),
            std::string::npos)
      << access_log;
  EXPECT_NE(access_log.find("\"GET /missing HTTP/1.1\" 404 0 \"http://r/\" \"ua\"\n"), std::string::npos)
      << access_log;
}

TEST(Logs, ReportAboutAConnectionGoesToTheErrorLog) {
  std::string dir = scratch_dir("errlog");
  setenv("TZ", "UTC", 1);
  tzset();
  auto register_thrower = [](server_context* ctx) {
    http_server_register_url(ctx, "/t", httpd_test::thrower, nullptr);
  };
  {
    Server s({"-error_log", dir + "/e.log"}, true, register_thrower);
    testing::internal::CaptureStderr();
    for (bool v6 : {false, true}) {
      RawClient c(s.port(), v6);
      c.send(get("/t"));
      c.read_reply();
    }
    s.settle();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "callback /t threw: boom\ncallback /t threw: boom\n");
    EXPECT_EQ(read_file(dir + "/e.log"),
              "[Thu Sep 29 09:16:00 2011] [error] [client 127.0.0.1] \"GET /t HTTP/1.1\" callback /t threw: boom\n"
              "[Thu Sep 29 09:16:00 2011] [error] [client ::1] \"GET /t HTTP/1.1\" callback /t threw: boom\n");
  }
  // A report about no connection (a refused peer) reaches standard error only.
  Server s({"-error_log", dir + "/refused.log", "-acl", "-0.0.0.0/0,+127.0.0.1"}, true, register_thrower);
  testing::internal::CaptureStderr();
  RawClient refused(s.port(), true);
  EXPECT_TRUE(refused.closed_within(2000));
  s.settle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "::1 is not allowed to connect\n");
  EXPECT_EQ(read_file(dir + "/refused.log"), "");
}

void throw_long(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  throw std::runtime_error(std::string(20000, 'x'));
}

TEST(Logs, LinesAreCutAt16383Characters) {
  std::string dir = scratch_dir("longlog");
  Server s({"-access_log", dir + "/a.log", "-error_log", dir + "/e.log"}, true,
           [](server_context* ctx) { http_server_register_url(ctx, "/long", throw_long, nullptr); });
  testing::internal::CaptureStderr();
  RawClient c(s.port());
  c.send(get("/long", "User-Agent: " + std::string(20000, 'u') + "\r\n"));
  EXPECT_EQ(c.read_reply().status, 500);
  c.close();
  s.settle();
  std::string err = testing::internal::GetCapturedStderr();
  std::string error_log = read_file(dir + "/e.log");
  std::string access_log = read_file(dir + "/a.log");
  struct Case {
    const char* name;
    const std::string& text;
    std::string start;
  } cases[] = {
      {"standard error", err, "callback /long threw: xxx"},
      {"error log", error_log, "[Thu Sep 29 09:16:00 2011] [error] [client 127.0.0.1] \"GET /long HTTP/1.1\" callback"},
      {"access log", access_log, "127.0.0.1 - - [29/Sep/2011:09:16:00 +0000] \"GET /long HTTP/1.1\" 500 "},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.text.size(), 16384u) << k.name;
    EXPECT_EQ(k.text.find('\n'), 16383u) << k.name << ": one line, cut";
    EXPECT_EQ(k.text.compare(0, k.start.size(), k.start), 0) << k.name << ": " << k.text.substr(0, 200);
  }
}

}  // namespace

// ------------------------------------------------------------------- TLS

namespace {


// One TLS request; the reply up to the close ("" when the handshake fails).
// With `tls12Ciphers` the client speaks TLS 1.2 at most and offers only
// those suites.
std::string tls_get(int port, const std::string& request, bool* clean_end = nullptr,
                    const char* tls12Ciphers = nullptr) {
  RawClient c(port);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (tls12Ciphers != nullptr) {
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, tls12Ciphers);
  }
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, c.fd());
  std::string reply;
  if (SSL_connect(ssl) == 1) {
    SSL_write(ssl, request.data(), static_cast<int>(request.size()));
    char buf[16384];
    int n;
    while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) reply.append(buf, static_cast<size_t>(n));
    if (clean_end != nullptr) *clean_end = SSL_get_error(ssl, n) == SSL_ERROR_ZERO_RETURN;
  }
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  return reply;
}

}  // namespace

TEST(Tls, StrangersDoNotDisturbAndSilentClientsExpire) {
  std::string pem = make_certificate(scratch_dir("tls"));
  Server s({"-ports", "0s", "-ssl_cert", pem}, true, register_all);
  { RawClient gone(s.port()); }  // connects and leaves at once
  RawClient plain(s.port());
  plain.send(get("/echo"));
  RawClient silent(s.port());
  s.settle();
  bool clean = false;
  std::string reply = tls_get(s.port(), get("/echo"), &clean);
  EXPECT_NE(reply.find("\r\n\r\nmethod=GET\n"), std::string::npos) << reply;
  EXPECT_TRUE(clean) << "the reply ends with close_notify";
  EXPECT_TRUE(plain.closed_within(2000));
  EXPECT_FALSE(silent.closed_within(50));
  s.advance(60);
  EXPECT_TRUE(silent.closed_within(2000));
}

// TLS 1.2 only with forward secrecy and an AEAD cipher: a client that offers
// static RSA key exchange or CBC suites alone gets no connection.
TEST(Tls, TwelveNegotiatesOnlyEcdheWithAead) {
  std::string pem = make_certificate(scratch_dir("tls"));
  Server s({"-ports", "0s", "-ssl_cert", pem}, true, register_all);
  for (const char* suites : {"AES128-SHA", "AES256-GCM-SHA384", "AES128-GCM-SHA256", "ECDHE-RSA-AES128-SHA"}) {
    EXPECT_EQ(tls_get(s.port(), get("/echo"), nullptr, suites), "") << suites;
  }
  for (const char* suites : {"ECDHE-RSA-AES128-GCM-SHA256", "ECDHE-RSA-CHACHA20-POLY1305"}) {
    EXPECT_NE(tls_get(s.port(), get("/echo"), nullptr, suites).find("\r\n\r\nmethod=GET\n"), std::string::npos)
        << suites;
  }
}

// ------------------------------------------------------------ slow readers

namespace {


}  // namespace

TEST(SlowReaders, PausedClientsGetEveryByteAndOthersAreServed) {
  signal(SIGPIPE, SIG_IGN);  // as the embedding program does
  std::string dir = scratch_dir("slow");
  std::string pem = make_certificate(dir);
  std::string source(kFillBytes, '\0');
  for (unsigned long i = 0; i < kFillBytes; ++i) source[i] = fill_byte(i);
  write_file(dir + "/big", source);
  SSL_CTX* client_tls = SSL_CTX_new(TLS_client_method());
  for (bool tls : {false, true}) {
    Server s({"-ports", tls ? "0s" : "0", "-ssl_cert", pem, "-root", dir}, true, register_all);
    SSL_CTX* with = tls ? client_tls : nullptr;
    for (const char* uri : {"/fill", "/big"}) {
      std::string label = std::string(tls ? "TLS " : "plain ") + uri;
      Channel slow(s.port(), with);
      slow.send(get(uri, "Connection: close\r\n"));
      std::string got;
      char buf[65536];
      while (got.size() < kFillBytes / 2) {
        int n = slow.recv_some(buf, sizeof buf);
        ASSERT_GT(n, 0) << label;
        got.append(buf, static_cast<size_t>(n));
      }
      // While it pauses, the server's writes to it block; others are served.
      Channel other(s.port(), with);
      other.send(get("/echo"));
      EXPECT_NE(other.read_to_end().find("\r\n\r\nmethod=GET\n"), std::string::npos) << label;
      got += slow.read_to_end();
      size_t body = got.find("\r\n\r\n") + 4;
      ASSERT_EQ(got.size() - body, kFillBytes) << label;
      EXPECT_TRUE(got.compare(body, std::string::npos, source) == 0) << label << ": the bytes differ";
    }
    // A client that leaves mid-reply ends its connection; others go on.
    {
      Channel vanishing(s.port(), with);
      vanishing.send(get("/fill"));
      char buf[1000];
      EXPECT_GT(vanishing.recv_some(buf, sizeof buf), 0);
      vanishing.close();
      wait_for([&] { return shttpd_testing::connection_count(s.ctx()) == 0; });
      EXPECT_EQ(shttpd_testing::connection_count(s.ctx()), 0) << (tls ? "TLS" : "plain");
    }
    Channel after(s.port(), with);
    after.send(get("/echo"));
    EXPECT_NE(after.read_to_end().find("method=GET"), std::string::npos) << (tls ? "TLS" : "plain");
  }
  SSL_CTX_free(client_tls);
}

TEST(Tls, ClientRenegotiationGetsNoSecondHandshake) {
  std::string pem = make_certificate(scratch_dir("reneg"));
  Server s({"-ports", "0s", "-ssl_cert", pem}, true, register_all);
  SSL_CTX* client_tls = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_max_proto_version(client_tls, TLS1_2_VERSION);  // TLS 1.3 has no renegotiation
  {
    Channel asking(s.port(), client_tls);
    asking.send(get("/never"));
    ASSERT_EQ(SSL_renegotiate(asking.ssl()), 1);
    EXPECT_NE(SSL_do_handshake(asking.ssl()), 1) << "the server completed a second handshake";
    Channel other(s.port(), client_tls);
    other.send(get("/echo"));
    EXPECT_NE(other.read_to_end().find("method=GET"), std::string::npos);
  }
  SSL_CTX_free(client_tls);
}
