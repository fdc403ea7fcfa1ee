// status_roundtrip: sequential request-answer round trips with the remote
// status server over loopback. One server is started as the command-line
// flow starts it, the record is set to a running (not finished) stage, and
// each round trip opens a connection, sends a request, ends its side and
// reads the answer to the end.
//
// It uses the real port, lock file and segment key, so it runs only inside
// the test sandbox:
//   tests/sandbox/run-in-sandbox ./build/bench/status_roundtrip [COUNT]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/lock.h"
#include "core/progress.h"
#include "cli/status_server/server_process.h"
#include "tests/tools/status_client.h"
#include "tests/sandbox/in_sandbox.h"

namespace {

using sandbox::in_sandbox;

}  // namespace

int main(int argc, char** argv) {
  if (!in_sandbox()) {
    std::cerr << "status_roundtrip: run it inside tests/sandbox/run-in-sandbox" << std::endl;
    return 2;
  }
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  if (count <= 0) {
    std::cerr << "usage: status_roundtrip [COUNT]" << std::endl;
    return 2;
  }

  try {
    startStatusServer("");
    Progress::stage(Progress::kDownload, 10);
    Progress::step("download", "Downloading packages");
  } catch (const error& e) {
    std::cerr << e.getText();
    return 1;
  }

  const std::string request = "<status/>";
  std::string answer;
  // The first round trip also waits for the daemon to listen.
  if (!status_client::roundTrip(request, answer) || answer.find("<progress>") != 0) {
    std::cerr << "status_roundtrip: no progress answer: " << answer << std::endl;
    return 1;
  }

  using Clock = std::chrono::steady_clock;
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(count));
  const Clock::time_point begin = Clock::now();
  for (long i = 0; i < count; ++i) {
    const Clock::time_point start = Clock::now();
    if (!status_client::roundTrip(request, answer, "127.0.0.1", 10108, 0) || answer.empty()) {
      std::cerr << "status_roundtrip: round trip " << i << " failed" << std::endl;
      return 1;
    }
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();

  stopStatusServer();
  {
    Lock server_gone(1, true);  // the server holds slot 1 until it ends
  }

  std::sort(latencies.begin(), latencies.end());
  const double median = latencies[latencies.size() / 2];
  const double p95 = latencies[latencies.size() * 95 / 100];
  std::printf("round trips:        %ld\n", count);
  std::printf("total:              %.3f s\n", seconds);
  std::printf("requests/second:    %.0f\n", static_cast<double>(count) / seconds);
  std::printf("median latency:     %.1f us\n", median);
  std::printf("95th percentile:    %.1f us\n", p95);
  return 0;
}
