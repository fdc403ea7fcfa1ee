// Wall time of the installer's "--query-status" answer, the start-up path
// that control panels poll: the program is run the given number of times in
// a row (200 by default) and the mean and the 95th percentile are printed in
// milliseconds. The answer touches the real lock file and status segment,
// so the benchmark runs only inside the test sandbox:
//   tests/sandbox/run-in-sandbox ./build/bench/startup_bench ./build/zedeviduv_ozozirovi

#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "tests/sandbox/in_sandbox.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: startup_bench INSTALLER [RUNS]\n");
    return 2;
  }
  if (!sandbox::in_sandbox()) {
    std::fprintf(stderr,
                 "startup_bench uses the real lock file and segment key; run it inside "
                 "tests/sandbox/run-in-sandbox\n");
    return 2;
  }
  const int runs = argc == 3 ? std::atoi(argv[2]) : 200;
  if (runs <= 0) {
    std::fprintf(stderr, "startup_bench: RUNS must be a positive number\n");
    return 2;
  }
  bench_support::RunTimes times;
  if (!bench_support::timeRuns(argv[1], {"--query-status"}, runs, times)) return 1;
  std::printf("--query-status: %d runs, mean %.2f ms, 95th percentile %.2f ms\n", runs,
              times.mean, times.p95);
  return 0;
}
