#ifndef ZIRADIZI_CATALOGUE_PRODUCT_H
#define ZIRADIZI_CATALOGUE_PRODUCT_H

// `Product`: one product of the catalogue, shared (boost::shared_ptr) by all
// its releases. A product keeps no list of releases; each release holds its
// product.
//
// The key packages are groups of package names, in reading order, by which
// the product's installed version is recognised. The product file reader
// guarantees at least one group and a non-empty first group; the walks below
// rely on it.

#include <string>
#include <vector>

class SystemPackageLookup;

class Product {
 public:
  using KeyPackageGroup = std::vector<std::string>;

  // The installed version of one package by its name, "" when the package is
  // not installed.
  class GetSystemPackage {
   public:
    virtual std::string operator()(const std::string& packageName) const = 0;
    virtual ~GetSystemPackage() = default;

   protected:
    GetSystemPackage() = default;
    GetSystemPackage(const GetSystemPackage&) = default;
    GetSystemPackage& operator=(const GetSystemPackage&) = default;
  };

  // Asks the system's package tool directly
  // (SystemPackageLookup::getPkgVersionFromSystemDirectly), bypassing the
  // packages read so far. Used where packages are installed behind the
  // repository's back, as through the container agent. The lookup is not
  // owned and must outlive the function object.
  class GetPkgVerDirectlyFromSystem : public GetSystemPackage {
   public:
    explicit GetPkgVerDirectlyFromSystem(const SystemPackageLookup* lookup) : lookup_(lookup) {}
    std::string operator()(const std::string& packageName) const override;

   private:
    const SystemPackageLookup* lookup_;
  };

  // Every list and text empty.
  Product(const std::string& id, const std::string& name);

  std::vector<KeyPackageGroup>& keypackages() { return keypackages_; }
  const std::vector<KeyPackageGroup>& keypackages() const { return keypackages_; }

  // The first non-empty answer of `lookup` over the key packages, groups in
  // order and names in order within a group; "" when none is installed. An
  // early answer ends the walk even if a later key package is newer.
  std::string detectInstalledVersion(const GetSystemPackage& lookup) const;

  std::string id;
  std::string name;
  std::vector<std::string> upgrade_codes;
  std::vector<std::string> product_codes;
  std::string active_icon;    // icon while the product can be selected; may be empty
  std::string disabled_icon;  // icon while it cannot; may be empty
  std::string product_site;   // may be empty
  // Ids of products that may not be installed beside this one.
  std::vector<std::string> incompatible_with;

 private:
  std::vector<KeyPackageGroup> keypackages_;
};

#endif
