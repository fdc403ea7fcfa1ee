/*
 * Runs an HTTP server inside the test process and talks to it over real loopback sockets. A Server
 * resets the shared test clock, starts the server context, lets the caller register callbacks, and
 * only then starts a thread that polls and counts its passes; the test thread follows progress
 * through that counter. A RawClient collects received bytes in one pending buffer, from which
 * replies are cut by their framing, so surplus bytes wait for the next read. Deadlines pass
 * through the build's time factor. Scratch directories are recorded in a process-wide list and
 * deleted at normal exit by the process that created the list.
 */
#include "webserver/httpd/tests/support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/tests/time_factor.h"
#include "webserver/httpd/httpd_testing.h"

namespace httpd_test {

std::atomic<time_t> test_now{kTestEpoch};
std::atomic<int> test_now_ms{0};

namespace {

time_t test_clock() { return test_now.load(); }
// Combines both clock parts: second 1317287760 with 250 in test_now_ms gives 1317287760250.
int64_t test_clock_ms() { return static_cast<int64_t>(test_now.load()) * 1000 + test_now_ms.load(); }

}  // namespace

Server::Server(std::vector<std::string> args, bool callbacks_only,
               std::function<void(server_context*)> setup) {
  shttpd_testing::set_clock(test_clock, test_clock_ms);
  // The clock is global, so constructing a second Server also sets the time back for one that is
  // still running.
  test_now = kTestEpoch;
  test_now_ms = 0;
  bool has_ports = false;
  for (const std::string& a : args) has_ports = has_ports || a == "-ports";
  std::vector<std::string> all{"ziradizi"};
  // Port 0 lets the system pick a free port, so a test must ask port() for the real number.
  if (!has_ports) all.insert(all.end(), {"-ports", "0"});
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside all, so all must be complete before this loop; a
  // later insertion could move them.
  for (std::string& a : all) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  int argc = static_cast<int>(all.size());
  ctx_ = callbacks_only ? http_server_start_callbacks_only(argc, argv.data())
                        : http_server_start(argc, argv.data());
  // Runs before the poll thread exists, so registrations cannot race with http_server_poll.
  if (setup) setup(ctx_);
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      http_server_poll(ctx_, 20);
      passes_++;
    }
  });
}

Server::~Server() {
  // The order matters: the thread uses ctx_ until it sees stop_, so it must be joined before the
  // context is freed.
  stop_ = true;
  thread_.join();
  http_server_free(ctx_);
}

int Server::port(int index) const { return shttpd_testing::listener_port(ctx_, index); }

void Server::settle() {
  // The first of the three counted passes may already have been under way at the call; the other
  // two start after it and therefore see state changed before settle().
  unsigned long target = passes_.load() + 3;
  while (passes_.load() < target) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void Server::advance(time_t seconds) {
  test_now += seconds;
  settle();
}

std::string Reply::header(const std::string& name) const {
  std::istringstream in(head);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The name matches without regard to case and must be followed directly by the colon, so
    // "Content" does not match "Content-Length: 5". The first match wins, and an empty value looks
    // the same as a missing header.
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
        line[name.size()] == ':') {
      size_t at = name.size() + 1;
      while (at < line.size() && line[at] == ' ') ++at;
      return line.substr(at);
    }
  }
  return "";
}

RawClient::RawClient(int port, bool ipv6, int receive_buffer, const char* source) {
  fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before connect, because the TCP window scale is settled during the handshake.
  if (receive_buffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  if (source != nullptr) {
    sockaddr_in own{};
    own.sin_family = AF_INET;
    if (inet_pton(AF_INET, source, &own.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0)
      throw std::runtime_error(std::string("bind ") + source + ": " + strerror(errno));
  }
  if (ipv6) {
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    sa.sin6_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
      throw std::runtime_error(std::string("connect: ") + strerror(errno));
  } else {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
      throw std::runtime_error(std::string("connect: ") + strerror(errno));
  }
}

RawClient::~RawClient() { close(); }

void RawClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawClient::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test program. One call may take only part of the bytes, hence the loop; a
    // false result can follow a partial send.
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes at most one poll and one recv. True means bytes were added to pending_; false means a
// timeout or the end, and eof_ tells which. A receive error such as a reset also sets eof_, so
// callers treat it as a close.
bool RawClient::fill(int timeout_ms) {
  if (eof_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[65536];
  ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  pending_.append(buf, static_cast<size_t>(n));
  return true;
}

Reply RawClient::read_reply(bool no_body, int timeout_ms) {
  Reply r;
  auto deadline = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::milliseconds(timeout_ms));
  auto left = [&] {
    // Clamped at 0 because poll takes a negative timeout as "wait forever". With 0, fill still
    // picks up data that has already arrived.
    return static_cast<int>(std::max<long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
  };
  size_t end;
  // Searches the whole buffer again after each read, since the blank line can be split between two
  // reads. If it never comes, the bytes go to body, with status 0 and complete false.
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill(left())) {
      r.body = pending_;
      pending_.clear();
      return r;
    }
  }
  r.head = pending_.substr(0, end + 4);
  pending_.erase(0, end + 4);
  // The status code follows the nine characters of "HTTP/1.1 ".
  r.status = atoi(r.head.c_str() + 9);
  std::string length = r.header("Content-Length");
  // A reply to HEAD may announce a Content-Length without sending a body; waiting for those bytes
  // would run into the deadline.
  if (no_body || r.status == 304) {
    r.complete = true;
    return r;
  }
  if (!length.empty()) {
    size_t want = std::stoul(length);
    while (pending_.size() < want && fill(left())) {
    }
    // Takes no more than the announced length: with 1024 wanted and 1100 pending, 76 bytes stay
    // for the next reply. A short body is returned with complete false.
    size_t take = std::min(want, pending_.size());
    r.body = pending_.substr(0, take);
    pending_.erase(0, take);
    r.complete = take == want;
    return r;
  }
  while (fill(left())) {
  }
  r.body = pending_;
  pending_.clear();
  r.complete = eof_;
  return r;
}

bool RawClient::closed_within(int timeout_ms) {
  if (!pending_.empty()) return false;
  if (eof_) return true;
  // One read is enough: either the close arrives, or bytes do and the answer is false. Those bytes
  // stay in pending_ for a later read.
  fill(core_test::time_bound(timeout_ms));
  return eof_ && pending_.empty();
}

std::string RawClient::read_all(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::milliseconds(timeout_ms));
  while (!eof_ && std::chrono::steady_clock::now() < deadline) fill(50);
  std::string all;
  all.swap(pending_);
  return all;
}

// Returns nothing when time runs out, so the caller has to check the condition again.
void wait_for(const std::function<bool()>& done, int ms) {
  auto deadline = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::milliseconds(ms));
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

namespace {

// The scratch directories that this test program made, removed when it
// ends. A forked server child that returns from main shares the list but
// not the directories: only the process that made them removes them.
struct ScratchDirs {
  pid_t owner = getpid();
  std::vector<std::string> dirs;
  ~ScratchDirs() {
    if (getpid() != owner) return;
    for (const std::string& dir : dirs) {
      // The overload with an error code is used so that a failed removal does not throw out of the
      // destructor.
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  }
};

ScratchDirs& scratch_dirs() {
  static ScratchDirs made;
  return made;
}

}  // namespace

std::string scratch_dir(const std::string& name) {
  const char* base = getenv("TMPDIR");
  std::string dir = std::string(base != nullptr ? base : "/tmp") + "/httpd-test-" +
                    std::to_string(getpid()) + "-" + name;
  std::error_code error;
  // Clears what an earlier call with the same name left in this process; the process id in the
  // path keeps concurrent programs apart. Removing a missing directory is not an error.
  std::filesystem::remove_all(dir, error);
  if (!error) std::filesystem::create_directories(dir, error);
  if (error) throw std::runtime_error("cannot make " + dir + ": " + error.message());
  scratch_dirs().dirs.push_back(dir);
  return dir;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened gives "", the same as an empty one.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return atol(line.c_str() + 6);
  return -1;
}

}  // namespace httpd_test
