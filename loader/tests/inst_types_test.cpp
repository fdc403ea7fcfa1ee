// InstTypesData: registration per product, lookups without case, and the
// internal errors of wrong requests.

#include <gtest/gtest.h>

#include <functional>

#include <boost/make_shared.hpp>

#include "catalogue/build.h"
#include "catalogue/inst_types.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/build_owner.h"
#include "core/tests/test_support.h"

namespace {

boost::shared_ptr<Build> buildOf(const std::string& productId, const std::string& productName) {
  const auto product = boost::make_shared<Product>(productId, productName);
  const auto release = boost::make_shared<Release>(product, productId + "-1", "", "1.0", "0.1");
  return catalogue_test::holdingRelease(
      boost::make_shared<Build>(release, "Linux", "Debian", "12", "x86_64", "", "", "b.inf3", ""));
}

InstTypesData::type_t type(const std::string& name, int kind) {
  InstTypesData::type_t t;
  t.name = name;
  t.description = name + " set";
  t.kind = kind;
  return t;
}

// Products keep their first registration's place; a second build of a
// product adds a second set to the same entry; lookups ignore case and find
// the first of a name, so a declared "FULL" wins over the built-in "Full".
TEST(InstTypesData, RegistrationAndLookup) {
  InstTypesData data;
  const auto tarvo = buildOf("tarvo", "Tarvo");
  const auto other = buildOf("other", "Other");
  data.add(*tarvo, type("FULL", 0));
  data.add(*tarvo, type("Full", 1));
  data.add(*other, type("Full", 1));
  data.add(*tarvo, type("Custom", 2));
  data.add(*buildOf("tarvo", "Tarvo again"), type("Full", 1));

  ASSERT_EQ(data.products.size(), 2u);
  EXPECT_EQ(data.products[0].id, "tarvo");
  EXPECT_EQ(data.products[0].name, "Tarvo");
  EXPECT_EQ(data.products[1].id, "other");
  InstTypesData::product_t& product = data.getProduct("tarvo");
  EXPECT_EQ(product.types.size(), 4u);
  for (const char* name : {"full", "Full", "fULL"}) EXPECT_EQ(product.getType(name).kind, 0) << name;
  EXPECT_EQ(product.getType("custom").description, "Custom set");
  EXPECT_EQ(data.getProduct("other").getType("FULL").kind, 1);
}

TEST(InstTypesData, WrongRequestsAreInternalErrors) {
  InstTypesData data;
  data.add(*buildOf("tarvo", "Tarvo"), type("Full", 1));
  struct Case {
    std::function<void()> request;
    std::string text;
  };
  const std::vector<Case> cases = {
      {[&] { data.getProduct("Tarvo"); }, "InstTypes data: can't get product by id='Tarvo'"},
      {[&] { data.getProduct("tarvo").getType(""); }, "InstTypes data: tname is empty in request"},
      {[&] { data.getProduct("tarvo").getType("nosuch"); },
       "InstTypes data: can't get install type from product: tarvo/nosuch"},
      {[&] { data.getProduct("tarvo").getType("Ful"); },
       "InstTypes data: can't get install type from product: tarvo/Ful"},
  };
  for (const Case& c : cases) {
    const auto e = core_test::thrown_error(c.request);
    ASSERT_TRUE(e) << c.text;
    EXPECT_EQ(e->getText(), c.text + "\n");
    EXPECT_EQ(core_test::codes(*e), (std::vector<int>{3, 1, 1, 3}));
  }
}

}  // namespace
