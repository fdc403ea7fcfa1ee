// The element stream against a whole-document load of the yum metadata of a
// generated repository: seconds and peak resident memory of each, one
// process per variant so that each peak is its own.
//
//   xml_stream_bench [--packages N] [--dir DIR]
//
// Generates the repository with bench/gen_repodata (50,000 packages by
// default) into DIR (kept, and reused when it already holds the files) or a
// fresh directory below $TMPDIR or /tmp (removed afterwards), decompresses
// primary and filelists with zcat, then reads each file both ways: the
// stream hands out the root's children one at a time from a descriptor; the
// whole load (through the guard, with its file limit lifted) builds the
// whole tree and walks the root's children. Prints one line per file and
// variant (wall and CPU seconds, peak resident memory, and how far it rose
// above the process's start) and the machine's core count. Best from an optimised build
// directory.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "core/shell_quote.h"
#include "core/xml_guard.h"
#include "core/xml_stream.h"

#ifndef ZIRADIZI_GEN_REPODATA
#error "ZIRADIZI_GEN_REPODATA must name bench/gen_repodata.py"
#endif

namespace {

struct Input {
  const char* file;
  const char* kind;  // the "-<kind>.xml.gz" of the generated file
  const char* root;
};
const Input kInputs[] = {{"primary.xml", "primary", "metadata"},
                         {"filelists.xml", "filelists", "filelists"}};

// One variant in this process, which prints its line of the table.
int child(const std::string& variant, const std::string& path, const std::string& root,
          const std::string& label) {
  const double startMib = bench_support::statusMib("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  long children = 0;
  if (variant == "stream") {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 2;
    tinybind::ElementStream stream(tinybind::readDescriptor(fd));
    stream.expectRoot(root);
    TiXmlDocument document;
    while (stream.next(document) != nullptr) ++children;
    ::close(fd);
  } else {
    TiXmlDocument document;
    const tinybind::ParseResult result = tinybind::xml_guard_detail::loadWithin(
        document, path, std::uint64_t(1) << 40);
    if (!result.ok() || document.FirstChildElement() == nullptr) return 3;
    for (const TiXmlElement* e = document.FirstChildElement()->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
      ++children;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const double peak = bench_support::statusMib("VmHWM");
  struct stat info;
  const double megabytes =
      ::stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) / 1e6 : 0;
  std::printf("%-14s %9.1f %-7s %9.2f %9.2f %9.1f %12.1f %9ld\n", label.c_str(), megabytes,
              variant.c_str(), seconds, cpu, peak, peak - startMib, children);
  return 0;
}

bool run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--child") {
    return child(argv[2], argv[3], argv[4], argv[5]);
  }

  long packages = 50000;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--packages") {
      packages = std::strtol(argv[i + 1], nullptr, 10);
    } else if (option == "--dir") {
      keep = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: xml_stream_bench [--packages N] [--dir DIR]\n");
      return 2;
    }
  }
  const std::string dir = bench_support::workDirectory(keep, "xml_stream_bench");
  if (dir.empty()) return 2;

  for (const Input& input : kInputs) {
    const std::string path = dir + "/" + input.file;
    if (::access(path.c_str(), R_OK) == 0) continue;
    if (::access((dir + "/repodata/repomd.xml").c_str(), R_OK) != 0 &&
        !run("python3 " + shell_quote(ZIRADIZI_GEN_REPODATA) + " --packages " +
             std::to_string(packages) + " " + shell_quote(dir) + " >/dev/null")) {
      std::fprintf(stderr, "xml_stream_bench: gen_repodata failed\n");
      return 1;
    }
    if (!run("zcat " + shell_quote(dir) + "/repodata/*-" + input.kind + ".xml.gz > " +
             shell_quote(path))) {
      std::fprintf(stderr, "xml_stream_bench: zcat of %s failed\n", input.kind);
      return 1;
    }
  }

  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  std::printf("%-14s %9s %-7s %9s %9s %9s %12s %9s\n", "file", "MB", "variant", "seconds",
              "cpu s", "peak MiB", "above start", "children");
  int failures = 0;
  for (const Input& input : kInputs) {
    for (const char* variant : {"stream", "whole"}) {
      if (bench_support::runSelf({"--child", variant, dir + "/" + input.file, input.root,
                                  input.file}) != 0) {
        std::fprintf(stderr, "xml_stream_bench: the %s read of %s failed\n", variant,
                     input.file);
        ++failures;
      }
    }
  }
  if (keep.empty()) run("rm -rf " + shell_quote(dir));
  return failures == 0 ? 0 : 1;
}
