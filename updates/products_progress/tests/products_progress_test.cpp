// The per-release progress table: the registry of live objects and the
// package entries that the installation side writes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/tests/test_support.h"
#include "updates/products_progress/products_progress.h"

// The table keeps releases by shared pointer only; a name is all it reads.
class Release {
 public:
  explicit Release(std::string releaseName) : name(std::move(releaseName)) {}
  // add_product_package reads this member by name when the template is instantiated here, so
  // renaming it breaks the build.
  std::string name;
};

namespace {

using ::testing::HasSubstr;
using core_test::thrown_error;

// Formats a pointer through a stream just as the constructor and destructor logging does, so the
// strings can be compared.
std::string address(const void* object) {
  std::ostringstream out;
  out << object;
  return out.str();
}

TEST(ProductsProgress, RegistryHoldsTheOneLiveObject) {
  core_test::LogTail tail;
  // Holds only if no other test in the process has left an object alive.
  EXPECT_EQ(ProductsProgress::instance(), nullptr);
  std::string created;
  {
    ProductsProgress progress;
    // Saved now because the log is checked after the object is gone.
    created = address(&progress);
    EXPECT_EQ(ProductsProgress::instance(), &progress);
    {
      ProductsProgress second;
      // With two objects registered the set's size is 2, so the lookup throws.
      const auto failure = thrown_error([] { ProductsProgress::instance(); });
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getClass(), 3);
      // The 40 is the constant kSeveralInstancesLine, not the position of the throw, so the two
      // must change together.
      EXPECT_THAT(failure->getText(), HasSubstr("ProductsProgress, line 40."));
    }
    EXPECT_EQ(ProductsProgress::instance(), &progress);
  }
  EXPECT_EQ(ProductsProgress::instance(), nullptr);
  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("ProductsProgress::ProductsProgress(): _instance=" + created + "\n"));
  EXPECT_THAT(log, HasSubstr("ProductsProgress::~ProductsProgress(): this=" + created + "\n"));
}

TEST(ProductsProgress, EntriesAreReplacedByNameAndUnknownNamesIgnored) {
  core_test::LogTail tail;
  ProductsProgress progress;
  const boost::shared_ptr<Release> one(new Release("One"));
  const boost::shared_ptr<Release> two(new Release("Two"));
  progress.add_product_package(one, "pkg");
  progress.set_progress(1, "pkg");
  // Registered again for another release: release and stage are replaced.
  progress.add_product_package(two, "pkg");
  progress.set_progress(3, "never-registered");

  const auto table = progress.packages();
  // Both registrations share the key "pkg" and the unknown name added nothing, which leaves one
  // entry.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at("pkg").release, two);
  // The stage was 1 before the second registration, so 0 shows that it was reset.
  EXPECT_EQ(table.at("pkg").stage, 0);
  progress.set_progress(-10000, "pkg");
  // The earlier table is a copy and still holds 0, so a fresh one is needed to see the change.
  EXPECT_EQ(progress.packages().at("pkg").stage, -10000);

  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("ProductsProgress::add_product_package: 'One': pkg\n"));
  EXPECT_THAT(log, HasSubstr("ProductsProgress::add_product_package: 'Two': pkg\n"));
  // The ignored call is still logged, because set_progress logs before it looks up the name.
  EXPECT_THAT(log, HasSubstr("ProductsProgress::set_progress: never-registered stage 3\n"));
}

}  // namespace
