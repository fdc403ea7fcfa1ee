// status_load_client: a bounded load on the remote status server, for the
// load case of driver/tests/system/load_cli.sh (run in the sandbox; it
// speaks to the server on 127.0.0.1:10108).
//
//   status_load_client SERVER_PID FAST SLOW SECONDS
//
// For SECONDS, FAST clients in parallel each send well-formed requests, one
// per connection, as fast as they are answered, while SLOW clients each
// send a well-formed request one byte a second, on a new connection each
// time the server ends the last one; the slow clients start one after the
// other, spread over two seconds. The clients come from loopback
// addresses of their own, as clients on many hosts would (the server gives
// one address only a share of its table): two fast clients to each address
// of 127.0.1.x, one slow client to each of 127.0.2.x. The server's
// resident memory is read from /proc every 50 ms. Afterwards one more
// request must be answered.
//
// It prints the figures and exits 0 when: every request of a fast client
// was answered with the progress element; every slow connection was ended
// by the server with the parse-error answer (the request was cut) after
// the connection's time limit, neither sooner nor much later, and none
// without an answer: the clients, a few hundred, cannot fill the server's
// table of thousands, so none is given up for a newcomer; the server's
// peak resident memory stayed within 2 MiB of its idle figure; and the
// last request was answered. Otherwise it says what failed and exits 1.
//
// The server's limit runs from its accept, and a connection may wait in the
// listen backlog behind the fast clients first; the client cannot see the
// accept, but the backlog is served in order: a fast request that began
// after a slow connection was made, and was answered, shows that the slow
// one had been accepted by then. "Not much later" is judged from the
// earliest such answer (from the connection itself when there is none).

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

const char kRequest[] = "<request/>";
const char kParseError[] = "<error text=\"error parse request\" />";
// Slack on the slow clients' cut: the server's poll, the client's own
// one-second steps, and the scheduling of hundreds of client threads beside
// the rest of the suite on two cores (in the plain build; multiplied by the
// build's time factor).
const long kCutSlackMs = 2500;
const long kAllowedGrowthKiB = 2048;
const milliseconds kSlowStartSpread(2000);
// In a build with AddressSanitizer (which instruments the server too) the
// resident set holds the sanitizer's shadow memory and quarantine, which
// grow with every block the server touches: the growth is shown there but
// not judged; that build's leak check covers what the server keeps.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kJudgeGrowth = false;
#else
constexpr bool kJudgeGrowth = true;
#endif

long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// A fast request: when its connection was begun and when it was answered.
struct Trip {
  Clock::time_point begun;
  Clock::time_point answered;
};

// A slow connection: made, ended, and how it ended.
struct SlowEnd {
  Clock::time_point connected;
  Clock::time_point ended;
  bool endedByServer;
  std::string answer;
};

struct Totals {
  std::atomic<long> answered{0};
  std::atomic<long> failed{0};
  std::mutex mutex;
  std::vector<Trip> trips;
  std::vector<SlowEnd> slowEnds;
  long badCuts = 0;
  std::string firstFailure;

  void fail(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    if (firstFailure.empty()) firstFailure = what;
  }
  void trip(const Trip& t) {
    std::lock_guard<std::mutex> lock(mutex);
    trips.push_back(t);
  }
  void slowEnd(SlowEnd&& e) {
    std::lock_guard<std::mutex> lock(mutex);
    slowEnds.push_back(std::move(e));
  }
};

long msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<milliseconds>(to - from).count();
}

// The source address of the client `index` of a kind: `per_address`
// clients to each address of 127.0.`network`.x, from x = 1 upwards.
std::string sourceAddress(int network, int index, int per_address) {
  return "127.0." + std::to_string(network) + "." + std::to_string(1 + index / per_address);
}

// One request on a new connection from `source` ("" for any), its answer
// read to the end; false when the connection failed or the answer did not
// come within 15 s (in the plain build).
bool roundTrip(std::string& answer, const std::string& source = "") {
  const int fd = status_client::connectFrom(source, "127.0.0.1", status_server::kPort, 5000);
  if (fd < 0) {
    answer = std::string("(no connection: ") + std::strerror(errno) + ")";
    return false;
  }
  const Clock::time_point deadline = Clock::now() + core_test::time_bound(milliseconds(15000));
  bool ok = status_client::sendAll(fd, kRequest) && ::shutdown(fd, SHUT_WR) == 0;
  while (ok) {
    const long left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    struct pollfd item = {fd, POLLIN, 0};
    if (left <= 0 || ::poll(&item, 1, static_cast<int>(left)) <= 0) {
      answer += "(no answer in time)";
      ok = false;
      break;
    }
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got == 0) break;
    if (got < 0) {
      answer += std::string("(") + std::strerror(errno) + ")";
      ok = false;
    } else {
      answer.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return ok;
}

void fastClient(Clock::time_point end, const std::string& source, Totals& totals) {
  while (Clock::now() < end) {
    std::string answer;
    const Clock::time_point begun = Clock::now();
    if (!roundTrip(answer, source) || !status_client::isProgress(answer)) {
      ++totals.failed;
      totals.fail("a fast request got '" + answer + "'");
      continue;
    }
    ++totals.answered;
    totals.trip({begun, Clock::now()});
  }
}

// One slow connection: a byte a second until the server answers and ends
// it. Returns false when the client's own time was up first.
bool slowConnection(Clock::time_point end, const std::string& source, Totals& totals) {
  const int fd = status_client::connectFrom(source, "127.0.0.1", status_server::kPort, 5000);
  if (fd < 0) {
    totals.slowEnd({Clock::now(), Clock::now(), false, "(no connection)"});
    return true;
  }
  const Clock::time_point start = Clock::now();
  const std::string request = kRequest;
  std::string answer;
  std::size_t sent = 0;
  bool ended = false;
  while (!ended) {
    if (sent < request.size()) {
      ::send(fd, request.data() + sent, 1, MSG_NOSIGNAL);
      ++sent;
    }
    // Reads what the server sends during the next second.
    const Clock::time_point next = Clock::now() + milliseconds(1000);
    for (;;) {
      const long left = std::chrono::duration_cast<milliseconds>(next - Clock::now()).count();
      if (left <= 0) break;
      struct pollfd item = {fd, POLLIN, 0};
      if (::poll(&item, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[256];
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        ended = true;
        break;
      }
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    if (!ended && sent >= request.size() && Clock::now() > end + core_test::time_bound(milliseconds(10000))) break;
  }
  ::close(fd);
  totals.slowEnd({start, Clock::now(), ended, answer});
  return Clock::now() < end;
}

void slowClient(Clock::time_point start, Clock::time_point end, const std::string& source,
                Totals& totals) {
  std::this_thread::sleep_until(start);
  while (slowConnection(end, source, totals)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: status_load_client SERVER_PID FAST SLOW SECONDS" << std::endl;
    return 2;
  }
  const pid_t server = static_cast<pid_t>(std::atol(argv[1]));
  const int fast = std::atoi(argv[2]);
  const int slow = std::atoi(argv[3]);
  const int seconds = std::atoi(argv[4]);
  if (fast < 0 || slow < 0 || fast > 2 * 254 || slow > 254) {
    std::cerr << "status_load_client: at most 508 fast and 254 slow clients" << std::endl;
    return 2;
  }

  std::string answer;
  if (!roundTrip(answer) || !status_client::isProgress(answer)) {
    std::cerr << "the server does not answer before the load: '" << answer << "'" << std::endl;
    return 1;
  }
  const long idle = residentKiB(server);

  Totals totals;
  std::atomic<bool> sampling{true};
  std::atomic<long> peak{idle};
  std::thread sampler([&] {
    while (sampling) {
      const long now = residentKiB(server);
      if (now > peak) peak = now;
      std::this_thread::sleep_for(milliseconds(50));
    }
  });

  const Clock::time_point begin = Clock::now();
  const Clock::time_point end = begin + std::chrono::seconds(seconds);
  std::vector<std::thread> clients;
  for (int i = 0; i < slow; ++i) {
    // The slow clients start one after the other over kSlowStartSpread:
    // whenever one makes a new connection after its first second, others
    // have waited a second and more for theirs, and a table with room
    // keeps them all.
    const Clock::time_point start = begin + kSlowStartSpread * i / slow;
    clients.emplace_back(slowClient, start, end, sourceAddress(2, i, 1), std::ref(totals));
  }
  for (int i = 0; i < fast; ++i) {
    clients.emplace_back(fastClient, end, sourceAddress(1, i, 2), std::ref(totals));
  }
  for (std::thread& client : clients) client.join();
  const double elapsed =
      std::chrono::duration_cast<milliseconds>(Clock::now() - begin).count() / 1000.0;
  sampling = false;
  sampler.join();

  // Every slow connection judged: cut not before the limit from its
  // connection, nor later than the slack after the limit from its accept;
  // one ended without an answer was given up, which a table with room
  // never does.
  long shortestCutMs = -1, longestCutMs = -1, longestQueueMs = 0, givenUp = 0;
  for (const SlowEnd& e : totals.slowEnds) {
    if (e.endedByServer && e.answer.empty()) {
      ++givenUp;
      totals.fail("a slow connection was ended without an answer after " +
                  std::to_string(msBetween(e.connected, e.ended)) + " ms");
      continue;
    }
    Clock::time_point accepted = e.connected;
    bool later = false;
    for (const Trip& t : totals.trips) {
      if (t.begun <= e.connected) continue;
      if (!later || t.answered < accepted) accepted = t.answered;
      later = true;
    }
    if (accepted < e.connected) accepted = e.connected;
    const long ms = msBetween(e.connected, e.ended);
    const long sinceAccept = msBetween(accepted, e.ended);
    if (shortestCutMs < 0 || ms < shortestCutMs) shortestCutMs = ms;
    longestCutMs = std::max(longestCutMs, ms);
    longestQueueMs = std::max(longestQueueMs, msBetween(e.connected, accepted));
    if (!e.endedByServer || e.answer != kParseError ||
        ms < status_server::kConnectionTimeoutMs - 100 ||
        sinceAccept > status_server::kConnectionTimeoutMs + core_test::time_bound(kCutSlackMs)) {
      ++totals.badCuts;
      totals.fail("a slow connection ended after " + std::to_string(ms) + " ms (" +
                  std::to_string(sinceAccept) + " ms after it was served at the latest) with '" +
                  e.answer + "'");
    }
  }
  const long cuts = static_cast<long>(totals.slowEnds.size()) - givenUp;

  answer.clear();
  const bool after = roundTrip(answer) && status_client::isProgress(answer);

  std::printf("requests answered: %ld in %.1f s (%.0f per second), unanswered: %ld\n",
              totals.answered.load(), elapsed, totals.answered.load() / elapsed,
              totals.failed.load());
  std::printf("slow connections cut: %ld, after %ld to %ld ms (at most %ld ms of it in the backlog), "
              "wrong: %ld; given up without an answer: %ld\n",
              cuts, shortestCutMs, longestCutMs, longestQueueMs, totals.badCuts, givenUp);
  std::printf("server RSS: idle %ld KiB, peak %ld KiB, growth %ld KiB\n", idle, peak.load(),
              peak.load() - idle);
  std::printf("answered afterwards: %s\n", after ? "yes" : "no");

  bool ok = true;
  if (totals.failed != 0 || totals.answered == 0) ok = false;
  if (totals.badCuts != 0 || givenUp != 0 || (slow > 0 && cuts == 0)) ok = false;
  if (idle <= 0 || (kJudgeGrowth && peak - idle > kAllowedGrowthKiB)) ok = false;
  if (!after) ok = false;
  if (!totals.firstFailure.empty()) std::printf("first failure: %s\n", totals.firstFailure.c_str());
  return ok ? 0 : 1;
}
