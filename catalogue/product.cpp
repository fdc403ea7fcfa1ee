/*
 * Finds the installed version of a product by asking a lookup about its key packages.
 */
#include "catalogue/product.h"

#include "packages/system_package_lookup.h"

Product::Product(const std::string& id_, const std::string& name_) : id(id_), name(name_) {}

std::string Product::detectInstalledVersion(const GetSystemPackage& lookup) const {
  for (const KeyPackageGroup& group : keypackages_) {
    for (const std::string& package : group) {
      // An empty answer moves on to the next package; the first version found wins, even if other
      // packages of its group are absent.
      std::string version = lookup(package);
      if (!version.empty()) return version;
    }
  }
  return std::string();
}

std::string Product::GetPkgVerDirectlyFromSystem::operator()(const std::string& packageName) const {
  return lookup_->getPkgVersionFromSystemDirectly(packageName);
}
