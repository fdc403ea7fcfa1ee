// APT's plan, the output of "apt-get --just-print install ...": the first
// line of the input names the packages the resolved list holds already
// (separated by blanks), the rest is the plan, read in the pieces the
// command runner hands over. The reader may only append: each name once as
// an update package, and each removal's remover once.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "package_tools/apt/debian_apt_configurator.h"
#include "package_tools/apt/install_deb.h"
#include "fuzz/fuzz_support.h"
#include "packages/deb_package.h"
#include "packages/repository.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::vector<std::string> parts = fuzz::split(data, size, '\n', 2);
  if (parts.size() < 2) return 0;

  Repository repository(fuzz::emptyRepository());
  std::vector<std::unique_ptr<Package>> listed;
  cpkgs_t resolved;
  std::set<std::string> names;
  std::istringstream in(parts[0]);
  for (std::string name; in >> name;) {
    if (!names.insert(name).second) continue;
    try {
      listed.emplace_back(new DebPackage(name, "1.0-1"));
    } catch (const error&) {
      names.erase(name);
      continue;
    }
    listed.back()->setType('b');
    resolved.push_back(listed.back().get());
  }
  const cpkgs_t before = resolved;

  std::vector<std::unique_ptr<Package>> owned;
  {
    AptPlanReader reader(resolved, repository, owned);
    const fuzz::MemoryStream plan(reinterpret_cast<const std::uint8_t*>(parts[1].data()),
                                  parts[1].size());
    forEachAptPiece(plan.get(), [&reader](const std::string& piece) { reader.piece(piece); });
  }

  if (resolved.size() < before.size()) std::abort();
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (resolved[i] != before[i]) std::abort();
  }
  std::size_t added = 0;
  std::set<const Package*> removers;
  for (std::size_t i = before.size(); i < resolved.size(); ++i) {
    const Package* package = resolved[i];
    if (package->getType() == 'd') {
      if (!removers.insert(package).second) std::abort();
      continue;
    }
    if (package->getType() != 'u' || dynamic_cast<const DebPackage*>(package) == nullptr) {
      std::abort();
    }
    if (!names.insert(package->getName()).second) std::abort();
    ++added;
  }
  if (added != owned.size()) std::abort();

  owned.clear();
  listed.clear();
  return 0;
}
