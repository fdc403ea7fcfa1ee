// Wall time of the installer's "--query-status" answer, the start-up path
// that control panels poll: the program is run the given number of times in
// a row (200 by default) and the mean and the 95th percentile are printed in
// milliseconds. The answer touches the real lock file and status segment,
// so the benchmark runs only inside the test sandbox:
//   tests/sandbox/run-in-sandbox ./build/bench/startup_bench ./build/zedeviduv_ozozirovi

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/sandbox/in_sandbox.h"

extern char** environ;

namespace {

using sandbox::in_sandbox;

// One run with standard output and error on /dev/null; its wall time in ms,
// or a negative value when it could not run or did not exit with 0.
double timedRun(const char* program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* const argv[] = {const_cast<char*>(program), const_cast<char*>("--query-status"), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: startup_bench INSTALLER [RUNS]\n");
    return 2;
  }
  if (!in_sandbox()) {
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
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    double ms = timedRun(argv[1]);
    if (ms < 0) {
      std::fprintf(stderr, "startup_bench: run %d of %s --query-status failed\n", i + 1, argv[1]);
      return 1;
    }
    times.push_back(ms);
  }
  double sum = 0;
  for (double ms : times) sum += ms;
  std::sort(times.begin(), times.end());
  // Nearest-rank percentile.
  std::size_t rank = (times.size() * 95 + 99) / 100;
  std::printf("--query-status: %d runs, mean %.2f ms, 95th percentile %.2f ms\n", runs,
              sum / runs, times[rank - 1]);
  return 0;
}
