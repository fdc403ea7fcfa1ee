// The install loop on this machine's installed files, a timed program run by
// hand:
//
//   install_loop [--packages N] [--upgrades N] [--order shuffled|reverse|forward]
//                [--seed S] [--keep DIR]
//
// Data set B of the repository benchmark (bench/apt_universe.h: the
// installed packages of the dpkg database with their files as file
// provides) is converted once into a package cache file and loaded as the
// installed system ('s'). Beside it the program generates a resolved list
// of N build packages (300 by default), "zb-pkg-NNN": a dependency DAG in
// which every package requires up to three earlier ones (by name, by a
// versioned name or by a capability "zb-cap-NNN" that some of them provide)
// and one to three installed capabilities (installed names, some with a
// ">=" condition on the installed version, virtual provides and files under
// /usr/bin, also those that several installed packages provide), plus five
// 2-cycles (two neighbours that require each other).
// --upgrades N adds N update packages that replace installed packages that
// nothing installed requires with a newer version; one generated package
// requires each, so that the groups that install them take the old package
// out of the repository. The list is handed to the loop shuffled (by
// default), in reverse dependency order (dependents first, the longest
// walks) or in dependency order.
//
// The list goes through Installer::installPackages with an installer whose
// installGroup only records the group. Before the loop the repository's
// five indexes are built once, as the resolution before an install run
// leaves them. The program reports the loop's total time, the groups formed
// (by size), the mean and the longest time per group (forming the group and
// updating the repository after the previous one), the index rebuilds
// during the loop (counted from the rebuilds' own log lines), and the peak
// RSS; it checks that every package ended installed, in a group no earlier
// than the packages it requires, and exits with 1 when not.
//
// The loop runs twice, each time in a process of its own: with the log file
// at level 2 (the product's default; the timing to quote) and at level 3
// (as with --debug), whose log also shows the resolutions each group needed
// and the requires rebuilds, which are logged at that level only.
//
// Internal form, run by the program itself:
//   install_loop --run <dir> <log level> <packages> <upgrades> <order> <seed>

#include <sys/stat.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/apt_universe.h"
#include "bench/bench_support.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "installers/installer.h"
#include "log/log.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// ---- The generated list.

constexpr int kCycles = 5;

struct Generated {
  std::string name;
  std::string version;  // "1.<n>-1"
  bool capability = false;
  std::vector<int> generatedDeps;  // indices into the generated packages
  std::vector<std::string> requireTexts;
  // An update package that replaces an installed one: its file name, arch
  // and its version text.
  bool upgrade = false;
  std::string file;
  std::string arch;
};

// What the installed set offers to require, each capability with the name
// of the installed package that provides it.
struct Capabilities {
  struct Installed {
    std::string name;
    std::string version;  // its full version text
  };
  struct Offer {
    std::string text;
    std::string owner;
  };
  std::vector<Installed> packages;  // one entry per name
  std::vector<Offer> virtuals;      // logical provides other than the own one
  std::vector<Offer> files;         // file provides under /usr/bin/
  // the entries of `packages` that no installed package requires, which an
  // update may replace without breaking a requirement on the old version
  std::vector<Installed> leaves;
};

Capabilities collectCapabilities(const Repository& repository) {
  Capabilities found;
  std::map<std::string, int> perName;
  for (const Package* package : repository.pkgList()) ++perName[package->getName()];
  std::set<std::string> virtuals;
  for (const Package* package : repository.pkgList()) {
    const std::string name = package->getName();
    for (std::size_t i = 0; const Dependency* provide = package->getProvide(i); ++i) {
      const std::string text = provide->name();
      if (dynamic_cast<const DependencyFile*>(provide) != nullptr) {
        if (text.compare(0, 9, "/usr/bin/") == 0 && text.size() > 9) found.files.push_back({text, name});
        continue;
      }
      if (i == 0) {
        // The converter writes the package's own "name = version" first.
        std::ostringstream printed;
        provide->print(printed);
        const std::string self = printed.str();
        const std::size_t equals = self.find(" = ");
        if (text == name && equals != std::string::npos && perName[name] == 1) {
          found.packages.push_back({name, self.substr(equals + 3)});
          const Repository::pkg_range_t requirers = repository.getRequirers(package);
          if (requirers.first == requirers.second) found.leaves.push_back(found.packages.back());
        }
      } else if (text != name && virtuals.insert(text).second) {
        found.virtuals.push_back({text, name});
      }
    }
  }
  return found;
}

// The N build packages and the update packages, as described at the top.
std::vector<Generated> generate(int count, int upgrades, const Capabilities& installed, unsigned seed) {
  std::mt19937 random(seed);
  auto below = [&random](std::size_t bound) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, bound - 1)(random));
  };

  // The installed packages that updates replace, chosen first: the build
  // packages require none of the capabilities that only the old version
  // offers (an update carries its own name alone).
  std::vector<Capabilities::Installed> replaced;
  std::set<std::string> replacedNames;
  for (int u = 0; u < upgrades && replaced.size() < installed.leaves.size(); ++u) {
    std::size_t at = below(installed.leaves.size());
    while (replacedNames.count(installed.leaves[at].name) != 0) at = (at + 1) % installed.leaves.size();
    replaced.push_back(installed.leaves[at]);
    replacedNames.insert(installed.leaves[at].name);
  }
  std::vector<std::string> virtuals, files;
  for (const Capabilities::Offer& offer : installed.virtuals) {
    if (replacedNames.count(offer.owner) == 0) virtuals.push_back(offer.text);
  }
  for (const Capabilities::Offer& offer : installed.files) {
    if (replacedNames.count(offer.owner) == 0) files.push_back(offer.text);
  }

  std::vector<Generated> list(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Generated& package = list[static_cast<std::size_t>(i)];
    char name[32];
    std::snprintf(name, sizeof name, "zb-pkg-%03d", i);
    package.name = name;
    package.version = "1." + std::to_string(i % 7) + "-1";
    package.capability = i % 4 == 1;
  }
  // Dependencies among the generated packages: each on up to three earlier
  // ones, mostly close by, so that the chains are long.
  for (int i = 1; i < count; ++i) {
    Generated& package = list[static_cast<std::size_t>(i)];
    const int deps = static_cast<int>(below(4));
    std::set<int> chosen;
    for (int d = 0; d < deps; ++d) {
      const int window = std::min(i, below(3) == 0 ? i : 12);
      chosen.insert(i - 1 - static_cast<int>(below(static_cast<std::size_t>(window))));
    }
    for (int target : chosen) package.generatedDeps.push_back(target);
  }
  // Five 2-cycles: i and i + 1 require each other (nothing earlier reaches
  // either of them, so there is no longer cycle).
  for (int c = 0; c < kCycles && count >= 2; ++c) {
    const int first = static_cast<int>((static_cast<long>(count) * (2 * c + 1)) / (2 * kCycles));
    if (first + 1 >= count) break;
    auto& firstDeps = list[static_cast<std::size_t>(first)].generatedDeps;
    auto& secondDeps = list[static_cast<std::size_t>(first + 1)].generatedDeps;
    firstDeps.push_back(first + 1);
    if (std::find(secondDeps.begin(), secondDeps.end(), first) == secondDeps.end()) secondDeps.push_back(first);
  }
  for (int i = 0; i < count; ++i) {
    Generated& package = list[static_cast<std::size_t>(i)];
    for (int target : package.generatedDeps) {
      const Generated& required = list[static_cast<std::size_t>(target)];
      switch (below(3)) {
        case 0:
          package.requireTexts.push_back(required.name);
          break;
        case 1:
          package.requireTexts.push_back(required.name + " >= 1.0");
          break;
        default:
          package.requireTexts.push_back(required.capability ? "zb-cap-" + required.name.substr(7) : required.name);
          break;
      }
    }
    const int outside = 1 + static_cast<int>(below(3));
    for (int d = 0; d < outside; ++d) {
      const std::size_t kind = below(10);
      if (kind < 2 && !virtuals.empty()) {
        package.requireTexts.push_back(virtuals[below(virtuals.size())]);
      } else if (kind < 4 && !files.empty()) {
        package.requireTexts.push_back(files[below(files.size())]);
      } else if (!installed.packages.empty()) {
        const Capabilities::Installed& target = installed.packages[below(installed.packages.size())];
        package.requireTexts.push_back(kind < 7 ? target.name : target.name + " >= " + target.version);
      }
    }
  }
  // The update packages, each required by one generated package.
  for (const Capabilities::Installed& target : replaced) {
    Generated update;
    update.upgrade = true;
    update.name = target.name;
    update.version = target.version + "+zb1";
    update.arch = "amd64";
    std::string fileVersion = update.version;
    const std::size_t colon = fileVersion.find(':');
    if (colon != std::string::npos) fileVersion.erase(0, colon + 1);
    update.file = "/var/cache/zb/" + update.name + "_" + fileVersion + "_amd64.deb";
    if (count > 0) {
      list[below(static_cast<std::size_t>(count))].requireTexts.push_back(update.name + " >= " + update.version);
    }
    list.push_back(update);
  }
  return list;
}

// The package cache text of the generated packages (build packages as
// x86_64 rpm files, update packages as Debian files).
std::string cacheText(const std::vector<Generated>& list, bool updates) {
  std::ostringstream out;
  for (const Generated& package : list) {
    if (package.upgrade != updates) continue;
    if (package.upgrade) {
      out << "F:" << package.file << "\n";
    } else {
      out << "F:/var/cache/zb/" << package.name << "-" << package.version << ".x86_64.rpm\n";
    }
    out << "N:" << package.name << "\n";
    std::string version = package.version;
    const std::size_t colon = version.find(':');
    if (colon != std::string::npos) {
      out << "E:" << version.substr(0, colon) << "\n";
      version.erase(0, colon + 1);
    }
    const std::size_t release = version.rfind('-');
    out << "V:" << version.substr(0, release) << "\n";
    if (release != std::string::npos) out << "L:" << version.substr(release + 1) << "\n";
    out << "A:" << (package.upgrade ? package.arch : "x86_64") << "\n";
    out << "s:" << (100000 + 37 * package.name.size()) << "\n";
    out << "P:" << package.name << " = " << package.version << "\n";
    if (package.capability) out << "P:zb-cap-" << package.name.substr(7) << "\n";
    for (const std::string& require : package.requireTexts) out << "R:" << require << "\n";
    out << "X:\n\n";
  }
  return out.str();
}

void addFromText(Repository& repository, const std::string& text, char type) {
  if (text.empty()) return;
  const core_test::TextStream stream(text);
  repository.addFromCache(stream.file, type, Repository::add_all, nullptr);
}

// ---- The installer that records.

class RecordingInstaller : public Installer {
 public:
  explicit RecordingInstaller(Repository* repository)
      : Installer(repository, nullptr, nullptr, RunSettings()) {}

  const cpkgs_t& resolveAll() override { return resolvedList; }

  void installGroup(const cpkgs_t& group) override {
    entries.push_back(Clock::now());
    groups.push_back(group);
  }

  void setResolvedList(const cpkgs_t& list) { resolvedList = list; }

  std::vector<Clock::time_point> entries;
  std::vector<cpkgs_t> groups;
};

// ---- The log's record of rebuilds and resolutions.

std::string readFrom(const std::string& path, long offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t occurrences(const std::string& text, const char* what) {
  std::size_t count = 0;
  const std::size_t length = std::strlen(what);
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + length)) ++count;
  return count;
}

long fileSize(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : 0;
}

int run(const std::string& directory, int level, int count, int upgrades, const std::string& order,
        unsigned seed) {
  const std::string logPath = directory + "/loop-level" + std::to_string(level) + ".log";
  Log::open(logPath, true);
  Log::setFileThreshold(level);

  std::printf("log file at level %d (%s)\n", level, level == 2 ? "the default" : "as with --debug");
  Repository repository;
  auto start = Clock::now();
  {
    const std::string cachePath = directory + "/installed-files.cache";
    std::FILE* in = std::fopen(cachePath.c_str(), "r");
    if (in == nullptr) {
      std::fprintf(stderr, "install_loop: cannot open %s\n", cachePath.c_str());
      return 2;
    }
    static char buffer[1 << 20];
    std::setvbuf(in, buffer, _IOFBF, sizeof buffer);
    repository.addFromCache(in, 's', Repository::add_all, nullptr);
    std::fclose(in);
  }
  const std::size_t installedCount = repository.pkgList().size();
  const double loadSeconds = secondsSince(start);

  const Capabilities installed = collectCapabilities(repository);
  const std::vector<Generated> generated = generate(count, upgrades, installed, seed);
  addFromText(repository, cacheText(generated, false), 'b');
  addFromText(repository, cacheText(generated, true), 'u');

  // The generated packages in the repository, in generation order.
  std::map<std::string, const Package*> byFile;
  for (const Package* package : repository.pkgList()) {
    if (package->getType() != 's') byFile[package->getFilename()] = package;
  }
  std::vector<const Package*> packages;
  for (const Generated& package : generated) {
    const std::string file =
        package.upgrade ? package.file : "/var/cache/zb/" + package.name + "-" + package.version + ".x86_64.rpm";
    packages.push_back(byFile.at(file));
  }

  // What the resolution before an install run leaves: every index built.
  start = Clock::now();
  repository.resolveRequires();
  const Package* any = repository.pkgList().front();
  repository.getPackagesByName(any->getName());
  repository.getObsoletedBy(any);
  repository.getConflicts(any);
  const double indexSeconds = secondsSince(start);

  // The list as the loop gets it.
  cpkgs_t list;
  std::vector<std::size_t> positions(packages.size());
  for (std::size_t i = 0; i < packages.size(); ++i) positions[i] = i;
  if (order == "reverse") {
    std::reverse(positions.begin(), positions.end());
  } else if (order == "shuffled") {
    std::mt19937 random(seed + 1);
    std::shuffle(positions.begin(), positions.end(), random);
  }
  for (std::size_t at : positions) list.push_back(packages[at]);

  std::size_t requireCount = 0, generatedEdges = 0;
  for (const Generated& package : generated) {
    requireCount += package.requireTexts.size();
    generatedEdges += package.generatedDeps.size();
  }
  std::printf(
      "  installed set: %zu packages (loaded in %.3f s); generated: %d build packages and %d updates, %zu requires"
      " (%zu between build packages, %d 2-cycles), order %s, seed %u\n",
      installedCount, loadSeconds, count, upgrades, requireCount, generatedEdges, kCycles, order.c_str(), seed);
  std::printf("  indexes of the full repository (%zu packages) built before the loop in %.3f s\n",
              repository.pkgList().size(), indexSeconds);

  // The generator's own memory goes back to the system, and the peak is
  // measured from here on (clear_refs 5 resets VmHWM).
  ::malloc_trim(0);
  const double peakBefore = bench_support::statusMib("VmHWM");
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
  }

  RecordingInstaller installer(&repository);
  installer.setResolvedList(list);
  const long logOffset = fileSize(logPath);
  const double rssBefore = bench_support::statusMib("VmRSS");
  cpkgs_t toInstall = list;
  start = Clock::now();
  installer.installPackages(toInstall, false);
  const auto end = Clock::now();
  const double total = secondsBetween(start, end);

  // Group statistics.
  const std::size_t groupCount = installer.groups.size();
  std::map<std::size_t, std::size_t> bySize;
  double longest = 0;
  std::size_t longestAt = 0;
  for (std::size_t g = 0; g < groupCount; ++g) {
    ++bySize[installer.groups[g].size()];
    const double took = secondsBetween(g == 0 ? start : installer.entries[g - 1], installer.entries[g]);
    if (g > 0 && took > longest) {
      longest = took;
      longestAt = g;
    }
  }
  const double first = groupCount == 0 ? 0 : secondsBetween(start, installer.entries[0]);

  // Rebuilds and resolutions, from the loop's part of the log.
  const std::string log = readFrom(logPath, logOffset);
  const std::size_t names = occurrences(log, "(update package names cache)");
  const std::size_t provides = occurrences(log, "Regenerate packages provides cache.");
  const std::size_t requires = occurrences(log, "Resolve requires dependencies in repository.");
  const std::size_t conflicts = occurrences(log, "(regen conflicts cache)");
  const std::size_t obsoletes = occurrences(log, "(regen obsoletes cache)");
  const std::size_t resolutions = occurrences(log, "DEBUG: prepareInstallStep: currPackage is ");
  const std::size_t retries = occurrences(log, "resolver failed, will try again now");

  std::printf("  loop: %.3f s in total, %zu groups (", total, groupCount);
  for (auto it = bySize.begin(); it != bySize.end(); ++it) {
    std::printf("%s%zu of %zu", it == bySize.begin() ? "" : ", ", it->second, it->first);
  }
  std::printf(")\n");
  for (std::size_t g = 0; g < groupCount; ++g) {
    if (installer.groups[g].size() < 2) continue;
    std::printf("  group %zu:", g + 1);
    for (const Package* package : installer.groups[g]) std::printf(" %s", package->getName());
    std::printf("\n");
  }
  if (groupCount != 0) {
    std::printf(
        "  per group: mean %.2f ms; the first %.1f ms (with the tiny repository and its indexes);"
        " the longest after it %.2f ms (group %zu of %zu package(s))\n",
        1000.0 * total / static_cast<double>(groupCount), 1000.0 * first, 1000.0 * longest, longestAt + 1,
        installer.groups[longestAt].size());
  }
  if (level >= 3) {
    std::printf("  resolutions: %zu (%.2f per group), %zu retries after a black-listing\n", resolutions,
                groupCount == 0 ? 0.0 : static_cast<double>(resolutions) / static_cast<double>(groupCount), retries);
    std::printf("  index rebuilds in the loop: names %zu, provides %zu, requires %zu, conflicts %zu, obsoletes %zu\n",
                names, provides, requires, conflicts, obsoletes);
  } else {
    std::printf(
        "  index rebuilds in the loop: names %zu, provides %zu, conflicts %zu, obsoletes %zu"
        " (requires rebuilds and resolutions are logged at level 3 only)\n",
        names, provides, conflicts, obsoletes);
  }
  std::printf("  log written by the loop: %.1f MiB\n", static_cast<double>(log.size()) / (1024.0 * 1024.0));
  std::printf(
      "  memory: %.1f MiB resident before the loop, peak during the loop %.1f MiB"
      " (VmHWM, reset before the loop; %.1f MiB before, with the loading and the generator)\n",
      rssBefore, bench_support::statusMib("VmHWM"), peakBefore);

  // Every package installed, none before a package it requires.
  std::map<const Package*, std::size_t> groupOf;
  for (std::size_t g = 0; g < groupCount; ++g) {
    for (const Package* package : installer.groups[g]) {
      if (!groupOf.emplace(package, g).second) {
        std::printf("  FAULT: %s is in two groups\n", package->getName());
        return 1;
      }
    }
  }
  int status = 0;
  for (std::size_t i = 0; i < generated.size(); ++i) {
    const Package* package = packages[i];
    const auto at = groupOf.find(package);
    if (at == groupOf.end() || package->getType() != 's') {
      std::printf("  FAULT: %s was not installed\n", package->getName());
      status = 1;
      continue;
    }
    for (int target : generated[i].generatedDeps) {
      const auto required = groupOf.find(packages[static_cast<std::size_t>(target)]);
      if (required != groupOf.end() && required->second > at->second) {
        std::printf("  FAULT: %s (group %zu) went in before %s (group %zu), which it requires\n",
                    package->getName(), at->second + 1, packages[static_cast<std::size_t>(target)]->getName(),
                    required->second + 1);
        status = 1;
      }
    }
  }
  if (status == 0) std::printf("  check: every package installed, none before what it requires\n");
  std::fflush(stdout);
  return status;
}

int usage() {
  std::fprintf(stderr,
               "usage: install_loop [--packages N] [--upgrades N] [--order shuffled|reverse|forward]"
               " [--seed S] [--keep DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 8 && std::strcmp(argv[1], "--run") == 0) {
      return run(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6],
                 static_cast<unsigned>(std::strtoul(argv[7], nullptr, 10)));
    }
    int count = 300;
    int upgrades = 0;
    std::string order = "shuffled";
    unsigned seed = 9;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
      const std::string option = argv[i];
      if (i + 1 >= argc) return usage();
      const std::string value = argv[++i];
      if (option == "--packages") {
        count = std::atoi(value.c_str());
        if (count < 1) return usage();
      } else if (option == "--upgrades") {
        upgrades = std::atoi(value.c_str());
        if (upgrades < 0) return usage();
      } else if (option == "--order") {
        order = value;
        if (order != "shuffled" && order != "reverse" && order != "forward") return usage();
      } else if (option == "--seed") {
        seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
      } else if (option == "--keep") {
        keep = value;
      } else {
        return usage();
      }
    }

    const std::string directory = bench_support::workDirectory(keep, "install_loop");
    if (directory.empty()) return 2;

    std::printf("install_loop: %ld cores\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    const std::string cachePath = directory + "/installed-files.cache";
    std::FILE* out = std::fopen(cachePath.c_str(), "w");
    if (out == nullptr) {
      std::fprintf(stderr, "install_loop: cannot write %s\n", cachePath.c_str());
      return 2;
    }
    const auto start = Clock::now();
    const apt_universe::Counts counts = apt_universe::convertInstalledFiles("/var/lib/dpkg", out, 0);
    if (std::fclose(out) != 0) {
      std::fprintf(stderr, "install_loop: cannot write %s\n", cachePath.c_str());
      return 2;
    }
    std::printf("data set B, the installed files: %zu packages, %zu file provides, %zu other dependencies"
                " (converted in %.3f s, not timed below)\n",
                counts.packages, counts.fileCount, counts.dependencies() - counts.fileCount, secondsSince(start));

    int status = 0;
    for (int level : {2, 3}) {
      const int result = bench_support::runSelf({"--run", directory, std::to_string(level), std::to_string(count),
                                  std::to_string(upgrades), order, std::to_string(seed)});
      if (result != 0) {
        std::printf("  the loop process ended with status %d\n", result);
        status = 1;
      }
    }
    if (keep.empty()) {
      for (const char* name : {"/installed-files.cache", "/loop-level2.log", "/loop-level3.log"}) {
        ::unlink((directory + name).c_str());
      }
      ::rmdir(directory.c_str());
    }
    return status;
  } catch (const error& e) {
    std::fprintf(stderr, "install_loop: %s\n", e.getText().c_str());
    return 1;
  }
}
