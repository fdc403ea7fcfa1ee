// status_flood_client: idle connections flood the remote status server
// while a monitor asks it for the status, for the flood cases of
// driver/tests/system/load_cli.sh (run in the sandbox; it speaks to the
// server on 127.0.0.1:10108 from loopback addresses of its own).
//
//   status_flood_client SERVER_PID ADDRESSES PER_ADDRESS SECONDS HELD
//
// The flood: from each of ADDRESSES source addresses (127.0.0.2 upwards)
// PER_ADDRESS connections that send nothing, each made again at once
// whenever the server closes it. Once the flood has stood for a second, the
// monitor (from 127.0.0.250) sends "<status/>" on a new connection every
// 0.5 s for SECONDS, ends its side at once and reads the answer; its time
// runs from the start of the connection to the end of the answer.
//
// It prints the figures and exits 0 when at least 95 % of the monitor's
// requests got the progress element within 1 s (in the plain build;
// multiplied by the build's time factor), when the flood stood while the
// monitor asked (at the median request the server held at least HELD
// connections besides its listener, counted in /proc/SERVER_PID/fd), and
// when a request after the flood is answered. Otherwise it says what failed
// and exits 1. How many of the flood's connections were made at the
// requests is shown, not judged: while the server closes them as fast as
// they come, many are being made again at any moment.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/time_factor.h"
#include "cli/status_server.h"
#include "tests/tools/status_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char kMonitorAddress[] = "127.0.0.250";
const milliseconds kMonitorInterval(500);
const milliseconds kAnsweredWithin(1000);
// How long one monitor request is waited for at most: longer than a
// connection's whole life in the server, so that a late answer is still
// measured.
const milliseconds kMonitorGiveUp(3 * status_server::kConnectionTimeoutMs);
const milliseconds kWarmUp(1000);

sockaddr_in address_of(const std::string& text, int port) {
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1) {
    std::cerr << "not an address: " << text << std::endl;
    std::exit(2);
  }
  return address;
}

const sockaddr_in kServer = address_of("127.0.0.1", status_server::kPort);

// A non-blocking socket of `source` (any port) that starts its connection
// to the server; `made` says whether it is made already. -1 when it failed.
int open_from(const sockaddr_in& source, bool& made) {
  made = false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // The port is chosen at the connect, for the four-tuple: a flood on one
  // address makes far more connections than it has ports.
  int on = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
    ::close(fd);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&kServer), sizeof kServer) == 0) {
    made = true;
    return fd;
  }
  if (errno == EINPROGRESS) return fd;
  ::close(fd);
  return -1;
}

// The server's connections: its socket descriptors but the listener.
int server_connections(pid_t server) {
  const std::string dir_name = "/proc/" + std::to_string(server) + "/fd";
  DIR* dir = ::opendir(dir_name.c_str());
  if (dir == nullptr) return -1;
  int sockets = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char target[64];
    const std::string link = dir_name + "/" + entry->d_name;
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 7 && std::strncmp(target, "socket:", 7) == 0) ++sockets;
  }
  ::closedir(dir);
  return sockets - 1;
}

// The flood's connections, kept standing by one thread.
class Flood {
 public:
  Flood(int addresses, int per_address) {
    for (int a = 0; a < addresses; ++a) {
      const sockaddr_in source = address_of("127.0.0." + std::to_string(2 + a), 0);
      for (int i = 0; i < per_address; ++i) slots_.push_back({source, -1, false});
    }
  }

  void run(const std::atomic<bool>& stop) {
    std::vector<pollfd> items;
    while (!stop) {
      for (Slot& s : slots_) {
        if (s.fd < 0) s.fd = open_from(s.source, s.made);
        if (s.fd < 0) ++failures_;
      }
      items.clear();
      int made = 0;
      for (const Slot& s : slots_) {
        items.push_back({s.fd, static_cast<short>(s.made ? POLLIN : POLLOUT), 0});
        made += s.made ? 1 : 0;
      }
      made_ = made;
      if (::poll(items.data(), items.size(), 10) < 0 && errno != EINTR) break;
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.fd < 0 || items[i].revents == 0) continue;
        if (!s.made) {
          int code = 0;
          socklen_t size = sizeof code;
          ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &code, &size);
          if (code == 0) {
            s.made = true;
            continue;
          }
          ++failures_;
        } else {
          // Whatever the server sends before it closes (the answer to a
          // cut request) is dropped.
          char buffer[512];
          const ssize_t got = ::recv(s.fd, buffer, sizeof buffer, MSG_DONTWAIT);
          if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR))) continue;
          ++closed_;
        }
        ::close(s.fd);
        s.fd = -1;
        s.made = false;
      }
    }
    for (Slot& s : slots_) {
      if (s.fd >= 0) ::close(s.fd);
    }
  }

  int size() const { return static_cast<int>(slots_.size()); }
  int made() const { return made_; }
  long closed() const { return closed_; }
  long failures() const { return failures_; }

 private:
  struct Slot {
    sockaddr_in source;
    int fd;
    bool made;
  };
  std::vector<Slot> slots_;
  std::atomic<int> made_{0};
  std::atomic<long> closed_{0};
  std::atomic<long> failures_{0};
};

struct Request {
  double seconds = -1;  // until the whole answer came; -1 when none came
  std::string answer;
  int floodMade = 0;
  int serverHeld = 0;
};

// One monitor request, from the monitor's address: connect, send, end the
// writing side, read to the end (for kMonitorGiveUp at most).
void ask(Request& request) {
  const Clock::time_point begun = Clock::now();
  const Clock::time_point give_up = begun + core_test::time_bound(kMonitorGiveUp);
  const int fd = status_client::connectFrom(kMonitorAddress, "127.0.0.1", status_server::kPort, 0);
  if (fd < 0) {
    request.answer = std::string("(no connection: ") + std::strerror(errno) + ")";
    return;
  }
  if (!status_client::sendAll(fd, "<status/>") || ::shutdown(fd, SHUT_WR) != 0) {
    request.answer = "(the request was not sent)";
    ::close(fd);
    return;
  }
  for (;;) {
    const long left = std::chrono::duration_cast<milliseconds>(give_up - Clock::now()).count();
    pollfd item = {fd, POLLIN, 0};
    if (left <= 0 || ::poll(&item, 1, static_cast<int>(left)) == 0) {
      request.answer += "(no answer in time)";
      break;
    }
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      request.answer += std::string("(") + std::strerror(errno) + ")";
      break;
    }
    if (got == 0) {
      request.seconds = std::chrono::duration<double>(Clock::now() - begun).count();
      break;
    }
    request.answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: status_flood_client SERVER_PID ADDRESSES PER_ADDRESS SECONDS HELD" << std::endl;
    return 2;
  }
  const pid_t server = static_cast<pid_t>(std::atol(argv[1]));
  const int addresses = std::atoi(argv[2]);
  const int per_address = std::atoi(argv[3]);
  const int seconds = std::atoi(argv[4]);
  const int held = std::atoi(argv[5]);
  if (addresses < 1 || addresses > 240 || per_address < 1 || seconds < 1) {
    std::cerr << "status_flood_client: bad arguments" << std::endl;
    return 2;
  }
  Flood flood(addresses, per_address);
  std::atomic<bool> stop{false};
  std::thread flooding([&] { flood.run(stop); });
  std::this_thread::sleep_for(kWarmUp);

  // One thread per request, started on the monitor's beat whatever the
  // earlier ones are waiting for.
  const int count = seconds * 1000 / static_cast<int>(kMonitorInterval.count());
  std::vector<Request> requests(static_cast<std::size_t>(count));
  std::vector<std::thread> asking;
  const Clock::time_point begin = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(begin + i * kMonitorInterval);
    Request& request = requests[static_cast<std::size_t>(i)];
    request.floodMade = flood.made();
    request.serverHeld = server_connections(server);
    asking.emplace_back(ask, std::ref(request));
  }
  std::this_thread::sleep_until(begin + count * kMonitorInterval);
  for (std::thread& t : asking) t.join();
  stop = true;
  flooding.join();

  Request after;
  ask(after);

  std::vector<double> times;
  int in_time = 0, unanswered = 0, fewest_made = flood.size();
  std::vector<int> held_at;
  std::string first_failure;
  const double bound = std::chrono::duration<double>(core_test::time_bound(kAnsweredWithin)).count();
  for (const Request& r : requests) {
    fewest_made = std::min(fewest_made, r.floodMade);
    held_at.push_back(r.serverHeld);
    if (r.seconds < 0 || !status_client::isProgress(r.answer)) {
      ++unanswered;
      if (first_failure.empty()) first_failure = "a request got '" + r.answer + "'";
      continue;
    }
    times.push_back(r.seconds);
    if (r.seconds <= bound) ++in_time;
  }
  std::sort(times.begin(), times.end());
  std::sort(held_at.begin(), held_at.end());
  const double median = times.empty() ? -1 : times[times.size() / 2];
  const double slowest = times.empty() ? -1 : times.back();
  const int median_held = held_at[held_at.size() / 2];
  const double share = 100.0 * in_time / count;

  std::printf("flood: %d connections from %d addresses, at the requests %d to %d made, "
              "closed by the server %ld times, failed connections %ld\n",
              flood.size(), addresses, fewest_made, flood.size(), flood.closed(), flood.failures());
  std::printf("server connections at the requests: %d to %d, median %d (at least %d asked)\n",
              held_at.front(), held_at.back(), median_held, held);
  std::printf("monitor: %d requests, %d answered within %.1f s (%.0f %%), unanswered %d, "
              "median %.3f s, slowest %.3f s\n",
              count, in_time, bound, share, unanswered, median, slowest);
  std::printf("answered after the flood: %s\n", status_client::isProgress(after.answer) ? "yes" : "no");
  if (!first_failure.empty()) std::printf("first failure: %s\n", first_failure.c_str());

  bool ok = true;
  if (in_time * 100 < 95 * count) ok = false;
  if (median_held < held) ok = false;
  if (!status_client::isProgress(after.answer)) ok = false;
  return ok ? 0 : 1;
}
