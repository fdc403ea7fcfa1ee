#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "webserver/pages/front_end.h"

namespace {

using namespace std::chrono_literals;
constexpr int kPort = 8447;

// A connection to the address and port, or -1.
int connectTo(const char* ip, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, ip, &address.sin_addr);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool waitForListener(int port) {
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
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, core_test::time_bound(3000)) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

TEST(WebFrontEndTest, ServesOnEveryAddressAndStopsOnTheFlag) {
  ASSERT_TRUE(core_test::in_sandbox());
  char stop = 0;
  auto server = std::async(std::launch::async, [&] { return runWebServer(kPort, "", &stop); });
  ASSERT_TRUE(waitForListener(kPort));
  for (const char* ip : {"127.0.0.1", "127.0.0.2"}) {
    SCOPED_TRACE(ip);
    const int fd = connectTo(ip, kPort);
    ASSERT_GE(fd, 0);
    const std::string answer = exchange(fd, "GET /nothing-here HTTP/1.0\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << answer;
    ::close(fd);
  }
  struct sigaction pipe = {};
  ::sigaction(SIGPIPE, nullptr, &pipe);
  EXPECT_EQ(pipe.sa_handler, SIG_IGN);

  const auto start = std::chrono::steady_clock::now();
  __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
  ASSERT_EQ(server.wait_for(core_test::time_bound(3s)), std::future_status::ready);
  EXPECT_EQ(server.get(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, core_test::time_bound(1500ms));
  EXPECT_LT(connectTo("127.0.0.1", kPort), 0) << "the port is free again";
}

TEST(WebFrontEndTest, PortTakenEndsTheProcessWithStatusOne) {
  ASSERT_TRUE(core_test::in_sandbox());
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    runWebServer(kPort, "", nullptr);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ::close(taken);
}

TEST(WebFrontEndTest, WithoutStopFlagItRunsUntilSigterm) {
  ASSERT_TRUE(core_test::in_sandbox());
  const pid_t child = ::fork();
  if (child == 0) {
    runWebServer(kPort, "", nullptr);
    ::_exit(0);
  }
  ASSERT_TRUE(waitForListener(kPort));
  std::this_thread::sleep_for(1200ms);  // past one poll round
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "still running";
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
