/*
 * Runs the real web server on one fixed port and checks from outside how it starts, serves and
 * ends. One test runs it in a thread and stops it through a flag; the others fork a child with
 * `startWithReport`, which reads the outcome of the start from a pipe. The tests share the port,
 * so each has to release it by ending its server and closing its own sockets before the next
 * begins. Each first asserts that it is in the sandbox.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/start_report.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "webserver/pages/front_end.h"

namespace {

using namespace std::chrono_literals;
// The number is also written out in the expected failure message below, so both must change
// together.
constexpr int kPort = 8447;

// A connection to the address and port, or -1.
int connectTo(const char* ip, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, ip, &address.sin_addr);
  // The descriptor is closed on failure because `waitForListener` may call this many times.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool waitForListener(int port) {
  // With 100 rounds the pauses alone add up to 5 seconds.
  for (int i = 0; i < core_test::time_bound(100); ++i) {
    const int fd = connectTo("127.0.0.1", port);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The whole answer to one request (the server closes after a page).
std::string exchange(int fd, const std::string& request) {
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  for (;;) {
    // Limits each wait for data, so a server that keeps the connection open ends the loop instead
    // of hanging the test.
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, core_test::time_bound(3000)) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means that the server closed the connection; after an error, what has arrived so far is
    // still returned.
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

TEST(WebFrontEndTest, ServesOnEveryAddressAndStopsOnTheFlag) {
  ASSERT_TRUE(core_test::in_sandbox());
  // Declared before `server`, whose destructor waits for the thread, so the flag outlives the code
  // that reads it.
  char stop = 0;
  auto server = std::async(std::launch::async, [&] { return runWebServer(kPort, "", &stop); });
  ASSERT_TRUE(waitForListener(kPort));
  for (const char* ip : {"127.0.0.1", "127.0.0.2"}) {
    SCOPED_TRACE(ip);
    const int fd = connectTo(ip, kPort);
    ASSERT_GE(fd, 0);
    const std::string answer = exchange(fd, "GET /nothing-here HTTP/1.0\r\n\r\n");
    // `rfind` from position 0 tests for a prefix.
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << answer;
    ::close(fd);
  }
  // A null new action merely reads the current one. The result reflects the server because it runs
  // in this same process.
  struct sigaction pipe = {};
  ::sigaction(SIGPIPE, nullptr, &pipe);
  EXPECT_EQ(pipe.sa_handler, SIG_IGN);

  const auto start = std::chrono::steady_clock::now();
  // The flag is a plain `char` read by another thread, so it is written atomically.
  __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
  ASSERT_EQ(server.wait_for(core_test::time_bound(3s)), std::future_status::ready);
  EXPECT_EQ(server.get(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, core_test::time_bound(1500ms));
  EXPECT_LT(connectTo("127.0.0.1", kPort), 0) << "the port is free again";
}

// A child that runs the server on kPort with a start pipe: its pid, the
// report it sent, and whether the pipe was closed after it.
struct Started {
  pid_t child;
  start_report::StartReport report;
  bool closedAfter;
};
Started startWithReport() {
  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    // A normal return ends the child with status 0 below, so the status 1 expected for a taken
    // port has to come from inside this call.
    runWebServer(kPort, "", nullptr, report[1]);
    ::_exit(0);
  }
  ::close(report[1]);
  Started started{child, start_report::readStartReport(report[0], core_test::time_bound(10s)), false};
  char more = 0;
  // A read gives 0 once no write end is open. The parent has closed its own copy above, so this
  // shows that the child closed the pipe.
  started.closedAfter = ::read(report[0], &more, 1) == 0;
  ::close(report[0]);
  return started;
}

// A listener on the port at any address the server would serve (IPv4 or
// IPv6, the wildcard or one address) ends the start: status 1, and the
// start pipe carries the server's own message naming the port.
TEST(WebFrontEndTest, PortTakenAtAnyAddressEndsTheProcessWithItsReason) {
  ASSERT_TRUE(core_test::in_sandbox());
  const struct {
    const char* name;
    int family;
    const char* address;
  } holders[] = {
      {"IPv4 loopback", AF_INET, "127.0.0.1"},
      {"IPv4 wildcard", AF_INET, "0.0.0.0"},
      {"IPv6 wildcard, IPv6 only", AF_INET6, "::"},
      {"IPv6 loopback", AF_INET6, "::1"},
  };
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.name);
    const int taken = ::socket(holder.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    // Large enough for either address family; `length` records how much of it is used.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (holder.family == AF_INET) {
      auto& v4 = reinterpret_cast<sockaddr_in&>(address);
      v4.sin_family = AF_INET;
      v4.sin_port = htons(kPort);
      ::inet_pton(AF_INET, holder.address, &v4.sin_addr);
      length = sizeof v4;
    } else {
      // Restricts the holder to IPv6, so IPv4 stays free on the port and the conflict has to be
      // noticed on the IPv6 side.
      const int on = 1;
      ::setsockopt(taken, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
      auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
      v6.sin6_family = AF_INET6;
      v6.sin6_port = htons(kPort);
      ::inet_pton(AF_INET6, holder.address, &v6.sin6_addr);
      length = sizeof v6;
    }
    ASSERT_EQ(::bind(taken, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    // The port is already taken at this point, so the child meets the conflict on its first
    // attempt.
    const Started started = startWithReport();
    EXPECT_EQ(started.report.outcome, start_report::StartReport::kFailed);
    EXPECT_EQ(started.report.reason, "cannot open port 8447: Address already in use");
    EXPECT_TRUE(started.closedAfter);
    int status = 0;
    // Collects the child, which would otherwise remain as a zombie, before the next holder is
    // tried.
    ASSERT_EQ(::waitpid(started.child, &status, 0), started.child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ::close(taken);
  }
}

TEST(WebFrontEndTest, WithoutStopFlagItRunsUntilSigterm) {
  ASSERT_TRUE(core_test::in_sandbox());
  const Started started = startWithReport();
  const pid_t child = started.child;
  // The start pipe says that it listens, and is closed then.
  EXPECT_EQ(started.report.outcome, start_report::StartReport::kListening);
  EXPECT_EQ(started.report.pid, child);
  EXPECT_TRUE(started.closedAfter);
  ASSERT_TRUE(waitForListener(kPort));
  std::this_thread::sleep_for(1200ms);  // past one poll round
  int status = 0;
  // With `WNOHANG` a result of 0 means that the child exists and has not ended.
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "still running";
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must die from the signal itself; a handler that exited normally would make
  // `WIFSIGNALED` false.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
