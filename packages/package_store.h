#ifndef ZIRADIZI_PACKAGES_PACKAGE_STORE_H
#define ZIRADIZI_PACKAGES_PACKAGE_STORE_H

// `PackageStore`: the one owner of the packages a repository and its copies
// hold. A repository makes its store when it takes over its first package,
// and every copy taken from then on shares it (by shared_ptr), so the
// store, and every package in it, lives as long as the last repository of
// that family. Everything else (the lists and indexes of each repository,
// the sources, the components, the resolver and the installers) keeps
// plain pointers to the packages, which stay valid until then, also after
// they left a repository's list.
//
// The store only collects and frees: a package is adopted once and freed
// with the store, never earlier. No locks: one thread at a time.

#include <cstddef>
#include <memory>
#include <vector>

class Package;

class PackageStore {
 public:
  PackageStore() = default;
  PackageStore(const PackageStore&) = delete;
  PackageStore& operator=(const PackageStore&) = delete;
  // Frees every package adopted.
  ~PackageStore();

  // Takes the package over and returns it; null adopts nothing and gives
  // null. The store must not hold the package already.
  Package* adopt(std::unique_ptr<Package> package);
  // How many packages the store holds.
  std::size_t size() const { return packages_.size(); }

 private:
  std::vector<std::unique_ptr<Package> > packages_;
};

#endif
