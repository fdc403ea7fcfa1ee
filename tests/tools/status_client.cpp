/*
 * Makes blocking IPv4 TCP exchanges with the status server and observes its state from outside.
 * The connecting functions go through try_connect, which makes a single attempt and reports
 * failure as -1 with the reason in errno; the loops around it decide from errno whether to try
 * again. roundTrip chains connecting, sending, ending the writing side and reading to the end on
 * one descriptor, which it closes itself. A descriptor returned by connectTo or connectFrom
 * belongs to the caller.
 */
#include "tests/tools/status_client.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/tests/time_factor.h"

namespace status_client {

namespace {

using Clock = std::chrono::steady_clock;

int try_connect(const std::string& address, int port, const std::string& source = "") {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct sockaddr_in peer;
  std::memset(&peer, 0, sizeof peer);
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
    ::close(fd);
    return -1;
  }
  if (!source.empty()) {
    struct sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    // The port is chosen at the connect, for the whole four-tuple.
    int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    if (::inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof local) != 0) {
      int code = errno;
      ::close(fd);
      errno = code;
      return -1;
    }
  }
  if (::connect(fd, reinterpret_cast<struct sockaddr*>(&peer), sizeof peer) != 0) {
    // close may overwrite errno, and the retry loops need the value that connect left.
    int code = errno;
    ::close(fd);
    errno = code;
    return -1;
  }
  return fd;
}

// Waits a little between attempts without a fixed sleep of the product:
// poll on no descriptor.
void pause_ms(int ms) { ::poll(nullptr, 0, ms); }

}  // namespace

int connectTo(const std::string& address, int port, int retry_ms) {
  return connectFrom("", address, port, retry_ms);
}

int connectFrom(const std::string& source, const std::string& address, int port, int retry_ms) {
  const Clock::time_point deadline = Clock::now() + core_test::time_bound(std::chrono::milliseconds(retry_ms));
  for (;;) {
    int fd = try_connect(address, port, source);
    if (fd >= 0) return fd;
    // Only a refusal is retried; any other error ends the wait at once. The deadline is checked
    // after the attempt, so even a retry_ms of 0 tries once.
    if (errno != ECONNREFUSED || Clock::now() >= deadline) return -1;
    pause_ms(10);
  }
}

bool isProgress(const std::string& answer) {
  // The size test comes before the subtraction: for the 9 bytes "<progress", size() - 11 would
  // wrap around to a huge position and compare would throw.
  return answer.compare(0, 9, "<progress") == 0 && answer.size() >= 11 &&
         answer.compare(answer.size() - 11, 11, "</progress>") == 0;
}

bool sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
    // write to a closed connection into an error return instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Appends to `data` without clearing it, so bytes received before a failure stay there.
bool readAll(int fd, std::string& data) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      data.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return true;
    if (errno == EINTR) continue;
    return false;
  }
}

bool roundTrip(const std::string& request, std::string& answer, const std::string& address,
               int port, int retry_ms) {
  answer.clear();
  int fd = connectTo(address, port, retry_ms);
  if (fd < 0) return false;
  // Shutting down only the writing side gives the server the end of the request while the answer
  // can still arrive.
  bool ok = sendAll(fd, request) && ::shutdown(fd, SHUT_WR) == 0 && readAll(fd, answer);
  ::close(fd);
  return ok;
}

bool refusedWithin(const std::string& address, int port, int within_ms) {
  const Clock::time_point deadline = Clock::now() + core_test::time_bound(std::chrono::milliseconds(within_ms));
  for (;;) {
    int fd = try_connect(address, port);
    // Unlike in connectFrom, other errors are retried here too, until the deadline.
    if (fd < 0 && errno == ECONNREFUSED) return true;
    if (fd >= 0) ::close(fd);
    if (Clock::now() >= deadline) return false;
    pause_ms(10);
  }
}

void resetAndClose(int fd) {
  struct linger option;
  option.l_onoff = 1;
  option.l_linger = 0;
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
  ::close(fd);
}

int serverConnections(pid_t server) {
  const std::string dir_name = "/proc/" + std::to_string(server) + "/fd";
  DIR* dir = ::opendir(dir_name.c_str());
  if (dir == nullptr) return -1;
  int sockets = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char target[64];
    const std::string link = dir_name + "/" + entry->d_name;
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    // readlink adds no NUL; the length test ensures that the seven bytes compared were written.
    if (length > 7 && std::strncmp(target, "socket:", 7) == 0) ++sockets;
  }
  ::closedir(dir);
  return sockets - 1;
}

}  // namespace status_client
