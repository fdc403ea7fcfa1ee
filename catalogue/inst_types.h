#ifndef ZIRADIZI_CATALOGUE_INST_TYPES_H
#define ZIRADIZI_CATALOGUE_INST_TYPES_H

// `InstTypesData`: the installation types of the loaded products, kept by
// the component manager and filled by the build loader: per product its
// types, each a named preset of component names.
//
// Products are kept in order of first registration, each product id once;
// a product's types in registration order, names not made unique (lookups
// find the first of a name). The lookups fail with internal errors: asking
// for a product or a type that was never registered is a wrong request.

#include <string>
#include <vector>

class Build;

class InstTypesData {
 public:
  struct type_t {
    std::string name;
    std::string description;
    int kind = 0;  // 0 from a build description, 1 the built-in "Full", 2 the built-in "Custom"
    std::vector<std::string> components;
  };

  struct product_t {
    std::string id;
    std::string name;
    std::vector<type_t> types;

    // The first type whose name equals `name` ignoring the case of ASCII
    // letters. An empty name or no such type throws (3, 1, 1, 3).
    type_t& getType(const std::string& name);
    // The same type, or null when the product has none of that name.
    const type_t* findType(const std::string& name) const;
  };

  // Appends a copy of `type` to the entry of the product of the build's
  // release, creating the entry (id and name of the product) when missing.
  // A build without a release is an internal error.
  void add(const Build& build, const type_t& type);

  // The entry of that product id (exact comparison); none throws (3, 1, 1, 3).
  product_t& getProduct(const std::string& id);

  std::vector<product_t> products;
};

#endif
