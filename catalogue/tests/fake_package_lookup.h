#ifndef ZIRADIZI_CATALOGUE_TESTS_FAKE_PACKAGE_LOOKUP_H
#define ZIRADIZI_CATALOGUE_TESTS_FAKE_PACKAGE_LOOKUP_H

// A SystemPackageLookup over a fixed set of installed packages, for the
// catalogue's tests: the repository's answers without reading the system.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "packages/intern.h"
#include "packages/package.h"
#include "packages/system_package_lookup.h"

namespace catalogue_test {

class FakePackageLookup : public SystemPackageLookup {
 public:
  // Installed system packages as (name, version text); the packages read
  // from the system, answered by findSystemPackage.
  using Installed = std::vector<std::pair<std::string, std::string> >;

  explicit FakePackageLookup(const Installed& installed = Installed(),
                             std::map<std::string, std::string> direct = {})
      : direct_(std::move(direct)) {
    for (const auto& [name, version] : installed) {
      auto package = std::make_unique<Package>(name, version);
      package->setType('s');
      // Names are compared by the pool's pointer, as the repository does.
      packages_[package->getName()] = package.get();
      owned_.push_back(std::move(package));
    }
  }

  const Package* findSystemPackage(const char* internedName) const override {
    asked.push_back(internedName);
    const auto it = packages_.find(internedName);
    return it == packages_.end() ? nullptr : it->second;
  }

  std::string getPkgVersionFromSystemDirectly(const std::string& name) const override {
    const auto it = direct_.find(name);
    return it == direct_.end() ? std::string() : it->second;
  }

  // The names asked through findSystemPackage, as handed over.
  mutable std::vector<const char*> asked;

 private:
  std::vector<std::unique_ptr<Package> > owned_;
  std::map<const char*, const Package*> packages_;
  std::map<std::string, std::string> direct_;
};

}  // namespace catalogue_test

#endif
