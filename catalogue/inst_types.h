#ifndef ZIRADIZI_CATALOGUE_INST_TYPES_H
#define ZIRADIZI_CATALOGUE_INST_TYPES_H

// `InstTypesData`: the installation types of the loaded products, kept by
// the component manager and filled by the build loader: per product its
// types, each a named preset of component names.
//
// The lookups are not part of this build yet: they fail with
// "InstTypesData::getProduct is not available in this build." and the like.

#include <string>
#include <vector>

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

    // The type of that name; a name the product does not have is an `error`.
    type_t& getType(const std::string& name);
  };

  // The entry of that product; a product without types is an `error`.
  product_t& getProduct(const std::string& id);

  std::vector<product_t> products;
};

#endif
