// Small helpers the timed benchmark programs share: their working directory,
// the memory figures of /proc/self/status, a run of the program itself in a
// fresh process (so that each measurement has a peak of its own), and timed
// runs of another program.
#ifndef ZIRADIZI_BENCH_BENCH_SUPPORT_H
#define ZIRADIZI_BENCH_BENCH_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench_support {

// The directory a program writes its files to: `keep` when given (created if
// missing, and left behind), else a fresh "<program>.XXXXXX" below $TMPDIR
// or /tmp. Empty after printing the reason when it cannot be made.
inline std::string workDirectory(const std::string& keep, const char* program) {
  if (!keep.empty()) {
    if (::mkdir(keep.c_str(), 0700) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "%s: mkdir %s: %s\n", program, keep.c_str(), std::strerror(errno));
      return std::string();
    }
    return keep;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + program + ".XXXXXX";
  if (::mkdtemp(&pattern[0]) == nullptr) {
    std::fprintf(stderr, "%s: mkdtemp: %s\n", program, std::strerror(errno));
    return std::string();
  }
  return pattern;
}

// A value of /proc/self/status in MiB ("VmHWM", "VmRSS"); 0 when unknown.
inline double statusMib(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kib = 0;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      kib = std::strtol(line + length + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return static_cast<double>(kib) / 1024.0;
}

// Runs this program in a new process with `arguments`; its exit status
// (128 + the signal for a killed one, 127 when it could not be started).
inline int runSelf(const std::vector<std::string>& arguments) {
  std::vector<std::string> copies(arguments);
  std::string self = "/proc/self/exe";
  std::vector<char*> argv{&self[0]};
  for (std::string& argument : copies) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One run of `program` with `arguments`, standard output and error on
// /dev/null; its wall time in ms, or a negative value when it could not run
// or did not exit with 0.
inline double timedRun(const std::string& program, const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copies(arguments);
  std::string name(program);
  std::vector<char*> argv{&name[0]};
  for (std::string& argument : copies) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// The mean and the 95th percentile (nearest rank) of timed runs.
struct RunTimes {
  double mean = 0;
  double p95 = 0;
};

// `runs` timed runs in a row; false (after saying which run failed) when
// one failed.
inline bool timeRuns(const std::string& program, const std::vector<std::string>& arguments,
                     int runs, RunTimes& result) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const double ms = timedRun(program, arguments);
    if (ms < 0) {
      std::fprintf(stderr, "run %d of %s failed\n", i + 1, program.c_str());
      return false;
    }
    times.push_back(ms);
  }
  double sum = 0;
  for (double ms : times) sum += ms;
  std::sort(times.begin(), times.end());
  result.mean = sum / runs;
  result.p95 = times[(times.size() * 95 + 99) / 100 - 1];
  return true;
}

}  // namespace bench_support

#endif
