// Small helpers the timed benchmark programs share: their working directory,
// the memory figures of /proc/self/status, and a run of the program itself
// in a fresh process (so that each measurement has a peak of its own).
#ifndef ZIRADIZI_BENCH_BENCH_SUPPORT_H
#define ZIRADIZI_BENCH_BENCH_SUPPORT_H

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace bench_support

#endif
