// The drain of a librpm transaction's output, a timed program run by hand
// inside the test sandbox (it installs packages for real):
//
//   tests/sandbox/run-in-sandbox build-bench/bench/rpm_drain [--mib N] [--log PATH]
//
// Builds three small packages with rpmbuild (bench/make-rpm-drain-packages.sh),
// prepares the rpm database of HOME=/root (the sandbox's overlay; Debian's
// rpm keeps it in ~/.rpmdb) with drainbase (--justdb, for /bin/sh) and
// drainold, then runs one librpm transaction as the installer runs a group
// that removes and installs: the dummy remover of drainold and drainnew,
// whose %post writes N MiB (64 by default) of 64-byte text lines to
// standard output. The output goes through runRpmTransaction with the
// installer's own sink (each piece an ErrorReportStream line of level 0:
// the console, the log file, the mail text and the error-report buffer).
// The console is standard error, sent to /dev/null while the transaction
// runs. The log file is PATH (/tmp/ziradizi3.log by default, the product's
// own, on the sandbox's tmpfs).
//
// Reports the wall time, the rate at which the output reached the log file,
// the CPU time of this process (the parent, which drains the pipe) and of
// its children (the librpm child, the scriptlet's shell and commands), the
// peak RSS, and the time the same output would take at about 8 KB/s (4096
// bytes per half second). Exits with 1 when the transaction failed, when
// not every line of the output reached the log file, or when the database
// does not show drainnew in place of drainold afterwards.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "error_reports/error_report_stream.h"
#include "installers/rpm_transaction.h"
#include "log/log.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "tests/sandbox/in_sandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

// The line the %post writes again and again (64 bytes with its line feed).
const char kLine[] = "rpm_drain %post output, one line of sixty-four bytes: 012345678\n";

double cpuSeconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

struct Cpu {
  double user = 0;
  double system = 0;
};

Cpu cpuOf(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  return {cpuSeconds(usage.ru_utime), cpuSeconds(usage.ru_stime)};
}

long long fileSize(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// Runs a shell command with its output to `logPath`; false when it fails.
bool shell(const std::string& command, const std::string& logPath) {
  const std::string line = command + " >>" + logPath + " 2>&1";
  if (std::system(line.c_str()) == 0) return true;
  std::fprintf(stderr, "rpm_drain: failed: %s (see %s)\n", command.c_str(), logPath.c_str());
  return false;
}

// The number of whole output lines in the log file from `offset` on.
std::size_t linesInLog(const std::string& path, long long offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t count = 0;
  const std::size_t length = std::strlen(kLine);
  for (std::size_t at = text.find(kLine); at != std::string::npos; at = text.find(kLine, at + length)) ++count;
  return count;
}

int usage() {
  std::fprintf(stderr, "usage: rpm_drain [--mib N] [--log PATH]   (inside tests/sandbox/run-in-sandbox)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long mib = 64;
  std::string logPath = "/tmp/ziradizi3.log";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc) {
      mib = std::strtol(argv[++i], nullptr, 10);
      if (mib < 1 || mib > 4096) return usage();
    } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      logPath = argv[++i];
    } else {
      return usage();
    }
  }
  if (!sandbox::in_sandbox()) {
    std::fprintf(stderr,
                 "rpm_drain: installs packages into the rpm database of /root: run it inside the sandbox,"
                 " tests/sandbox/run-in-sandbox %s\n",
                 argv[0]);
    return 2;
  }

  try {
    char pattern[] = "/tmp/rpm_drain.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      std::perror("rpm_drain: mkdtemp");
      return 2;
    }
    const std::string work = pattern;
    const std::string packages = work + "/packages";
    const std::string setupLog = work + "/setup.log";
    ::setenv("HOME", "/root", 1);

    std::printf("rpm_drain: %ld cores; %ld MiB of %%post output; log file %s\n", ::sysconf(_SC_NPROCESSORS_ONLN),
                mib, logPath.c_str());
    std::fflush(stdout);
    if (!shell(std::string(ZIRADIZI_RPM_DRAIN_PACKAGES) + " " + packages + " " + std::to_string(mib), setupLog) ||
        !shell("rpm --initdb", setupLog) || !shell("rpm -i --justdb " + packages + "/drainbase-1.0-1.noarch.rpm", setupLog) ||
        !shell("rpm -i " + packages + "/drainold-1.0-1.noarch.rpm", setupLog)) {
      return 2;
    }

    // What the scriptlet's commands alone take, writing to /dev/null.
    const auto aloneStart = Clock::now();
    shell("yes '" + std::string(kLine, std::strlen(kLine) - 1) + "' | head -c " + std::to_string(mib * 1048576) +
              " >/dev/null",
          "/dev/null");
    const double aloneSeconds = std::chrono::duration<double>(Clock::now() - aloneStart).count();

    // The installed system as the repository knows it, and the group.
    std::vector<std::unique_ptr<Package>> owned;
    Repository repository;
    Package* old = new Package("drainold", "1.0-1");
    owned.emplace_back(old);
    old->setType('s');
    old->setArch("noarch");
    old->addProvide("drainold = 1.0-1");
    old->addProvide("drainmta");
    repository.addPackage(old, nullptr);
    Package* remover = repository.addRemoverFor("drainold");
    Package* fresh = Package::createPackageObject("drainnew", "2.0-1", packages + "/drainnew-2.0-1.noarch.rpm");
    owned.emplace_back(fresh);
    fresh->setType('b');
    fresh->setArch("noarch");
    const cpkgs_t group = {remover, fresh};

    Log::open(logPath, true);
    const long long logBefore = fileSize(logPath);
    std::size_t pieces = 0;
    std::size_t handed = 0;
    // The installer's sink (Installer::installGroup), counted on the way.
    const RpmTransactionReport report = [&pieces, &handed](const std::string& piece) {
      ++pieces;
      handed += piece.size();
      ErrorReportStream(0) << piece;
    };

    std::fflush(stderr);
    const int savedError = ::dup(STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(devNull, STDERR_FILENO);
    const Cpu selfBefore = cpuOf(RUSAGE_SELF);
    const Cpu childrenBefore = cpuOf(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    std::string failure;
    try {
      runRpmTransaction(group, repository, report);
    } catch (const error& e) {
      failure = e.getText();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const Cpu selfAfter = cpuOf(RUSAGE_SELF);
    const Cpu childrenAfter = cpuOf(RUSAGE_CHILDREN);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    ::close(devNull);

    const long long logBytes = fileSize(logPath) - logBefore;
    const std::size_t lines = linesInLog(logPath, logBefore);
    const std::size_t expectedLines = static_cast<std::size_t>(mib) * 1048576 / std::strlen(kLine);
    const double payload = static_cast<double>(mib) * 1048576.0;
    const double partPace = 8192.0;  // 4096 bytes per 500 ms

    std::printf("  transaction: %s in %.3f s\n", failure.empty() ? "succeeded" : ("FAILED: " + failure).c_str(),
                seconds);
    std::printf("  log file: %lld bytes written, %zu of %zu output lines; %.1f MiB/s (%.1f MB/s)\n", logBytes, lines,
                expectedLines, static_cast<double>(logBytes) / seconds / 1048576.0,
                static_cast<double>(logBytes) / seconds / 1e6);
    std::printf("  sink: %zu pieces, %.1f KiB on average\n", pieces,
                pieces == 0 ? 0.0 : static_cast<double>(handed) / static_cast<double>(pieces) / 1024.0);
    std::printf("  CPU: parent %.3f s (user %.3f, system %.3f); children %.3f s (user %.3f, system %.3f)\n",
                selfAfter.user - selfBefore.user + selfAfter.system - selfBefore.system,
                selfAfter.user - selfBefore.user, selfAfter.system - selfBefore.system,
                childrenAfter.user - childrenBefore.user + childrenAfter.system - childrenBefore.system,
                childrenAfter.user - childrenBefore.user, childrenAfter.system - childrenBefore.system);
    std::printf("  the scriptlet's commands alone, into /dev/null: %.3f s\n", aloneSeconds);
    std::printf("  at about 8 KB/s (4096 bytes per half second) the same output would take %.0f s (%.1f h)\n",
                payload / partPace, payload / partPace / 3600.0);
    std::printf("  memory: peak RSS %.1f MiB (VmHWM; the mail text and the error-report buffer each keep the output)\n",
                bench_support::statusMib("VmHWM"));
    std::printf("  error-report buffer: %.1f MiB\n", static_cast<double>(errorReportText().size()) / 1048576.0);

    const std::string installed =
        core_test::command_output("rpm -qa --qf '%{NAME}-%{VERSION}-%{RELEASE}\\n' 2>/dev/null | LC_ALL=C sort | tr '\\n' ' '");
    std::printf("  rpm -qa: %s\n", installed.c_str());
    int status = 0;
    if (!failure.empty() || lines != expectedLines || installed.find("drainnew-2.0-1") == std::string::npos ||
        installed.find("drainold") != std::string::npos) {
      std::printf("  FAULT: the transaction did not end as expected\n");
      status = 1;
    }
    std::fflush(stdout);
    return status;
  } catch (const error& e) {
    std::fprintf(stderr, "rpm_drain: %s\n", e.getText().c_str());
    return 1;
  }
}
