// The FreeBSD ports INDEX, which the installer reads from the ports tree
// into the repository before the resolver runs. The repository holds one
// installed package ("perl") so that the path of a known name runs too.
// Every package that the loader adds comes from a line, is a build or an
// update package with a name, and every requirement it adds is a bare name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "core/error.h"
#include "package_tools/freebsd_ports/install_pkg.h"
#include "fuzz/fuzz_support.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  Repository repository(fuzz::emptyRepository());
  Package* installed =
      repository.adoptPackage(std::unique_ptr<Package>(new Package("perl", "5.8.9_3")), nullptr);
  installed->setType('s');

  std::string unescaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    unescaped += text[i];
  }

  std::istringstream index(text);
  try {
    loadPortsIndex(index, "/usr/ports/", repository);
  } catch (const error& e) {
    // A quote closed inside a run-dependency entry ("x"y) is refused by the
    // list splitter with an error of its own: the run stops with it. No
    // other error may leave the loader.
    if (e.getText().find("you should separate the values with white spaces") ==
        std::string::npos) {
      std::abort();
    }
  }
  for (const Package* package : repository.pkgList()) {
    if (package != installed) {
      if (package->getType() != 'b' && package->getType() != 'u') std::abort();
      const std::string name = package->getName();
      if (name.empty() || text.find(name + "-") == std::string::npos) std::abort();
    }
    for (std::size_t i = 0; const Dependency* require = package->getRequire(i); ++i) {
      const std::string name = require->name();
      if (name.empty() || name.find_first_of(" \t\n\v\f\r") != std::string::npos) std::abort();
      // A quoted entry takes the character after a backslash literally.
      if (text.find(name) == std::string::npos && unescaped.find(name) == std::string::npos) {
        std::abort();
      }
    }
  }
  // What the installer does with the loaded index next.
  try {
    repository.resolveRequires();
  } catch (const error&) {
    std::abort();
  }
  return 0;
}
