/*
 * Listens on a TCP port of all IPv4 interfaces and closes each connection as soon as it is
 * accepted, until the caller's stop flag becomes non-zero. A failure to set up the socket ends the
 * process instead of returning.
 */
#include "webui/frontend/front_end.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/not_available.h"
#include "core/log/posix_io.h"

namespace {

// How long one wait for a connection lasts before the stop flag is read
// again.
constexpr int kPollMilliseconds = 1000;

// The caller passes errno by value, so the calls made while building the message cannot change it.
// _exit skips exit handlers and stdio flushing.
[[noreturn]] void startFailed(int port, const char* what, int code) {
  write_all(2, "Can't start the web front end on port " + std::to_string(port) + ": " + what +
                   ": " + system_error_text(code) + "\n");
  ::_exit(1);
}

// Without a flag the server loop has no end.
bool stopRequested(const char* stopFlag) {
  return stopFlag != nullptr && __atomic_load_n(stopFlag, __ATOMIC_ACQUIRE) != 0;
}

}  // namespace

int runWebServer(int port, const std::string& certificatePath, const char* stopFlag) {
  (void)certificatePath;
  log_not_available(1, "The web front end");
  ::signal(SIGPIPE, SIG_IGN);

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) startFailed(port, "socket", errno);
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    startFailed(port, "bind", errno);
  }
  if (::listen(listener, 16) != 0) startFailed(port, "listen", errno);

  while (!stopRequested(stopFlag)) {
    pollfd watched{listener, POLLIN, 0};
    // A time-out and an interrupted wait both lead back to the flag.
    if (::poll(&watched, 1, kPollMilliseconds) <= 0) continue;
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) ::close(connection);
  }
  ::close(listener);
  return 0;
}
