// status_flood_client: floods the remote status server while a monitor
// asks it for the status, for the flood cases of
// driver/tests/system/load_cli.sh (run in the sandbox; it speaks to the
// server on 127.0.0.1:10108 from loopback addresses of its own).
//
//   status_flood_client SERVER_PID KIND ADDRESSES PER_ADDRESS SECONDS FLOOR
//                       [--within MS] [--median MS] [--every MS] [--late MS]
//                       [--once] [--after-only] [--full-speed]
//
// The flood: from each of ADDRESSES source addresses (127.1.0.1 upwards)
// PER_ADDRESS connections, each made again at once whenever the server
// closes it, of the KIND:
//   idle        they send nothing;
//   bytes       they send a request that never ends, one byte every 100 ms;
//   fill        every other one sends 64 KiB of a request that never ends
//               and then neither sends nor reads; the rest are idle;
//   tags        they send one '<' more than a request may hold, without
//               ending it, and never read: the server answers each at once
//               and keeps it while it drains, so every connection of the
//               table is answering; 16,000 new connections a second of
//               the whole flood at most (with --full-speed each is made
//               again as soon as the server closes it, at no bounded rate);
//   attributes  they send a 64 KiB request that would cost TinyXML the
//               square of its size (one start tag of thousands of short
//               attributes), end it and read the answer, again and again,
//               2,000 requests a second of the whole flood at most (a
//               hundred times what a server that parsed them could take);
//   elements    the same with 64 KiB of empty elements, thousands of nodes;
//   deep        the same with the 64 KiB request that would cost a parse
//               the most: 255 nested elements around 15,937 empty ones;
//   whole       they send a monitor's request ("<status/>"), end it and
//               read the answer, each again as soon as it is over, at no
//               bounded rate: the server parses every one that it answers.
// With --once each connection is made once: it sends its request whole,
// ends it and is closed at once, unread (a burst fired and dropped).
//
// Once the flood has stood for a second (with --once: once every request
// of the burst has been sent; with --full-speed: once the server also holds
// FLOOR connections, or after 20 s), the monitor (from 127.0.0.250) sends
// "<status/>" on a new connection every 0.5 s (--every MS: every MS) for
// SECONDS (--late MS: MS after its connection is made), ends its side and reads the answer; its
// time runs from the start of the connection to the end of the answer.
// With --after-only it sends none of them (the server's connections are
// still counted on its beat) and asks only after the flood.
//
// It prints the figures and exits 0 when at least 95 % of the monitor's
// requests got the progress element within MS (1000 unless given), with
// --median when the median of their times is at most its MS (both in the
// plain build, multiplied by the build's time factor), when the flood stood
// while the monitor asked, and when a request after the flood is
// answered. The flood stood when FLOOR is met: the
// server held at least FLOOR connections besides its listener at the
// median request (counted in /proc/SERVER_PID/fd; with --full-speed at the
// request that found the most) for the kinds that hold connections (idle,
// bytes, fill, tags); at least FLOOR of the flood's requests
// were answered for the kinds that send them whole; with --once, at least
// FLOOR of them were sent whole. Otherwise it says what failed and exits
// 1. How many of the flood's connections were made at the requests is
// shown, not judged: while the server closes them as fast as they come,
// many are being made again at any moment.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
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
#include "cli/status_server/limits.h"
#include "tests/tools/status_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char kMonitorAddress[] = "127.0.0.250";
const milliseconds kMonitorInterval(500);

const milliseconds kDefaultWithin(1000);
// How long one monitor request is waited for at most: longer than a
// connection's whole life in the server, so that a late answer is still
// measured.
const milliseconds kMonitorGiveUp(3 * status_server::kConnectionTimeoutMs);
const milliseconds kWarmUp(1000);
// The requests a second of the floods that send whole requests, at most:
// their cost to the server is bounded, and a faster flood would only cost
// the processors that the suite's other cases share.
constexpr int kWholeRequestsPerSecond = 2000;
// The new connections a second of a tags flood, at most, spread over its
// connections: several times what a server takes that looks through its
// table for every newcomer, which then keeps its listen backlog full (a
// monitor waits there for most of a second), and well within what one
// takes whose cost does not grow with the table, which keeps the backlog
// short. A faster flood would overflow the backlog whatever the server
// does: a SYN dropped there comes again only a second later.
constexpr int kTagsConnectionsPerSecond = 16000;
// How long a burst may take to be sent, at most.
const milliseconds kBurstGiveUp(20000);
// How long a full-speed flood may take to stand, at most: on two cores
// that the suite's other cases share, its twelve thousand connections take
// seconds to be made, and a monitor that started meanwhile would count the
// flood's making, not the flood.
const milliseconds kFullSpeedGiveUp(20000);
// The size of the flood's costly requests: eight times what the server
// reads of a request.
constexpr std::size_t kCostlyBytes = 65536;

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

enum class Kind { kIdle, kBytes, kFill, kTags, kAttributes, kElements, kDeep, kWhole };

// Whether the connections of a kind send their request whole and read the
// answer.
bool sends_whole(Kind kind) {
  return kind == Kind::kAttributes || kind == Kind::kElements || kind == Kind::kDeep ||
         kind == Kind::kWhole;
}

// The flood's request: for kTags one '<' more than a request may hold, for
// kWhole a monitor's; else a costly one of kCostlyBytes at most: one start
// tag of short attributes, for kElements a root of empty elements, for
// kDeep 255 nested elements around empty ones.
std::string costly_request(Kind kind) {
  if (kind == Kind::kTags) return std::string(status_server::kMaxRequestTags + 1, '<');
  if (kind == Kind::kWhole) return "<status/>";
  if (kind == Kind::kDeep) {
    std::string text;
    for (int i = 0; i < 255; ++i) text += "<a>";
    for (int i = 0; i < 15937; ++i) text += "<a/>";
    for (int i = 0; i < 255; ++i) text += "</a>";
    return text;
  }
  const bool elements = kind == Kind::kElements;
  std::string text = elements ? "<s>" : "<s";
  const std::string end = elements ? "</s>" : "/>";
  for (int i = 0;; ++i) {
    const std::string piece = elements ? "<a/>" : " a" + std::to_string(i) + "=''";
    if (text.size() + piece.size() + end.size() > kCostlyBytes) break;
    text += piece;
  }
  return text + end;
}

// The i-th flood address: 127.1.0.1 upwards, 250 to a block.
std::string flood_address(int i) {
  return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

// The flood's connections, kept standing by one thread.
class Flood {
 public:
  Flood(Kind kind, int addresses, int per_address, bool once, bool full_speed)
      : kind_(kind), once_(once), fullSpeed_(full_speed), costly_(costly_request(kind)) {
    for (int a = 0; a < addresses; ++a) {
      const sockaddr_in source = address_of(flood_address(a), 0);
      for (int i = 0; i < per_address; ++i) {
        Slot slot{};
        slot.source = source;
        slot.fd = -1;
        // In a fill flood every other connection fills; the rest are idle.
        // A tags flood's connections all fill, with a request just past
        // the bounds.
        slot.fills = kind == Kind::kTags || (kind == Kind::kFill && slots_.size() % 2 == 0);
        slots_.push_back(slot);
      }
    }
  }

  void run(const std::atomic<bool>& stop) {
    // A paced flood's first connections come at its rate too, one after
    // the other.
    if (paced()) {
      const Clock::time_point start = Clock::now();
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].nextStart = start + pace() * i / slots_.size();
      }
    }
    std::vector<pollfd> items;
    while (!stop) {
      const Clock::time_point now = Clock::now();
      for (Slot& s : slots_) {
        if (s.fd < 0 && !s.fired && now >= s.nextStart) {
          if (paced()) s.nextStart = now + pace();
          s.fd = open_from(s.source, s.made);
          s.sent = 0;
          s.answered = 0;
          s.nextByte = now;
          s.ended = false;
          s.peerEnded = false;
          if (s.fd < 0) ++failures_;
        }
      }
      items.clear();
      int made = 0;
      for (Slot& s : slots_) {
        items.push_back({s.fd, events(s, now), 0});
        made += s.made ? 1 : 0;
      }
      made_ = made;
      if (::poll(items.data(), items.size(), paced() ? 1 : 10) < 0 && errno != EINTR) break;
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.fd < 0) continue;
        if (!s.made) {
          if (items[i].revents == 0) continue;
          int code = 0;
          socklen_t size = sizeof code;
          ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &code, &size);
          if (code == 0) {
            s.made = true;
            continue;
          }
          ++failures_;
        } else {
          const bool kept = keep(s, items[i].revents);
          if (once_ && (s.ended || !kept)) {
            // A burst's connection is dropped once its request is sent (or
            // the server has answered it, or closed it, before).
            s.fired = true;
            ++fired_;
          } else if (kept) {
            continue;
          } else {
            ++closed_;
          }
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
  // With --once: the connections that have sent their request whole.
  int fired() const { return fired_; }
  int made() const { return made_; }
  long closed() const { return closed_; }
  long failures() const { return failures_; }
  long answered() const { return answered_; }

 private:
  struct Slot {
    sockaddr_in source;
    int fd;
    bool made;
    bool fills;
    std::size_t sent;  // bytes of its request sent
    bool ended;        // its request is sent whole and ended
    bool peerEnded;    // a filling one: the server has ended its side
    bool fired;        // with --once: its request is sent, and it is closed
    std::size_t answered;  // bytes of the answer read
    Clock::time_point nextByte;
    Clock::time_point nextStart;  // paced: its next connection, not before
  };

  // What a made connection waits for: its peer's close, and the room to
  // send what it sends next.
  short events(const Slot& s, Clock::time_point now) const {
    if (!s.made) return POLLOUT;
    short wanted = POLLRDHUP;
    // A filling connection reads nothing. Once the server has ended its
    // side (its answer to the cut request), the connection stays, as long
    // as the server keeps it: a byte every interval finds out when it is
    // gone.
    if (s.fills && s.peerEnded) return now >= s.nextByte ? POLLOUT : 0;
    if (s.fills) return static_cast<short>(wanted | (s.sent < costly_.size() ? POLLOUT : 0));
    if (kind_ == Kind::kBytes && now >= s.nextByte) wanted |= POLLOUT;
    if (sendsWhole()) wanted |= s.ended ? POLLIN : POLLOUT;
    if (kind_ == Kind::kIdle || kind_ == Kind::kFill || kind_ == Kind::kBytes) wanted |= POLLIN;
    return wanted;
  }

  // Moves a made connection on; false when it is over (the server closed
  // it, or it failed).
  bool keep(Slot& s, short revents) {
    if (revents == 0) return true;
    if (s.fills) {
      if ((revents & (POLLHUP | POLLERR)) != 0) return false;
      if (s.peerEnded) {
        s.nextByte = Clock::now() + probeInterval();
        // One byte past the request: refused once the server has closed.
        const ssize_t n = ::send(s.fd, "x", 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        return n == 1 || (n < 0 && (errno == EAGAIN || errno == EINTR));
      }
      if ((revents & POLLRDHUP) != 0) {
        s.peerEnded = true;
        s.nextByte = Clock::now() + probeInterval();
        return true;
      }
      return send_some(s, costly_.size() - s.sent);
    }
    if ((revents & POLLOUT) != 0) {
      if (kind_ == Kind::kBytes) {
        // A request that never ends: one byte of the costly one at a time,
        // from its start again when it is sent whole.
        if (s.sent >= costly_.size()) s.sent = 0;
        if (!send_some(s, 1)) return false;
        s.nextByte = Clock::now() + kByteInterval;
      } else if (sendsWhole()) {
        if (!send_some(s, costly_.size() - s.sent)) return false;
        if (s.sent == costly_.size() && !s.ended) {
          if (::shutdown(s.fd, SHUT_WR) != 0) return false;
          s.ended = true;
        }
      }
    }
    if ((revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      // Whatever the server sends before it closes (the answer) is dropped;
      // its close ends the connection, which is then made again.
      char buffer[4096];
      for (;;) {
        const ssize_t got = ::recv(s.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
          s.answered += static_cast<std::size_t>(got);
          continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        // Answered, whether or not the request had been sent whole (the
        // server may answer one beyond its bounds at once).
        if (got == 0 && s.answered > 0) ++answered_;
        return false;
      }
    }
    return true;
  }

  // Whether the connections start their requests at a bounded rate, and
  // the time between two starts of one connection.
  bool paced() const {
    return ((sendsWhole() && kind_ != Kind::kWhole) || kind_ == Kind::kTags) && !once_ &&
           !fullSpeed_;
  }
  Clock::duration pace() const {
    const int rate = kind_ == Kind::kTags ? kTagsConnectionsPerSecond : kWholeRequestsPerSecond;
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(slots_.size()) / rate));
  }

  bool sendsWhole() const { return sends_whole(kind_); }

  // Sends up to `count` more bytes of the costly request; false when the
  // connection failed.
  bool send_some(Slot& s, std::size_t count) {
    if (count == 0) return true;
    const ssize_t n = ::send(s.fd, costly_.data() + s.sent, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      s.sent += static_cast<std::size_t>(n);
      return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }

  // How often a filling connection that the server has answered finds out
  // whether the server still keeps it: a tags flood holds thousands.
  Clock::duration probeInterval() const {
    return kind_ == Kind::kTags ? milliseconds(1000) : kByteInterval;
  }

  static constexpr milliseconds kByteInterval{100};
  const Kind kind_;
  const bool once_;
  const bool fullSpeed_;
  const std::string costly_;
  std::vector<Slot> slots_;
  std::atomic<int> made_{0};
  std::atomic<long> closed_{0};
  std::atomic<long> failures_{0};
  std::atomic<long> answered_{0};
  std::atomic<int> fired_{0};
};

struct Request {
  double seconds = -1;  // until the whole answer came; -1 when none came
  std::string answer;
  int floodMade = 0;
  int serverHeld = 0;
};

// How long the monitor waits between its connection and its request.
milliseconds g_late(0);

// One monitor request, from the monitor's address: connect, (wait g_late,)
// send, end the writing side, read to the end (for kMonitorGiveUp at most).
void ask(Request& request) {
  const Clock::time_point begun = Clock::now();
  const Clock::time_point give_up = begun + core_test::time_bound(kMonitorGiveUp);
  const int fd = status_client::connectFrom(kMonitorAddress, "127.0.0.1", status_server::kPort, 0);
  if (fd < 0) {
    request.answer = std::string("(no connection: ") + std::strerror(errno) + ")";
    return;
  }
  if (g_late.count() > 0) std::this_thread::sleep_for(g_late);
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

// Raises the limit of open descriptors to its hard limit: the flood holds
// thousands of sockets.
void raise_descriptor_limit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

bool kind_named(const std::string& name, Kind& kind) {
  const std::pair<const char*, Kind> kinds[] = {{"idle", Kind::kIdle},
                                                {"bytes", Kind::kBytes},
                                                {"fill", Kind::kFill},
                                                {"tags", Kind::kTags},
                                                {"attributes", Kind::kAttributes},
                                                {"elements", Kind::kElements},
                                                {"deep", Kind::kDeep},
                                                {"whole", Kind::kWhole}};
  for (const auto& [known, k] : kinds) {
    if (name == known) {
      kind = k;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char usage[] =
      "usage: status_flood_client SERVER_PID KIND ADDRESSES PER_ADDRESS SECONDS FLOOR "
      "[--within MS] [--median MS] [--every MS] [--late MS] [--once] [--after-only] "
      "[--full-speed]";
  if (argc < 7) {
    std::cerr << usage << std::endl;
    return 2;
  }
  const pid_t server = static_cast<pid_t>(std::atol(argv[1]));
  Kind kind;
  const int addresses = std::atoi(argv[3]);
  const int per_address = std::atoi(argv[4]);
  const int seconds = std::atoi(argv[5]);
  const long floor = std::atol(argv[6]);
  milliseconds within = kDefaultWithin;
  // The median's bound; none unless given.
  milliseconds median_within(0);
  milliseconds every = kMonitorInterval;
  bool once = false, after_only = false, full_speed = false;
  for (int i = 7; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--once") {
      once = true;
    } else if (option == "--after-only") {
      after_only = true;
    } else if (option == "--full-speed") {
      full_speed = true;
    } else if (i + 1 < argc && option == "--within") {
      within = milliseconds(std::atol(argv[++i]));
    } else if (i + 1 < argc && option == "--median") {
      median_within = milliseconds(std::atol(argv[++i]));
    } else if (i + 1 < argc && option == "--every") {
      every = milliseconds(std::atol(argv[++i]));
    } else if (i + 1 < argc && option == "--late") {
      g_late = milliseconds(std::atol(argv[++i]));
    } else {
      std::cerr << usage << std::endl;
      return 2;
    }
  }
  if (!kind_named(argv[2], kind) || addresses < 1 || addresses > 10000 || per_address < 1 ||
      seconds < 1 || within.count() < 1 || median_within.count() < 0 || every.count() < 1 ||
      g_late.count() < 0) {
    std::cerr << "status_flood_client: bad arguments" << std::endl;
    return 2;
  }
  raise_descriptor_limit();
  Flood flood(kind, addresses, per_address, once, full_speed);
  std::atomic<bool> stop{false};
  std::thread flooding([&] { flood.run(stop); });
  if (once) {
    // The monitor asks once the burst is sent.
    const Clock::time_point give_up = Clock::now() + core_test::time_bound(kBurstGiveUp);
    while (flood.fired() < flood.size() && Clock::now() < give_up) {
      std::this_thread::sleep_for(milliseconds(5));
    }
  } else {
    std::this_thread::sleep_for(kWarmUp);
  }
  if (full_speed) {
    // The monitor asks once the server holds the flood's floor; a server
    // that never does (a table smaller than the flood) is measured after
    // the bound, and the floor then fails the case.
    const Clock::time_point give_up = Clock::now() + core_test::time_bound(kFullSpeedGiveUp);
    while (status_client::serverConnections(server) < floor && Clock::now() < give_up) {
      std::this_thread::sleep_for(milliseconds(20));
    }
  }

  // One thread per request, started on the monitor's beat whatever the
  // earlier ones are waiting for.
  const int count = seconds * 1000 / static_cast<int>(every.count());
  std::vector<Request> requests(static_cast<std::size_t>(count));
  std::vector<std::thread> asking;
  const long answered_before = flood.answered();
  const Clock::time_point begin = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(begin + i * every);
    Request& request = requests[static_cast<std::size_t>(i)];
    request.floodMade = flood.made();
    request.serverHeld = status_client::serverConnections(server);
    if (!after_only) asking.emplace_back(ask, std::ref(request));
  }
  std::this_thread::sleep_until(begin + count * every);
  for (std::thread& t : asking) t.join();
  const long answered_meanwhile = flood.answered() - answered_before;
  stop = true;
  flooding.join();

  Request after;
  ask(after);

  std::vector<double> times;
  int in_time = 0, unanswered = 0, fewest_made = flood.size();
  std::vector<int> held_at;
  std::string first_failure;
  const double bound = std::chrono::duration<double>(core_test::time_bound(within)).count();
  const double median_bound =
      std::chrono::duration<double>(core_test::time_bound(median_within)).count();
  for (const Request& r : requests) {
    fewest_made = std::min(fewest_made, r.floodMade);
    held_at.push_back(r.serverHeld);
    if (after_only) continue;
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
  const double in_time_share = 100.0 * in_time / count;

  // What shows that the flood stood, by its kind.
  long stood = median_held;
  const char* stood_as = "server connections at the median request";
  if (once) {
    stood = flood.fired();
    stood_as = "requests of the burst sent";
  } else if (sends_whole(kind)) {
    stood = answered_meanwhile;
    stood_as = "flood requests answered while the monitor asked";
  } else if (full_speed) {
    // Made together, its connections reach their time limit together and
    // are made again together: on two shared cores the flood is whole
    // between such waves, not at every request.
    stood = held_at.back();
    stood_as = "server connections at the request that found the most";
  }

  std::printf("flood (%s%s): %d connections from %d addresses, at the requests %d to %d made, "
              "closed by the server %ld times (%ld after an answer), failed connections %ld\n",
              argv[2], once ? ", once" : full_speed ? ", full speed" : "", flood.size(), addresses,
              fewest_made, flood.size(), flood.closed(), flood.answered(), flood.failures());
  std::printf("server connections at the requests: %d to %d, median %d\n", held_at.front(),
              held_at.back(), median_held);
  std::printf("the flood stood: %s %ld (at least %ld asked)\n", stood_as, stood, floor);
  if (after_only) {
    std::printf("monitor: no request beside the flood\n");
  } else {
    std::printf("monitor%s: %d requests, %d answered within %.1f s (%.0f %%), unanswered %d, "
                "median %.3f s, slowest %.3f s\n",
                g_late.count() > 0 ? (" sending " + std::to_string(g_late.count()) + " ms late").c_str()
                                   : "",
                count, in_time, bound, in_time_share, unanswered, median, slowest);
    if (median_within.count() > 0) std::printf("monitor's median: at most %.3f s asked\n", median_bound);
  }
  std::printf("answered after the flood: %s\n", status_client::isProgress(after.answer) ? "yes" : "no");
  if (!first_failure.empty()) std::printf("first failure: %s\n", first_failure.c_str());

  bool ok = true;
  if (!after_only && in_time * 100 < 95 * count) ok = false;
  if (!after_only && median_within.count() > 0 && (median < 0 || median > median_bound)) ok = false;
  if (stood < floor) ok = false;
  if (!status_client::isProgress(after.answer)) ok = false;
  return ok ? 0 : 1;
}
