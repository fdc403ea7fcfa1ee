// The brief read of the directory source over a directory of .rpm files
// (copies of one package under distinct names), with rpm asked about up to
// SourceDirectory::kQueryBatch files per command and with one command per
// file. A timed program run by hand inside the test sandbox (the read
// reports a progress step on the shared status record):
//
//   tests/sandbox/run-in-sandbox build/bench/directory_bench [--files N] [--rpm PATH]
//
// N is 2,000 by default; PATH is an .rpm file, by default one of the
// fixtures the packages tests build (ctest -R packages_rpm_fixtures makes
// them). Prints the core count, then per procedure the wall time, the time
// per file and the package count. Exits with 1 when the two procedures do
// not give the same packages in the same order.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "log/log.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "sources/source_directory.h"
#include "tests/sandbox/in_sandbox.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: directory_bench [--files N] [--rpm PATH]\n");
  return 2;
}

bool copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

struct Outcome {
  double seconds = 0;
  std::vector<std::string> rows;
};

// One brief read with `batch` files per rpm command.
Outcome briefRead(const std::string& directory, std::size_t batch) {
  Outcome outcome;
  Repository repository;
  SourceDirectory source(&repository, directory, batch);
  const auto start = std::chrono::steady_clock::now();
  source.getBrief();
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const Package* package : repository.pkgList()) {
    std::ostringstream row;
    row << package->getFilename() << "|" << package->getName() << "|" << package->getVersion().getFullVersion()
        << "|" << package->getArch() << "|" << package->getBuildTime();
    outcome.rows.push_back(row.str());
  }
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  long files = 2000;
  std::string rpm = std::string(ZIRADIZI_RPM_FIXTURES_DIR) + "/gamma-2.0.1-7.el8.noarch.rpm";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
      files = std::strtol(argv[++i], nullptr, 10);
      if (files < 1 || files > 1000000) return usage();
    } else if (std::strcmp(argv[i], "--rpm") == 0 && i + 1 < argc) {
      rpm = argv[++i];
    } else {
      return usage();
    }
  }
  if (!sandbox::in_sandbox()) {
    std::fprintf(stderr,
                 "directory_bench: the read reports progress on the shared status record: run it inside the "
                 "sandbox, tests/sandbox/run-in-sandbox %s\n",
                 argv[0]);
    return 2;
  }
  // Only the figures on the console.
  Log::setConsoleThreshold(-1);

  char pattern[] = "/tmp/directory_bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("directory_bench: mkdtemp");
    return 2;
  }
  const std::string directory = pattern;
  for (long i = 0; i < files; ++i) {
    if (!copyFile(rpm, directory + "/copy-" + std::to_string(i) + ".rpm")) {
      std::fprintf(stderr, "directory_bench: cannot copy %s\n", rpm.c_str());
      return 2;
    }
  }

  std::printf("directory_bench: %ld cores; %ld copies of %s\n", ::sysconf(_SC_NPROCESSORS_ONLN), files, rpm.c_str());
  try {
    const Outcome batched = briefRead(directory, SourceDirectory::kQueryBatch);
    std::printf("  %zu files per rpm command: %8.3f s, %7.3f ms per file, %zu packages\n", SourceDirectory::kQueryBatch,
                batched.seconds, 1000 * batched.seconds / files, batched.rows.size());
    const Outcome single = briefRead(directory, 1);
    std::printf("  one rpm command per file: %8.3f s, %7.3f ms per file, %zu packages\n", single.seconds,
                1000 * single.seconds / files, single.rows.size());
    std::printf("  speed-up: %.1f\n", single.seconds / batched.seconds);
    if (batched.rows != single.rows || batched.rows.size() != static_cast<std::size_t>(files)) {
      std::fprintf(stderr, "directory_bench: the two procedures gave different packages\n");
      return 1;
    }
  } catch (const error& e) {
    std::fprintf(stderr, "directory_bench: %s\n", e.getText().c_str());
    return 1;
  }
  return 0;
}
