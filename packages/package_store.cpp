/*
 * Moves packages into the owning vector and hands back plain pointers taken before the move.
 */
#include "packages/package_store.h"

#include <utility>

#include "packages/package.h"

PackageStore::~PackageStore() = default;

Package* PackageStore::adopt(std::unique_ptr<Package> package) {
  Package* adopted = package.get();
  if (adopted != nullptr) packages_.push_back(std::move(package));
  return adopted;
}
