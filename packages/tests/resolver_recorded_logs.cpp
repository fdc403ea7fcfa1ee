// The repository and the resolver against what they did before, byte for
// byte: a universe of a few thousand packages is loaded the way the
// installer loads its sources, its indexes are built, and a table of
// requests is resolved the way the RPM installer's resolve step does; for
// the loading and for each request the program writes what came out (the
// package list, the install list or the error, the dependency report) and
// every log line of levels 0 to 2 that the step wrote. Those texts were
// recorded once and are kept, gzipped, in
// packages/tests/fixtures/recorded-logs:
//
//   resolver_recorded_logs DIR            compares with the files in DIR
//                                         (exit status 1 on a difference,
//                                         which is printed)
//   resolver_recorded_logs --record DIR   writes the files into DIR
//
// The universe is the generator's universes of the seeds below side by
// side, each seed's names and files prefixed with "s<seed>-" so that they
// stay apart: installed packages, several versions and architectures,
// virtual capabilities, requirements nothing satisfies (the load's
// "unresolved requires" warnings and failing requests), conflicts, file
// conflicts and obsoletes. A request is one seed's start list (with its
// dummy remover), some also with the upgrade of installed packages, and
// one the start lists of several seeds at once.
//
// A change of the generator changes the universe: the fixtures are then
// recorded again, from the code whose behaviour they stand for.

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"
#include "packages/tests/install_set_checker.h"
#include "packages/tests/resolver_harness.h"
#include "packages/tests/universe_generator.h"

namespace {

// Seeds of universes whose requests together succeed and fail, with
// conflicts, obsoletes and file conflicts among them.
const unsigned kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 54, 350, 432};

// The requests: the start lists of these seeds, with or without the
// upgrade of installed packages.
struct RequestCase {
  std::vector<unsigned> seeds;
  bool upgradeSystemPackages;
};
const RequestCase kRequests[] = {
    {{1}, false},  {{2}, false},   {{3}, false},  {{4}, false},   {{5}, false},  {{6}, false},
    {{7}, false},  {{8}, false},   {{9}, false},  {{10}, false},  {{11}, false}, {{12}, false},
    {{13}, false}, {{14}, false},  {{15}, false}, {{16}, false},  {{17}, false}, {{18}, false},
    {{19}, false}, {{20}, false},  {{54}, false}, {{350}, false}, {{432}, false}, {{3}, true},
    {{7}, true},   {{350}, true},  {{6}, true},   {{14}, true},
    {{4, 9, 11, 12, 13, 19, 432}, false},
};

// ---- The universe.

// The seed's universe with its names, capabilities and file paths
// prefixed, so that seeds never meet.
universe::Universe prefixedUniverse(unsigned seed) {
  universe::Universe u = universe::generate(seed);
  const std::string prefix = "s" + std::to_string(seed) + "-";
  for (universe::Block& block : u.blocks) {
    block.name = prefix + block.name;
    for (std::vector<std::string>* list : {&block.requires_, &block.provides, &block.conflicts, &block.obsoletes}) {
      for (std::string& entry : *list) entry = prefix + entry;
    }
    for (universe::Block::File& file : block.files) file.path = "/usr/share/gen/" + prefix + file.path.substr(15);
  }
  if (!u.removerFor.empty()) u.removerFor = prefix + u.removerFor;
  return u;
}

struct Placed {
  universe::Universe universe;
  std::vector<std::size_t> positions;  // of each block in the repository's list
  const Package* remover = nullptr;
};

// The text of the log file from `offset` on.
std::string logFrom(const std::string& path, std::streamoff offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::streamoff logSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// Reads `text` as one cache stream.
void addStream(Repository& repository, std::string text, Package::type_t type, Repository::dups_mode_t mode) {
  if (text.empty()) return;
  std::FILE* stream = fmemopen(&text[0], text.size(), "r");
  if (stream == nullptr) throw std::runtime_error("fmemopen failed");
  try {
    repository.addFromCache(stream, type, mode, nullptr);
  } catch (...) {
    std::fclose(stream);
    throw;
  }
  std::fclose(stream);
}

// Loads every seed as the installer loads its sources: the installed
// packages first, then the build's, the updates' and the third-party
// header lists, each as one stream; the updates under the rule that keeps
// known packages, and once more a part of the build's list (every block a
// duplicate, all dropped) and the third-party list again under the rule
// that replaces a package of the same source. Then the dummy removers, and
// the indexes built as the resolve step first asks for them. Returns the
// loading's report: the package list in order, the removed packages.
std::string load(Repository& repository, std::vector<Placed>& placed) {
  for (unsigned seed : kSeeds) placed.push_back(Placed{prefixedUniverse(seed), {}, nullptr});
  std::string twice;
  for (const Package::type_t type : {'s', 'b', 'u', 't'}) {
    std::string text;
    std::size_t position = repository.pkgList().size();
    for (Placed& p : placed) {
      p.positions.resize(p.universe.blocks.size());
      for (std::size_t i = 0; i < p.universe.blocks.size(); ++i) {
        const universe::Block& block = p.universe.blocks[i];
        if (block.type != type) continue;
        text += block.cacheText();
        p.positions[i] = position++;
        if (type == 'b' && twice.size() < 20000) twice += block.cacheText();
      }
    }
    addStream(repository, text, type, type == 'u' ? Repository::keep_existing : Repository::add_all);
    if (repository.pkgList().size() != position)
      throw std::runtime_error("the repository did not take every block of type " + std::string(1, type));
    if (type == 't') addStream(repository, text, type, Repository::replace_same_source);
  }
  addStream(repository, twice, 'b', Repository::keep_existing);
  for (Placed& p : placed) {
    if (!p.universe.removerFor.empty()) p.remover = repository.addRemoverFor(p.universe.removerFor);
  }

  repository.resolveRequires();
  const Package* first = repository.pkgList().front();
  repository.getPackagesByName(first->getName());
  if (first->getProvide(0) != nullptr) repository.findProviders(*first->getProvide(0));
  repository.getConflicts(first);
  repository.getObsoletedBy(first);

  std::ostringstream report;
  report << "packages: " << repository.pkgList().size() << "\n";
  for (const Package* package : repository.pkgList())
    report << package->getType() << " " << printed(*package) << "\n";
  report << "removed: " << repository.removedPackages().size() << "\n";
  return report.str();
}

// ---- The requests.

std::string describe(const RequestCase& request) {
  std::string text = "seeds";
  for (unsigned seed : request.seeds) text += " " + std::to_string(seed);
  if (request.upgradeSystemPackages) text += ", upgrading installed packages";
  return text;
}

std::string resolveRequest(Repository& repository, const std::vector<Placed>& placed, const RequestCase& request) {
  resolver_harness::Request r;
  r.repository = &repository;
  r.osArch = "x86_64";
  r.settings.upgradeSystemPackages = request.upgradeSystemPackages;
  for (unsigned seed : request.seeds) {
    for (std::size_t at = 0; at < std::size(kSeeds); ++at) {
      if (kSeeds[at] != seed) continue;
      const Placed& p = placed[at];
      for (std::size_t start : p.universe.start) r.start.push_back(repository.pkgList()[p.positions[start]]);
      if (p.remover != nullptr) r.start.push_back(p.remover);
    }
  }
  for (const Package* package : repository.pkgList()) {
    r.all.push_back(package);
    if (package->getType() == 's') r.installed.push_back(package);
  }
  const resolver_harness::Outcome outcome = resolver_harness::resolve(r);

  std::ostringstream text;
  text << "request: " << describe(request) << "\nstart:";
  for (const Package* package : r.start) text << " " << printed(*package) << "(" << package->getType() << ")";
  text << "\n";
  if (outcome.ok) {
    text << "install list: " << outcome.list.size() << "\n";
    for (const Package* package : outcome.list)
      text << "  " << printed(*package) << "(" << package->getType() << ")\n";
    // Recorded as it was: a list the checker rejects is a finding of its
    // own tests, not of this comparison.
    text << "checker: " << (outcome.verdict.ok() ? "ok" : "problems") << "\n";
  } else if (!outcome.escaped.empty()) {
    text << "escaped: " << outcome.escaped << "\n";
  } else {
    text << "error (" << outcome.codes[0] << ", " << outcome.codes[1] << ", " << outcome.codes[2] << ", "
         << outcome.codes[3] << "): " << outcome.errorText << "\n";
    text << "dependency report:" << outcome.dependencyReport << "\n";
  }
  return text.str();
}

// ---- Recording and comparing.

// The recorded texts are kept gzipped: the resolver's trial lines make
// them large and repetitive.
bool readGzipped(const std::string& path, std::string& text) {
  gzFile in = ::gzopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  char buffer[65536];
  int n = 0;
  while ((n = ::gzread(in, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return ::gzclose(in) == Z_OK && n == 0;
}

void writeGzipped(const std::string& path, const std::string& text) {
  gzFile out = ::gzopen(path.c_str(), "wb9");
  if (out == nullptr) throw std::runtime_error("cannot write " + path);
  const bool written = text.empty() || ::gzwrite(out, text.data(), static_cast<unsigned>(text.size())) > 0;
  if (::gzclose(out) != Z_OK || !written) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

// The first difference of two texts, with the lines around it.
std::string difference(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = lines(expected), b = lines(actual);
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  std::ostringstream text;
  text << "  first difference at line " << at + 1 << " (expected " << a.size() << " lines, got " << b.size()
       << "):\n";
  const std::size_t from = at < 2 ? 0 : at - 2;
  for (std::size_t i = from; i < at; ++i) text << "    " << a[i] << "\n";
  for (std::size_t i = at; i < a.size() && i < at + 3; ++i) text << "  - " << a[i] << "\n";
  for (std::size_t i = at; i < b.size() && i < at + 3; ++i) text << "  + " << b[i] << "\n";
  if (a.size() == b.size() && at == a.size()) text << "  (the texts differ in their last line's end)\n";
  return text.str();
}

// Writes or compares one recorded text; false on a difference.
bool handle(bool record, const std::string& dir, const std::string& name, const std::string& text) {
  const std::string path = dir + "/" + name + ".gz";
  if (record) {
    writeGzipped(path, text);
    return true;
  }
  std::string expected;
  if (!readGzipped(path, expected)) {
    std::cout << name << ": no recorded file " << path << "\n";
    return false;
  }
  if (expected == text) return true;
  std::cout << name << ": differs from the recording\n" << difference(expected, text);
  return false;
}

std::string fileName(std::size_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "request-%02zu.txt", number);
  return name;
}

int run(bool record, const std::string& dir) {
  if (record && ::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + dir);
  const char* tmp = std::getenv("TMPDIR");
  std::string logPath = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/recorded-logs.XXXXXX";
  const int fd = ::mkstemp(&logPath[0]);
  if (fd < 0) throw std::runtime_error("cannot make a log file");
  ::close(fd);
  struct Remove {
    std::string path;
    ~Remove() { ::unlink(path.c_str()); }
  } removeLog{logPath};

  // The log file at its usual threshold keeps levels 0 to 2; the console
  // stays quiet. The texts are the catalogue's English ones whatever the
  // environment says, and the catalogue logs its locale on first use: that
  // happens before anything is recorded.
  ::setenv("LC_ALL", "C", 1);
  Log::setConsoleThreshold(-1);
  Log::open(logPath, true);
  Messages::getMessage("err_bad_deps");

  bool same = true;
  Repository repository;
  std::vector<Placed> placed;
  std::streamoff offset = logSize(logPath);
  std::string text = load(repository, placed);
  same = handle(record, dir, "load.txt", text + "--- log ---\n" + logFrom(logPath, offset)) && same;

  std::size_t number = 0;
  for (const RequestCase& request : kRequests) {
    offset = logSize(logPath);
    text = resolveRequest(repository, placed, request);
    same = handle(record, dir, fileName(++number), text + "--- log ---\n" + logFrom(logPath, offset)) && same;
  }
  if (record) {
    std::cout << "recorded the loading and " << number << " requests in " << dir << "\n";
    return 0;
  }
  std::cout << (same ? "the loading and every request match the recording\n"
                     : "FAILED: results or log lines differ from the recording\n");
  return same ? 0 : 1;
}

int usage() {
  std::cerr << "usage: resolver_recorded_logs [--record] DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool record = false;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--record") == 0) {
      record = true;
    } else if (dir.empty() && argv[i][0] != '-') {
      dir = argv[i];
    } else {
      return usage();
    }
  }
  if (dir.empty()) return usage();
  try {
    return run(record, dir);
  } catch (const error& e) {
    std::cerr << "resolver_recorded_logs: " << e.getText() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "resolver_recorded_logs: " << e.what() << "\n";
    return 2;
  }
}
