// The update source and the testsolv case of bench/show_packages_universe.sh,
// made from this machine's APT universe:
//
//   show_packages_universe --dir DIR NAME...
//
// Converts the APT universe once (bench/apt_universe.h) and writes into DIR:
//   source/products.inf3, source/tarvo/tarvo.inf3   the product tarvo with one
//       release, whose one build is for CentOS 5 x86_64, so that the RPM
//       installer reads the source;
//   source/tarvo/1.0/centos-5-x86_64.build.inf3     that build: its packages
//       in "dist", the header list "tarvo.hdr.gz", and one component
//       "server" whose package elements are the newest package of each NAME
//       (its key package the first NAME);
//   source/tarvo/1.0/dist/tarvo.hdr                 the header list, every
//       converted package in the package cache format as the RPM installer
//       takes it (see copyForRpm; the script gzips it);
//   available.repo, system.repo, testcase.t         the same universe in
//       testsolv's testtags form, with an empty installed system, and the
//       case that installs the NAMEs.
// Prints the number of packages, then one line per NAME with the package
// picked. Exit status 1 when a NAME has no package.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/apt_universe.h"
#include "core/error.h"
#include "core/version.h"
#include "packages/intern.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

const char kOsAttributes[] = "os_name=\"Linux\" os_vendor=\"CentOS\" os_version=\"5\" os_arch=\"x86_64\"";
const char kRelease[] = "id=\"TARVO_1_0\" name=\"Tarvo 1.0\" version=\"1.0\" upgrade_allowed_from=\"0.1\"";
const char kBuildFile[] = "centos-5-x86_64.build.inf3";

bool makeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

std::FILE* create(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) throw error(4, 2, 2, 2) << "Cannot write " << path;
  return out;
}

void close(std::FILE* out, const std::string& path) {
  if (std::fclose(out) != 0) throw error(4, 2, 2, 2) << "Cannot write " << path;
}

// The package cache's digits of the package's digest, zeros when the block
// has none.
std::string md5Text(const Package& package) { return md5ToHex(package.getMd5()); }

// The "package" element that names `package` in a build description: the
// version attribute carries the epoch, so that the element's version equals
// the header list's.
std::string element(const Package& package) {
  const Version& version = package.getVersion();
  return std::string("<package name=\"") + package.getName() + "\" version=\"" + version.getVersion() + "\" release=\"" +
         version.getRelease() + "\" arch=\"" + package.getArch() + "\" file=\"" + package.getFilename() +
         "\" md5=\"" + md5Text(package) + "\" size=\"" + std::to_string(package.getSize()) +
         "\" buildtime=\"0\"/>";
}

void writeCatalogue(const std::string& source, const std::vector<const Package*>& picked) {
  std::string path = source + "/products.inf3";
  std::FILE* out = create(path);
  std::fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vendors>\n  <vendor>\n    <products>\n"
      "      <product id=\"tarvo\" name=\"Tarvo\" reference=\"tarvo/tarvo.inf3\"/>\n"
      "    </products>\n  </vendor>\n</vendors>\n",
      out);
  close(out, path);

  const std::string key = picked.front()->getName();
  path = source + "/tarvo/tarvo.inf3";
  out = create(path);
  std::fprintf(out,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<product id=\"tarvo\" name=\"Tarvo\">\n"
               "  <keypackages>\n    <keypackage>%s</keypackage>\n  </keypackages>\n"
               "  <release %s>\n    <build %s\n           config=\"1.0/%s\"/>\n  </release>\n</product>\n",
               key.c_str(), kRelease, kOsAttributes, kBuildFile);
  close(out, path);

  path = source + "/tarvo/1.0/" + kBuildFile;
  out = create(path);
  std::fprintf(out,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<build %s environment=\"default\"\n       build_dir=\"dist\" headers_file=\"tarvo.hdr.gz\">\n"
               "  <product id=\"tarvo\">\n    <keypackages><keypackage>%s</keypackage></keypackages>\n"
               "    <release %s/>\n  </product>\n"
               "  <component name=\"server\" description=\"Server set\">\n"
               "    <keypackages><keypackage name=\"%s\"/></keypackages>\n",
               kOsAttributes, key.c_str(), kRelease, key.c_str());
  for (const Package* package : picked) std::fprintf(out, "    %s\n", element(*package).c_str());
  std::fputs("  </component>\n</build>\n", out);
  close(out, path);
}

// Copies the converted blocks for the RPM installer, which compares by
// RPM's rules where APT would by Debian's:
// - each ".deb" file name ends in ".rpm" instead: the installer picks its
//   kind of installer by the package files, and the RPM one resolves over
//   the whole header list;
// - each bound of a requirement, conflict or obsolete is cut at its first
//   '~' ("libicu72 >= 72.1~rc-1~" becomes "libicu72 >= 72.1"; an "="
//   condition stays whole, as the provide it names does): RPM's order does
//   not sort "~" first;
// - a conflict or obsolete with a bound on a name that no package has
//   (a virtual name: perl-base breaks "perl-modules << 5.36.0~", which
//   perl-modules-5.36 provides without a version) is left out: for RPM a
//   provide without a version meets every bound, for APT none.
// Counts what it changed.
struct Changes {
  std::size_t cut = 0;
  std::size_t dropped = 0;
};

Changes copyForRpm(const std::string& from, const std::string& to) {
  std::unordered_set<std::string> names;
  std::FILE* in = std::fopen(from.c_str(), "r");
  if (in == nullptr) throw error(4, 2, 2, 2) << "Cannot read " << from;
  char* buffer = nullptr;
  std::size_t room = 0;
  ssize_t length = 0;
  while ((length = ::getline(&buffer, &room, in)) > 0) {
    if (buffer[0] == 'N' && buffer[1] == ':') names.emplace(buffer + 2, static_cast<std::size_t>(length) - 3);
  }
  std::rewind(in);
  std::FILE* out = create(to);
  Changes changes;
  while ((length = ::getline(&buffer, &room, in)) > 0) {
    std::string line(buffer, static_cast<std::size_t>(length));
    const char tag = line[0];
    const bool condition = line.size() > 2 && line[1] == ':' && (tag == 'R' || tag == 'C' || tag == 'O');
    const std::size_t blank = condition ? line.find(' ') : std::string::npos;
    if (line.compare(0, 2, "F:") == 0 && line.size() > 6 && line.compare(line.size() - 5, 5, ".deb\n") == 0) {
      line.replace(line.size() - 5, 4, ".rpm");
    } else if (blank != std::string::npos && line.compare(blank, 3, " = ") != 0) {
      if (tag != 'R' && names.count(line.substr(2, blank - 2)) == 0) {
        ++changes.dropped;
        continue;
      }
      const std::size_t tilde = line.find('~');
      if (tilde != std::string::npos) {
        line.erase(tilde, line.size() - 1 - tilde);
        ++changes.cut;
      }
    }
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::free(buffer);
  std::fclose(in);
  close(out, to);
  return changes;
}

int usage() {
  std::fprintf(stderr, "usage: show_packages_universe --dir DIR NAME...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (argv[i][0] == '-') {
      return usage();
    } else {
      names.push_back(argv[i]);
    }
  }
  if (dir.empty() || names.empty()) return usage();
  try {
    const std::string source = dir + "/source";
    const std::string dist = source + "/tarvo/1.0/dist";
    for (const std::string& path : {dir, source, source + "/tarvo", source + "/tarvo/1.0", dist}) {
      if (!makeDirectory(path)) throw error(4, 2, 2, 2) << "Cannot make " << path;
    }

    const std::string converted = dir + "/universe.cache";
    std::FILE* cache = create(converted);
    std::FILE* tags = create(dir + "/available.repo");
    const apt_universe::Counts counts = apt_universe::convertAptUniverse(cache, 0, tags);
    close(cache, converted);
    const std::string headers = dist + "/tarvo.hdr";
    const Changes changes = copyForRpm(converted, headers);
    ::unlink(converted.c_str());
    close(tags, dir + "/available.repo");
    tags = create(dir + "/system.repo");
    apt_universe::writeTesttagsHead(tags);
    close(tags, dir + "/system.repo");
    std::FILE* testcase = create(dir + "/testcase.t");
    apt_universe::writeTestcase(testcase, apt_universe::machineArchitecture(), names);
    close(testcase, dir + "/testcase.t");

    // The newest package of each name, as read back from the header list.
    Repository repository;
    std::FILE* in = std::fopen(headers.c_str(), "r");
    if (in == nullptr) throw error(4, 2, 2, 2) << "Cannot read " << headers;
    repository.addFromCache(in, 'b', Repository::add_all, nullptr);
    std::fclose(in);
    std::printf(
        "universe: %zu packages in the header list; %zu bounds cut at their '~', %zu bounded conflicts and"
        " obsoletes of virtual names left out\n",
        counts.packages, changes.cut, changes.dropped);
    std::vector<const Package*> picked;
    int status = 0;
    for (const std::string& name : names) {
      const Package* best = nullptr;
      const auto range = repository.getPackagesByName(intern(name));
      for (auto at = range.first; at != range.second; ++at) {
        if (best == nullptr || at->second->getVersion().compare(best->getVersion()) > 0) best = at->second;
      }
      if (best == nullptr) {
        std::printf("  %s: no package of that name\n", name.c_str());
        status = 1;
        continue;
      }
      std::printf("  %s: %s %s\n", name.c_str(), best->getVersion().getFullVersion().c_str(), best->getArch());
      picked.push_back(best);
    }
    if (status != 0) return status;
    writeCatalogue(source, picked);
    return 0;
  } catch (const error& e) {
    std::fprintf(stderr, "show_packages_universe: %s\n", e.getText().c_str());
    return 1;
  }
}
