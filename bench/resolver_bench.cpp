// The resolver on this machine's APT universe, a timed program run by hand:
//
//   resolver_bench --dir DIR [--requests FILE]
//
// Converts the universe once into DIR (bench/apt_universe.h): the APT
// universe as update packages (available.cache) and the installed packages
// of the dpkg status file (system.cache, read through SourceSysCache), the
// same data in testsolv's testtags form (available.repo, system.repo) and
// one testsolv test case per request (testcase-<n>.t, and testcase-0.t with
// no job, for testsolv's load cost). Then it resolves every request of FILE
// (bench/requests.txt by default: one request a line, package names;
// "+upgrade-system-packages" first switches that option on) in a process of
// its own, as the RPM installer's resolve step does, runs the install-set
// checker on the result and prints one row per request. The rows also go to
// DIR/results.tsv, which bench/resolver_compare.sh joins with apt-get -s
// and testsolv.
//
// Internal form, run by the program itself:
//   resolver_bench --run DIR <n> <request line>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/apt_universe.h"
#include "core/error.h"
#include "core/opsys.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/intern.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"
#include "packages/tests/resolver_harness.h"
#include "sources/source_sys.h"

// One program plays two roles. The parent converts the package data into files in DIR, then starts
// itself once per request and collects the child's standard output through a pipe; the child loads
// those files, resolves, and prints one tab-separated row. The files in DIR are what the two roles
// share, so the conversion must be finished and the files closed before the first child starts. A
// process for each request keeps its load time and peak memory apart from those of the others. A
// child that fails costs only its own row.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The high-water mark of the whole process, which never falls, so it includes loading and the
// repository copy as well as resolving. Linux gives ru_maxrss in KiB: 204800 becomes 200.0.
double peakRssMib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The resident size now (VmRSS), in MiB.
double rssMib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // The result is 1 only on the line that starts with "VmRSS:" and has a number after it; the
    // blank in the format also takes the tabs and padding before the number. If no line fits, kib
    // stays 0.
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return static_cast<double>(kib) / 1024.0;
}

// A file that cannot be examined counts as 0 bytes, the same as an empty one.
long fileSize(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : 0;
}

struct Request {
  bool upgradeSystemPackages = false;
  std::vector<std::string> names;
};

// Splits at white space, and the option counts wherever it stands in the line: "vim
// +upgrade-system-packages" gives the flag and the single name vim. Names are neither checked nor
// freed of duplicates here.
Request parseRequest(const std::string& line) {
  Request request;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (word == "+upgrade-system-packages") {
      request.upgradeSystemPackages = true;
    } else {
      request.names.push_back(word);
    }
  }
  return request;
}

std::vector<std::string> readRequests(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw error(4, 2, 2, 2) << "Cannot read " << path;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Leading blanks are cut, and blank lines and those starting with '#' are dropped, so a
    // request's number is its place among the lines kept, not its line number in the file.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    lines.push_back(line.substr(first));
  }
  return lines;
}

// The catalogue key of a resolver error text ("" when none fits).
std::string errorKey(const std::string& text) {
  for (const char* key : {"err_deps_too_deep", "err_deps_too_complex", "err_deps_badpkg", "err_deps_resolve_build",
                          "err_bad_deps"}) {
    const std::string message = Messages::getMessage(key);
    // Only the fixed text before the first '%' is compared, because the text after it is filled in
    // at run time. A message without '%' makes both lengths npos and must then match as a whole.
    if (text.compare(0, message.find('%'), message, 0, message.find('%')) == 0) return key;
  }
  // 25 is the length of the quoted prefix, its closing apostrophe included; change both together.
  if (text.compare(0, 25, "Can't find solution for '") == 0) return "(dummy master)";
  return "";
}

// One request in this process: load, resolve, check, print one row.
int runRequest(const std::string& dir, const std::string& number, const std::string& line) {
  const std::string logPath = dir + "/resolver-" + number + ".log";
  Log::open(logPath, true);
  const Request request = parseRequest(line);

  auto start = Clock::now();
  Repository repository;
  SourceSysCache installedSource(&repository, dir + "/system.cache");
  repository.getBriefInfo();
  std::FILE* in = std::fopen((dir + "/available.cache").c_str(), "r");
  if (in == nullptr) throw error(4, 2, 2, 2) << "Cannot read " << dir << "/available.cache";
  // The buffer must live until fclose, and setvbuf must come before the first read. Being static,
  // its 1 MiB stays off the stack.
  static char buffer[1 << 20];
  std::setvbuf(in, buffer, _IOFBF, sizeof buffer);
  repository.addFromCache(in, 'u', Repository::add_all, nullptr);
  std::fclose(in);
  repository.resolveRequires();
  // The results of these queries are thrown away; made here, any work done only on a first query
  // counts as loading instead of copying or resolving. front() needs a package list that is not
  // empty.
  const Package* any = repository.pkgList().front();
  repository.getPackagesByName(any->getName());
  repository.getConflicts(any);
  repository.getObsoletedBy(any);
  const double loadSeconds = secondsSince(start);
  const double rssAfterLoad = rssMib();

  // The copy dies at the closing brace, so the time covers both building and destroying it.
  start = Clock::now();
  { const Repository copy(repository); }
  const double copyMs = secondsSince(start) * 1000.0;

  resolver_harness::Request resolverRequest;
  resolverRequest.repository = &repository;
  std::string notes;
  // Picks one starting package per name: the newest 'u' package, unless the installed one is at
  // least as new.
  for (const std::string& name : request.names) {
    const char* interned = intern(name);
    const Package* best = nullptr;
    const auto range = repository.getPackagesByName(interned);
    for (auto at = range.first; at != range.second; ++at) {
      if (at->second->getType() != 'u') continue;
      // Strictly greater, so among equal versions the first one found stays.
      if (best == nullptr || at->second->getVersion().compare(best->getVersion()) > 0) best = at->second;
    }
    const Package* installed = repository.findSystemPackage(interned);
    // A tie goes to the installed package: with 1.2 installed, an available 1.2 loses and an
    // available 1.3 wins.
    if (installed != nullptr && (best == nullptr || installed->getVersion().compare(best->getVersion()) >= 0)) {
      notes += " " + name + ":installed-newest";
      best = installed;
    }
    // An unknown name is noted and left out, and the other names are still resolved.
    if (best == nullptr) {
      notes += " " + name + ":unknown";
      continue;
    }
    resolverRequest.start.push_back(best);
  }
  // The installed packages go into both lists, since `all` takes the whole repository.
  for (const Package* package : repository.pkgList()) {
    resolverRequest.all.push_back(package);
    if (package->getType() == 's') resolverRequest.installed.push_back(package);
  }
  resolverRequest.osArch = Opsys().getArch();
  resolverRequest.settings.upgradeSystemPackages = request.upgradeSystemPackages;

  // Taken after loading, so the difference leaves out what loading wrote to the log.
  const long logBefore = fileSize(logPath);
  // The time covers the whole harness call, including anything it does beyond the resolving
  // itself.
  start = Clock::now();
  resolver_harness::Outcome outcome;
  if (!resolverRequest.start.empty()) outcome = resolver_harness::resolve(resolverRequest);
  const double resolveSeconds = secondsSince(start);
  const long logBytes = fileSize(logPath) - logBefore;

  std::size_t toInstall = 0;
  // Packages of type 's' in the solution are already installed and are not counted.
  for (const Package* package : outcome.list) toInstall += package->getType() != 's' ? 1 : 0;
  std::string result;
  // Tested first, because the resolver was not called in this case and the outcome holds only its
  // defaults.
  if (resolverRequest.start.empty()) {
    result = "nothing to resolve";
  } else if (outcome.ok) {
    result = "ok";
  } else if (!outcome.escaped.empty()) {
    result = outcome.escaped;
  } else {
    result = errorKey(outcome.errorText) + " class " + std::to_string(outcome.codes[0]);
  }
  // The verdict is shown only for a solution; without one there is no install set to judge.
  const char* checker = !outcome.ok ? "-" : (outcome.verdict.ok() ? "ok" : "FAIL");
  const PkgManager::Counters& c = outcome.counters;
  // Tab-separated, in the order of the header printed by the parent.
  std::printf("%s\t%s\t%zu\t%.2f\t%.1f\t%.2f\t%.3f\t%.1f\t%s\t%s\t%s\t%llu\t%llu\t%zu\t%llu\t%llu\t%u\t%llu\t%llu\t%ld\t%s\n",
              number.c_str(), line.c_str(), repository.pkgList().size(), loadSeconds, rssAfterLoad, copyMs,
              resolveSeconds, peakRssMib(), outcome.ok ? std::to_string(toInstall).c_str() : "-", result.c_str(),
              checker, c.passes, c.restarts, outcome.blackCount, c.trialResolutions, c.trialMemoHits, c.maxTrialDepthReached,
              c.examinations, c.deferredRescans, logBytes, notes.empty() ? "-" : notes.c_str() + 1);
  // Details go to standard error, because standard output is the pipe on which the parent expects
  // the row.
  if (outcome.ok && !outcome.verdict.ok()) std::fprintf(stderr, "checker problems:\n%s", outcome.verdict.text().c_str());
  if (!outcome.ok && !outcome.errorText.empty())
    std::fprintf(stderr, "request %s: %s%s\n", number.c_str(), outcome.errorText.c_str(),
                 outcome.dependencyReport.c_str());
  std::fflush(stdout);
  // An unsolved request or a failed check is a result like the others and still ends with 0; the
  // parent replaces the row of a child that ends with another status.
  return 0;
}

// Runs this program with `arguments`, its standard output into `output`.
int runSelf(const std::vector<std::string>& arguments, std::string& output) {
  int pipeFds[2];
  // 127 stands for a failure to start or wait for the child, as in a shell.
  if (::pipe(pipeFds) != 0) return 127;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // argv needs writable strings, so the arguments are copied. The copies must not be changed or
  // moved once argv points into them.
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv;
  std::string self = "/proc/self/exe";
  argv.push_back(&self[0]);
  for (std::string& argument : copies) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return 127;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    // The read gives 0 only when no write end is open any more, which is why the parent closed its
    // own above; otherwise this loop would never end. A read error ends it too.
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
  // exit.
  if (::waitpid(pid, &status, 0) != pid) return 127;
  // A child killed by a signal gives 128 plus its number, so SIGSEGV (11) gives 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The 21 columns must keep the order of the printf in runRequest.
const char kHeader[] =
    "n\trequest\tpackages\tload s\tRSS after load MiB\tcopy ms\tresolve s\tpeak RSS MiB\tto install\tresult\tchecker\t"
    "passes\trestarts\tblack\ttrials\tmemo hits\tmax depth\texamined\trescans\tlog bytes\tnotes\n";

int convertAndRun(const std::string& dir, const std::string& requestsPath) {
  // Read first, so that an unreadable request file stops the run before the long conversion.
  const std::vector<std::string> requests = readRequests(requestsPath);
  auto start = Clock::now();
  std::FILE* cache = std::fopen((dir + "/available.cache").c_str(), "w");
  std::FILE* tags = std::fopen((dir + "/available.repo").c_str(), "w");
  if (cache == nullptr || tags == nullptr) throw error(4, 2, 2, 2) << "Cannot write into " << dir;
  const apt_universe::Counts available = apt_universe::convertAptUniverse(cache, 0, tags);
  std::fclose(cache);
  std::fclose(tags);
  cache = std::fopen((dir + "/system.cache").c_str(), "w");
  tags = std::fopen((dir + "/system.repo").c_str(), "w");
  if (cache == nullptr || tags == nullptr) throw error(4, 2, 2, 2) << "Cannot write into " << dir;
  const apt_universe::Counts installed = apt_universe::convertInstalledPackages("/var/lib/dpkg/status", cache, 0, tags);
  // Closing writes out the buffered rest, which the children need when they open the file
  // themselves.
  std::fclose(cache);
  std::fclose(tags);
  const std::string arch = apt_universe::machineArchitecture();
  // Runs one past the last index: three requests give testcase-0 to testcase-3, and number i holds
  // requests[i - 1], matching the numbers of the rows. Only the names go in, not the upgrade
  // option.
  for (std::size_t i = 0; i <= requests.size(); ++i) {
    std::FILE* testcase = std::fopen((dir + "/testcase-" + std::to_string(i) + ".t").c_str(), "w");
    if (testcase == nullptr) throw error(4, 2, 2, 2) << "Cannot write into " << dir;
    apt_universe::writeTestcase(testcase, arch, i == 0 ? std::vector<std::string>() : parseRequest(requests[i - 1]).names);
    std::fclose(testcase);
  }
  std::printf(
      "universe: %zu available packages (%zu records, %zu dropped alternatives), %zu installed packages"
      " (%zu dropped alternatives); converted in %.1f s\n",
      available.packages, available.records, available.droppedAlternatives, installed.packages,
      installed.droppedAlternatives, secondsSince(start));

  std::ofstream results(dir + "/results.tsv");
  results << kHeader;
  std::printf("%s", kHeader);
  int status = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    std::string row;
    const int result = runSelf({"--run", dir, std::to_string(i + 1), requests[i]}, row);
    // Whatever a failed child printed is replaced by a short row with number, request and status,
    // which has three fields instead of 21. The remaining requests still run, and the program ends
    // with 1.
    if (result != 0 || row.empty()) {
      row = std::to_string(i + 1) + "\t" + requests[i] + "\tthe resolving process ended with status " +
            std::to_string(result) + "\n";
      status = 1;
    }
    std::printf("%s", row.c_str());
    std::fflush(stdout);
    results << row;
  }
  return status;
}

int usage() {
  std::fprintf(stderr, "usage: resolver_bench --dir DIR [--requests FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The request line arrives as one argument, blanks included, so the internal form has exactly
    // five.
    if (argc == 5 && std::strcmp(argv[1], "--run") == 0) return runRequest(argv[2], argv[3], argv[4]);
    std::string dir;
    std::string requests = ZIRADIZI_BENCH_REQUESTS;
    for (int i = 1; i < argc; ++i) {
      // An option without a value falls through to the usage text.
      if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
        dir = argv[++i];
      } else if (std::strcmp(argv[i], "--requests") == 0 && i + 1 < argc) {
        requests = argv[++i];
      } else {
        return usage();
      }
    }
    if (dir.empty()) return usage();
    // Creates only the last directory of the path; an existing one is used again and its files are
    // overwritten.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      std::perror("resolver_bench: mkdir");
      return 2;
    }
    return convertAndRun(dir, requests);
  } catch (const error& e) {
    // In a child, this text goes to the standard error shared with the parent, and the status 1
    // makes the parent write the replacement row.
    std::fprintf(stderr, "resolver_bench: %s\n", e.getText().c_str());
    return 1;
  }
}
