// The obsoletes rule on SuSE, whose rpm matches obsoletes against package
// names only. The rule is switched on once per process, hence this program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

using ::testing::HasSubstr;

TEST(RepositorySuse, ObsoleteOfAVirtualProvideIsIgnoredExceptForDummies) {
  Opsys::setOverrideOsName("SuSE");
  core_test::LogTail tail;
  Repository repository;
  const auto adoptNew = [&repository](const char* name) {
    return repository.adoptPackage(std::unique_ptr<Package>(new Package(name, "1.0")), nullptr);
  };
  Package* a = adoptNew("a");
  a->addObsolete("virtual");
  a->addObsolete("real");
  Package* b = adoptNew("b");
  b->addProvide("virtual");
  Package* real = adoptNew("real");
  real->addProvide("real = 1.0");

  const auto obsoleted = repository.getObsoletedBy(a);
  ASSERT_EQ(std::distance(obsoleted.first, obsoleted.second), 1);
  EXPECT_EQ(obsoleted.first->second, real);
  EXPECT_EQ(repository.getObsoleters(b).first, repository.getObsoleters(b).second);

  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("Warning: SuSE have patched rpm so obsoletes to virtual provides doesn't work. "));
  EXPECT_THAT(log, HasSubstr("Warning: ignore obsolete package b-1.0 by package a-1.0 because it not "
                             "supporting on this system\n"));

  // A dummy remover is not restricted to package names.
  Package* dummy = repository.addRemoverFor("virtual");
  const auto removed = repository.getObsoletedBy(dummy);
  ASSERT_EQ(std::distance(removed.first, removed.second), 1);
  EXPECT_EQ(removed.first->second, b);
  Opsys::resetProcessState();
}

}  // namespace
