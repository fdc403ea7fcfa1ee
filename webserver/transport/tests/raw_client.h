#ifndef ZIRADIZI_WEBSERVER_TRANSPORT_TESTS_RAW_CLIENT_H
#define ZIRADIZI_WEBSERVER_TRANSPORT_TESTS_RAW_CLIENT_H

// A client of the back end's socket that sends exactly the bytes a test
// gives it, in pieces and with pauses, and can hang up or reset at any
// point: the misbehaving front ends of the transport tests.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace webui_test {

class RawClient {
 public:
  explicit RawClient(const std::string& path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(fd_);
      throw std::runtime_error("connect failed: " + std::string(std::strerror(errno)));
    }
  }
  ~RawClient() { close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  int fd() const { return fd_; }

  // Sends the bytes in pieces of `piece` bytes with `pause` after each but
  // the last; false when a send failed.
  bool send(const std::string& bytes, std::size_t piece = 0,
            std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    if (piece == 0) piece = bytes.size() == 0 ? 1 : bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      if (at != 0) std::this_thread::sleep_for(pause);
      std::size_t size = std::min(piece, bytes.size() - at);
      std::size_t done = 0;
      while (done < size) {
        const ssize_t n = ::send(fd_, bytes.data() + at + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
      }
    }
    return true;
  }

  // Reads to the end of the connection, `chunk` bytes at a time with
  // `pause` between reads.
  std::string readAll(std::size_t chunk = 65536,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    std::string text;
    std::string buffer(chunk, '\0');
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer.data(), chunk, 0);
      if (n <= 0) break;
      text.append(buffer.data(), static_cast<std::size_t>(n));
      if (pause.count() != 0) std::this_thread::sleep_for(pause);
    }
    return text;
  }

  // Whether the back end closed the connection within `limit` (the
  // connection reads end of file or an error).
  bool closedWithin(std::chrono::milliseconds limit) {
    pollfd watched{fd_, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(limit.count())) <= 0) return false;
    char byte;
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }

  // Ends the connection with a reset instead of an orderly close.
  void reset() {
    linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    close();
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace webui_test

#endif
