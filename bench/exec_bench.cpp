// Timings of the command runners, run by hand: ./build/bench/exec_bench [runs]
//
//   1. "true" through executeCommand, SystemCmd, ChildProcess and
//      getCommandOutput, 200 runs each (or the number given): median and
//      90th percentile of the wall time.
//   2. A producer of 64 MiB through each runner, with the log file open and
//      executeCommand's output at level 2 (so every byte is logged): MB/s.
//   3. 64 MiB through "cat" in a ChildProcess (input and output): MB/s.
//
// For comparison, a runner that pauses 750 ms after each read of at most
// 4096 bytes takes at least 750 ms per command and moves about 5.4 KB/s.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/exec_cmd.h"
#include "core/system_cmd.h"
#include "log/log.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kProducerBytes = 64u << 20;

double seconds_in(const std::function<void()>& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts what it is given and keeps nothing.
class CountingBuf : public std::streambuf {
 public:
  std::size_t count = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++count;
    return traits_type::not_eof(c);
  }
};

void time_true(const char* name, int runs, const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) ms.push_back(seconds_in(run) * 1000.0);
  std::sort(ms.begin(), ms.end());
  std::printf("  %-18s median %7.2f ms   p90 %7.2f ms   (%d runs)\n", name, ms[ms.size() / 2],
              ms[ms.size() * 9 / 10], runs);
}

void report_rate(const char* name, std::size_t bytes, double seconds) {
  std::printf("  %-34s %6.1f MB/s   (%zu bytes in %.3f s)\n", name, bytes / seconds / 1e6, bytes, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

  char dir_template[] = "/tmp/exec-bench.XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dir_template;
  const std::string log_path = dir + "/bench.log";
  Log::setFileThreshold(2);
  Log::open(log_path, true);

  std::printf("\"true\" per runner:\n");
  time_true("executeCommand", runs, [] { executeCommand("true", false, true, nullptr); });
  time_true("SystemCmd", runs, [] {
    SystemCmd cmd("true", SystemCmd::READ, true);
    char line[4096];
    while (std::fgets(line, sizeof line, cmd.file) != nullptr) {
    }
    cmd.close();
  });
  time_true("ChildProcess", runs, [] {
    std::istringstream in;
    std::ostringstream out;
    ChildProcess child("true", &in, &out, &out);
    child.wait(true);
  });
  time_true("getCommandOutput", runs, [] { getCommandOutput("true", ""); });

  const std::string producer =
      "yes 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 | head -c " +
      std::to_string(kProducerBytes);
  std::printf("\n64 MiB producer per runner (log file open, threshold 2):\n");
  {
    std::size_t bytes = 0;
    const double s = seconds_in([&] {
      std::ostringstream capture;
      executeCommand(producer.c_str(), false, true, &capture);
      bytes = capture.str().size();
    });
    report_rate("executeCommand (logged, captured)", bytes, s);
  }
  {
    std::size_t bytes = 0;
    const double s = seconds_in([&] {
      SystemCmd cmd(producer, SystemCmd::READ, true);
      std::vector<char> buffer(65536);
      std::size_t n;
      while ((n = std::fread(buffer.data(), 1, buffer.size(), cmd.file)) > 0) bytes += n;
      cmd.close();
    });
    report_rate("SystemCmd (fread)", bytes, s);
  }
  {
    CountingBuf sink;
    std::ostream out(&sink);
    const double s = seconds_in([&] {
      std::istringstream in;
      ChildProcess child(producer, &in, &out, &out);
      child.wait(false);
    });
    report_rate("ChildProcess", sink.count, s);
  }
  {
    std::size_t bytes = 0;
    const double s = seconds_in([&] {
      for (const std::string& line : getCommandOutput(producer, "")) bytes += line.size() + 1;
    });
    report_rate("getCommandOutput (lines + ends)", bytes, s);
  }

  std::printf("\n64 MiB through cat in a ChildProcess:\n");
  {
    std::string data(kProducerBytes, 'c');
    for (std::size_t i = 0; i < data.size(); i += 61) data[i] = '\n';
    std::istringstream in(data);
    CountingBuf sink;
    std::ostream out(&sink);
    const double s = seconds_in([&] {
      ChildProcess child("cat", &in, &out, &out);
      child.wait(false);
    });
    if (sink.count != data.size()) std::printf("  cat returned %zu bytes, not %zu\n", sink.count, data.size());
    report_rate("ChildProcess cat (in and out)", data.size(), s);
  }

  std::printf("\nWith a 750 ms pause after each read of at most 4096 bytes: at least 750 ms per command,\n"
              "about 5.4 KB/s, so 64 MiB would take about 3.4 hours.\n");

  ::unlink(log_path.c_str());
  ::rmdir(dir.c_str());
  return 0;
}
