// One micro-update patch of many file items, prepared and applied on the
// sandbox's tmpfs: a timed program run by hand,
//
//   tests/sandbox/run-in-sandbox build-bench/bench/mu_apply [--items N] [--size BYTES]
//
// Writes N content files (1,000 of 4 KiB by default) to a local update
// source and N old targets, all below $TMPDIR (or /tmp), then prepares the
// patch (each item's content checked against its MD5 where it lies, as a
// local source gives it) and applies it (each target replaced through a
// temporary file beside it: copy, fsync, chmod, rename), and reports items
// per second for both passes. Exits with 1 when a pass fails or a target
// does not hold its new content afterwards.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "bench/bench_support.h"
#include "core/error.h"
#include "core/md5.h"
#include "core/tests/test_support.h"
#include "micro_updates/mu_installed_db.h"
#include "micro_updates/mu_patch.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "tests/sandbox/in_sandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  long items = 1000;
  long size = 4096;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--items") == 0 && i + 1 < argc) {
      items = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      size = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: mu_apply [--items N] [--size BYTES]   (inside tests/sandbox/run-in-sandbox)\n");
      return 2;
    }
  }
  if (items <= 0 || size <= 0) return 2;
  if (!sandbox::in_sandbox()) {
    std::fprintf(stderr, "%s: outside the sandbox the figures are those of this machine's /tmp\n", argv[0]);
  }
  const std::string work = bench_support::workDirectory("", "mu_apply");
  if (work.empty()) return 1;
  const std::string source = work + "/source";
  const std::string targets = work + "/targets";
  core_test::command_output("mkdir -p " + source + "/files " + targets);

  // Nothing outside the work directory: no restorecon, the record there.
  const std::vector<std::string> noRestorecon;
  MUEntityFile::setRestoreconPaths(&noRestorecon);
  MUInstalledDB::setDbPath(work + "/microupdates.xml");

  const FileFetcher fetcher(SourceUrl(source), work + "/cache");
  MUPatch patch("tarvo", "1.0", "2", "now");
  const std::string content = core_test::pattern(static_cast<std::size_t>(size));
  for (long i = 0; i < items; ++i) {
    const std::string name = "files/item" + std::to_string(i);
    core_test::write_file(source + "/" + name, std::to_string(i) + content);
    const std::string target = targets + "/item" + std::to_string(i) + ".conf";
    core_test::write_file(target, "old\n");
    patch.addEntity(boost::shared_ptr<MUEntity>(
        new MUEntityFile(&fetcher, name, target, md5_file(source + "/" + name), false)));
  }

  double prepareSeconds = 0;
  double applySeconds = 0;
  try {
    const Clock::time_point start = Clock::now();
    patch.prepare();
    const Clock::time_point prepared = Clock::now();
    patch.apply(nullptr, nullptr, nullptr);
    const Clock::time_point applied = Clock::now();
    prepareSeconds = seconds(start, prepared);
    applySeconds = seconds(prepared, applied);
  } catch (const error& e) {
    std::fprintf(stderr, "%s: %s", argv[0], e.getText().c_str());
    return 1;
  }
  for (long i = 0; i < items; i += items / 10 + 1) {
    const std::string target = targets + "/item" + std::to_string(i) + ".conf";
    if (core_test::read_file(target) != std::to_string(i) + content) {
      std::fprintf(stderr, "%s: %s does not hold its new content\n", argv[0], target.c_str());
      return 1;
    }
  }
  std::printf("items: %ld of %ld bytes\n", items, size);
  std::printf("prepare: %.3f s, %.0f items/s\n", prepareSeconds, items / prepareSeconds);
  std::printf("apply:   %.3f s, %.0f items/s\n", applySeconds, items / applySeconds);
  core_test::command_output("rm -rf " + work);
  return 0;
}
