/*
 * Files installation types under the product that a build belongs to, and looks them up again. add
 * goes from the build to its release and on to the product to find the id; getProduct, followed by
 * getType or findType, reads back what it stored.
 */
#include "catalogue/inst_types.h"

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The length test comes first, so the loop can index b with a's positions.
bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::string::size_type i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

void InstTypesData::add(const Build& build, const type_t& type) {
  const boost::shared_ptr<Release> release = build.release.lock();
  if (!release || !release->prod()) throw INTERNAL_ERROR();
  const Product& product = *release->prod();
  for (product_t& entry : products) {
    if (entry.id == product.id) {
      entry.types.push_back(type);
      return;
    }
  }
  product_t entry;
  entry.id = product.id;
  entry.name = product.name;
  entry.types.push_back(type);
  products.push_back(entry);
}

// The reference points into products, so a later add that registers a new product can move the
// entries and leave it dangling.
InstTypesData::product_t& InstTypesData::getProduct(const std::string& id) {
  for (product_t& entry : products) {
    if (entry.id == id) return entry;
  }
  throw error(3, 1, 1, 3) << "InstTypes data: can't get product by id='" << id << "'";
}

const InstTypesData::type_t* InstTypesData::product_t::findType(const std::string& name) const {
  for (const type_t& type : types) {
    if (equalIgnoringAsciiCase(type.name, name)) return &type;
  }
  return nullptr;
}

InstTypesData::type_t& InstTypesData::product_t::getType(const std::string& name) {
  if (name.empty()) throw error(3, 1, 1, 3) << "InstTypes data: tname is empty in request";
  // The cast only drops the const that findType adds; this method is non-const, so its types are
  // writable.
  if (const type_t* type = findType(name)) return const_cast<type_t&>(*type);
  throw error(3, 1, 1, 3) << "InstTypes data: can't get install type from product: " << id << "/"
                          << name;
}
