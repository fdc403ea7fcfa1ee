// Clones of logical dependencies share their condition's version with the
// dependency they were cloned from. This program runs under
// AddressSanitizer: destroying the original and its clones in any order
// must neither free the version twice nor leave a clone reading freed
// memory.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/version.h"
#include "packages/dependency.h"
#include "packages/package.h"

namespace {

TEST(DependencyCloneUnderAsan, OriginalThenCloneAreDestroyedCleanly) {
  auto* original = new DependencyLogical("perl >= 1:5.8-2", nullptr);
  Dependency* clone = original->clone();
  Dependency* cloneOfClone = clone->clone();
  delete original;
  // The clone still reads the shared version.
  EXPECT_EQ(printed(*clone), "perl >= 1:5.8-2");
  EXPECT_EQ(static_cast<DependencyLogical*>(clone)->getVersion().getRelease(), "2");
  delete clone;
  EXPECT_EQ(printed(*cloneOfClone), "perl >= 1:5.8-2");
  delete cloneOfClone;
}

TEST(DependencyCloneUnderAsan, ClonesOfAPackagesRequirementOutliveThePackage) {
  auto* package = new Package("asan-owner", "1.0-1");
  package->addRequire("lib >= 2.0");
  std::vector<std::unique_ptr<Dependency>> clones;
  for (int i = 0; i < 3; ++i) clones.emplace_back(package->getRequire(0)->clone());
  delete package;
  DependencyLogical provide("lib = 2.1", nullptr);
  for (const auto& clone : clones) {
    EXPECT_TRUE(clone->matches(provide));
    EXPECT_EQ(printed(*clone), "lib >= 2.0");
  }
  clones.erase(clones.begin() + 1);
  clones.clear();
}

}  // namespace
