// rpm_headers: the header list and the build-description elements of a
// generated RPM or APT update source, read from the built .rpm or .deb files
// themselves (through Package::createPackageObject) so that MD5s, sizes and
// build times always match.
//
//   rpm_headers cache FILE...      writes one package cache block per file
//                                  (its F: line names the file without its
//                                  directory), as a header list holds them;
//   rpm_headers xml FILE...        writes one "package" element per line,
//                                  as a build description names the package.
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "core/error.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/rpm_package.h"

namespace {

int usage() {
  std::cerr << "usage: rpm_headers cache|xml FILE.rpm|FILE.deb..." << std::endl;
  return 2;
}

std::string baseName(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void writeElement(const Package& package, const std::string& file) {
  const Version& version = package.getVersion();
  std::printf("<package name=\"%s\" version=\"%s\" release=\"%s\" arch=\"%s\" file=\"%s\" "
              "md5=\"%s\" size=\"%" PRId64 "\" buildtime=\"%" PRIu64 "\"/>\n",
              package.getName(), version.getVersionPart().c_str(), version.getRelease().c_str(),
              package.getArch(), file.c_str(), md5ToHex(package.getMd5()).c_str(), package.getSize(),
              package.getBuildTime());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  if (mode != "cache" && mode != "xml") return usage();
  try {
    for (int i = 2; i < argc; ++i) {
      const std::string path = argv[i];
      std::unique_ptr<Package> package(Package::createPackageObject("unread", "0.0", path));
      package->readInfo();
      package->setType('b');
      if (mode == "cache") {
        package->dumpToCache(stdout, baseName(path).c_str());
      } else {
        writeElement(*package, baseName(path));
      }
    }
  } catch (const error& e) {
    std::cerr << "rpm_headers: " << e.getText() << std::endl;
    return 1;
  }
  std::fflush(stdout);
  return 0;
}
