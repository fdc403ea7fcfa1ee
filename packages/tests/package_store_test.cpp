// Who frees a package: the store that a repository and its copies share
// frees each package it was handed exactly once, when the last repository
// of the family goes, whatever the order the family is destroyed in; until
// then every package stays readable, also after it left a list or lost its
// source. A package only listed with addPackage stays its owner's. The
// sanitized build runs this program with leak detection on, so a package
// freed twice, read after it was freed or never freed fails it there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/package.h"
#include "packages/package_store.h"
#include "packages/repository.h"
#include "packages/source.h"

namespace {

using ::testing::ElementsAre;

// A package that counts its destruction.
class Counted : public Package {
 public:
  Counted(const std::string& name, int* freed) : Package(name, "1.0"), freed_(freed) {}
  ~Counted() override { ++*freed_; }

 private:
  int* freed_;
};

std::unique_ptr<Package> counted(const std::string& name, int* freed) {
  return std::unique_ptr<Package>(new Counted(name, freed));
}

class NamedSource : public Source {
 public:
  explicit NamedSource(Repository* repository) : Source(repository) {}
  void doGetBrief() override {}
  void doGetFull() override {}
};

std::vector<std::string> names(const std::vector<const Package*>& packages) {
  std::vector<std::string> result;
  for (const Package* package : packages) result.push_back(package->getName());
  return result;
}

TEST(PackageStore, FreesWhatItAdoptedWithItself) {
  int freed = 0;
  {
    PackageStore store;
    Package* one = store.adopt(counted("one", &freed));
    store.adopt(counted("two", &freed));
    EXPECT_EQ(store.adopt(nullptr), nullptr);
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(std::string(one->getName()), "one");
    EXPECT_EQ(freed, 0);
  }
  EXPECT_EQ(freed, 2);
}

// An original, its copy and a copy of the copy, each adding packages of its
// own in every way a repository takes one in (a handed package, a cache
// block, a dummy remover), then destroyed in each of the six orders.
TEST(PackageStore, ARepositoryFamilyFreesEveryPackageOnceWhenItsLastMemberGoes) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    SCOPED_TRACE("destroyed in the order " + std::to_string(order[0]) + std::to_string(order[1]) +
                 std::to_string(order[2]));
    int freed = 0;
    std::array<std::unique_ptr<Repository>, 3> family;
    family[0].reset(new Repository);
    std::vector<const Package*> held;
    held.push_back(family[0]->adoptPackage(counted("original", &freed), nullptr));
    {
      core_test::TextStream block("N:cached\nV:1.0\nA:x86_64\nX:\n");
      family[0]->addFromCache(block.file, 's', Repository::add_all, nullptr);
      held.push_back(family[0]->pkgList().back());
    }
    family[1].reset(new Repository(*family[0]));
    held.push_back(family[1]->adoptPackage(counted("copy", &freed), nullptr));
    held.push_back(family[1]->addRemoverFor("cached"));
    family[2].reset(new Repository(*family[1]));
    held.push_back(family[2]->adoptPackage(counted("copy-of-copy", &freed), nullptr));
    {
      // A duplicate under keep_existing is freed at once; a replaced one
      // stays, as removed.
      core_test::TextStream again("N:cached\nV:1.0\nA:x86_64\nX:\n");
      family[2]->addFromCache(again.file, 's', Repository::keep_existing, nullptr);
      core_test::TextStream replacing("N:cached\nV:1.0\nA:x86_64\nX:\n");
      family[2]->addFromCache(replacing.file, 's', Repository::replace_same_source, nullptr);
      // The new record takes the place of the one it replaces.
      held.push_back(family[2]->pkgList()[1]);
    }
    EXPECT_NE(held[5], held[1]);
    EXPECT_EQ(family[2]->pkgList().size(), 5u);
    EXPECT_EQ(family[2]->removedPackages().count(held[1]), 1u);

    for (std::size_t i = 0; i < 2; ++i) {
      family[order[i]].reset();
      // Every package is still there, whoever added it.
      EXPECT_THAT(names(held), ElementsAre("original", "cached", "copy", "dummy_obsoleter_cached",
                                           "copy-of-copy", "cached"));
      EXPECT_EQ(freed, 0);
    }
    family[order[2]].reset();
    EXPECT_EQ(freed, 3);
  } while (std::next_permutation(order.begin(), order.end()));
}

// The fuzz targets copy one long-lived empty repository for every input:
// each copy frees what it read when it goes.
TEST(PackageStore, CopiesOfARepositoryThatOwnsNothingFreeTheirPackagesEachWithItself) {
  int freed = 0;
  const Repository empty;
  for (int round = 1; round <= 3; ++round) {
    {
      Repository copy(empty);
      copy.adoptPackage(counted("mine", &freed), nullptr);
      Repository copyOfCopy(copy);
      copyOfCopy.adoptPackage(counted("ours", &freed), nullptr);
    }
    EXPECT_EQ(freed, 2 * round);
  }
  EXPECT_TRUE(empty.pkgList().empty());
}

TEST(PackageStore, PackagesOfADestroyedSourceStayReadableUntilTheRepositoryGoes) {
  int freed = 0;
  {
    Repository repository;
    std::unique_ptr<NamedSource> source(new NamedSource(&repository));
    const Package* package = repository.adoptPackage(counted("sourced", &freed), source.get());
    Repository copy(repository);
    source.reset();
    EXPECT_TRUE(repository.pkgList().empty());
    EXPECT_EQ(package->getType(), 'z');
    EXPECT_EQ(package->getSource(), nullptr);
    // The copy was taken before: it still lists the package.
    EXPECT_EQ(copy.pkgList().front(), package);
    EXPECT_EQ(std::string(package->getName()), "sourced");
    EXPECT_EQ(freed, 0);
    // The copy goes first and leaves the source it still lists alone (it
    // was never registered with it).
  }
  EXPECT_EQ(freed, 1);
}

TEST(PackageStore, AListedPackageStaysWithItsOwner) {
  int freed = 0;
  const std::unique_ptr<Package> owned = counted("owned", &freed);
  {
    Repository repository;
    EXPECT_TRUE(repository.addPackage(owned.get(), nullptr));
    // A small repository over the packages of another one, as the
    // installers make it.
    Repository small;
    for (Package* package : repository.pkgList()) small.addPackage(package, nullptr);
    EXPECT_EQ(small.pkgList().size(), 1u);
  }
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(std::string(owned->getName()), "owned");
}

}  // namespace
