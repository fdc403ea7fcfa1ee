// The repository's lookups and indexes over small fixture repositories:
// names and versions, requirements and unresolved ones, declared and file
// conflicts, obsoletes, copies and cancellation during rebuilds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/version.h"
#include "packages/dependency.h"
#include "packages/intern.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using core_test::thrown_error;

// The file type bits decide how the file conflict test expects contents to be compared: as
// checksums for regular files, as targets for links, and not at all for directories.
const int kRegular = S_IFREG | 0644;
const int kDirectory = S_IFDIR | 0755;
const int kSymlink = S_IFLNK | 0777;

// A new package; `add` hands it to a repository.
Package* make(const char* name, const char* version, char type = 'b', const char* arch = "x86_64") {
  // Nothing owns the package until it is passed to add, so a result that is dropped would leak.
  Package* package = new Package(name, version);
  package->setType(type);
  package->setArch(arch);
  return package;
}

// The provide of its own name and version that every real package carries.
Package* self_provided(Package* package) {
  // For make("q", "1.0") this yields the provide "q = 1.0", which gives a versioned relation such
  // as "q < 2" something to match.
  std::ostringstream out;
  out << package->getName() << " = " << package->getVersion();
  package->addProvide(out.str());
  return package;
}

// The repository's package store takes the package over.
Package* add(Repository& repository, Package* package) {
  // The repository owns the package from here on. The returned pointer stays usable, and the tests
  // go on adding provides and requires through it before the first lookup builds an index.
  return repository.adoptPackage(std::unique_ptr<Package>(package), nullptr);
}

// Null prints as "(null)", so a table of expected lookup results can write a miss as an ordinary
// string.
std::string text(const Package* package) {
  if (package == nullptr) return "(null)";
  std::ostringstream out;
  out << *package;
  return out.str();
}

// The packages of a range, printed and sorted.
template <typename Range>
std::vector<std::string> names(const Range& range) {
  // Walks an iterator pair whose elements carry the package in their second part. Sorting makes
  // the result independent of the index order; in_order is the variant for tests where that order
  // matters.
  std::vector<std::string> result;
  for (auto it = range.first; it != range.second; ++it) result.push_back(text(it->second));
  std::sort(result.begin(), result.end());
  return result;
}

// The owners of a provides range, printed and sorted.
std::vector<std::string> owners(const Repository::provides_range_t& range) {
  // Elements of a provides range are pointers to dependencies, so the package is reached through
  // getOwner and not through a second part.
  std::vector<std::string> result;
  for (auto it = range.first; it != range.second; ++it) result.push_back(text((*it)->getOwner()));
  std::sort(result.begin(), result.end());
  return result;
}

// getRequire returns null past the last entry, and that ends the loop. Reading the list anew each
// time lets a test see requirements that a rebuild has dropped.
std::vector<std::string> requires_of(const Package& package) {
  std::vector<std::string> result;
  for (std::size_t i = 0; const Dependency* require = package.getRequire(i); ++i) {
    std::ostringstream out;
    out << *require;
    result.push_back(out.str());
  }
  return result;
}

TEST(RepositoryLookups, EmptyRepositoryAnswersNothingAndOnlyLogsItsRebuilds) {
  core_test::LogTail tail;
  Repository repository;
  // Never added to the repository: the lookups by package must give an empty range for an object
  // they do not know.
  Package stranger("stranger", "1.0");
  DependencyLogical requirement("stranger", nullptr);

  EXPECT_THAT(names(repository.getPackagesByName(intern("stranger"))), IsEmpty());
  EXPECT_EQ(repository.findSystemPackage(intern("stranger")), nullptr);
  EXPECT_EQ(repository.findNewestPackage("stranger"), nullptr);
  EXPECT_EQ(repository.findPackage(intern("stranger"), Version("1.0"), "x86_64"), nullptr);
  EXPECT_THAT(owners(repository.findProviders(requirement)), IsEmpty());
  EXPECT_THAT(names(repository.getRequirers(&stranger)), IsEmpty());
  EXPECT_THAT(names(repository.getConflicts(&stranger)), IsEmpty());
  EXPECT_THAT(names(repository.getConflictedBy(&stranger)), IsEmpty());
  EXPECT_FALSE(repository.conflicts(&stranger, &stranger));
  EXPECT_THAT(names(repository.getObsoletedBy(&stranger)), IsEmpty());
  EXPECT_THAT(names(repository.getObsoleters(&stranger)), IsEmpty());
  EXPECT_TRUE(repository.unresolved().empty());

  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr(" (update package names cache) "));
  EXPECT_THAT(log, HasSubstr("Regenerate packages provides cache.\n"));
  EXPECT_THAT(log, HasSubstr("Resolve requires dependencies in repository.\n"));
  EXPECT_THAT(log, HasSubstr("(regen conflicts cache) "));
  EXPECT_THAT(log, HasSubstr("(regen obsoletes cache) "));
  // With no packages there is no requirement that could go unresolved, so the rebuilds must stay
  // free of warnings.
  EXPECT_THAT(log, Not(HasSubstr("Warning")));
}

TEST(RepositoryLookups, ServesAsTheCataloguesSystemLookup) {
  Repository repository;
  // A reference to the same object through its interface. The lookups below must see packages that
  // were added after the reference was taken.
  const SystemPackageLookup& lookup = repository;
  EXPECT_EQ(lookup.findSystemPackage(intern("tarvo-core")), nullptr);
  repository.getBriefInfo();  // no source: nothing to read
  Package* installed = add(repository, make("tarvo-core", "12.0", 's'));
  // The higher version is of type 'b', and the lookup must still return the 's' package.
  add(repository, make("tarvo-core", "13.0", 'b'));
  EXPECT_EQ(lookup.findSystemPackage(intern("tarvo-core")), installed);
  EXPECT_EQ(lookup.getPkgVersionFromSystemDirectly("tarvo-core"), "");
}

TEST(RepositoryLookups, InstalledNewestAndExactPackagesByName) {
  Repository repository;
  Package* installed = add(repository, make("foo", "1.0", 's'));
  Package* offered = add(repository, make("foo", "2.0", 'b'));
  // Version 1.5 comes after 2.0, so findNewestPackage cannot simply take the last one added, and
  // "bar" 9.0 must not count for "foo".
  add(repository, make("foo", "1.5", 'u', "i386"));
  add(repository, make("bar", "9.0", 's'));

  EXPECT_EQ(repository.findSystemPackage(intern("foo")), installed);
  EXPECT_EQ(repository.findNewestPackage("foo"), offered);

  const struct {
    const char* version;
    const char* arch;
    const char* expected;
  } cases[] = {
      {"2.0", "x86_64", "foo-2.0.x86_64"},
      {"1.5", "i386", "foo-1.5.i386"},
      {"1.5", "x86_64", "(null)"},  // equal version, other arch
      {"3.0", "x86_64", "(null)"},
      {"1.0", "x86_64", "foo-1.0.x86_64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(repository.findPackage(intern("foo"), Version(c.version), c.arch)), c.expected)
        << c.version << " " << c.arch;
  }

  // An addition marks the name index stale: the next lookup sees it.
  EXPECT_EQ(names(repository.getPackagesByName(intern("foo"))).size(), 3u);
  // Now two 's' packages share the name, 1.0 and 3.0, and the lookup is expected to give the 3.0
  // one.
  Package* newer = add(repository, make("foo", "3.0", 's'));
  EXPECT_EQ(names(repository.getPackagesByName(intern("foo"))).size(), 4u);
  EXPECT_EQ(repository.findSystemPackage(intern("foo")), newer);
}

// The owners of a provides range in the order the lookup gives them.
std::vector<std::string> ownersInOrder(const Repository::provides_range_t& range) {
  // Unsorted on purpose, unlike owners: the order of the providers is what the tests using it
  // check.
  std::vector<std::string> result;
  for (auto it = range.first; it != range.second; ++it) result.push_back(text((*it)->getOwner()));
  return result;
}

TEST(RepositoryProvides, ProvidesOfANameComeLatestListedFirstAndEachNameAlone) {
  Repository repository;
  Package* one = add(repository, make("one", "1.0"));
  one->addProvide("api = 1");
  one->addProvide("api = 2");  // twice from one package: both are listed
  one->addProvide("/usr/bin/api");
  Package* two = add(repository, make("two", "1.0"));
  two->addProvide("other");
  two->addProvide("api");
  // A logical capability spelt like a path is another name than the file.
  two->addProvide(new DependencyLogical("/usr/bin/api", two));
  Package* three = add(repository, make("three", "1.0"));
  // The provide's relation plays no part here: a question for plain "api" lists "api", "api = 1",
  // "api = 2" and "api > 0" alike.
  three->addProvide("api > 0");

  const DependencyLogical api("api", nullptr);
  EXPECT_THAT(ownersInOrder(repository.findProviders(api)),
              ElementsAre("three-1.0.x86_64", "two-1.0.x86_64", "one-1.0.x86_64", "one-1.0.x86_64"));
  // Matches the provide that "one" gave as the string "/usr/bin/api", so a provide spelt as a path
  // became a file dependency. The logical one of "two" has to be built explicitly.
  const DependencyFile file("/usr/bin/api", 0, "", nullptr);
  EXPECT_THAT(ownersInOrder(repository.findProviders(file)), ElementsAre("one-1.0.x86_64"));
  const DependencyLogical pathName("/usr/bin/api", nullptr);
  EXPECT_THAT(ownersInOrder(repository.findProviders(pathName)), ElementsAre("two-1.0.x86_64"));
  // Shares its beginning with "api", so a comparison that stopped at the shorter length would
  // wrongly find providers.
  EXPECT_THAT(ownersInOrder(repository.findProviders(DependencyLogical("apis", nullptr))), IsEmpty());

  // A package added later is indexed at the next lookup, in front; a copy
  // that adds one sees it, the original does not.
  add(repository, make("four", "1.0"))->addProvide("api");
  // Copied after "four" was added but before any lookup indexed it. Original and copy must each
  // bring their index up to date for themselves, and "five" may show up in the copy alone.
  Repository copy(repository);
  add(copy, make("five", "1.0"))->addProvide("api");
  EXPECT_THAT(ownersInOrder(repository.findProviders(api)),
              ElementsAre("four-1.0.x86_64", "three-1.0.x86_64", "two-1.0.x86_64", "one-1.0.x86_64",
                          "one-1.0.x86_64"));
  EXPECT_THAT(ownersInOrder(copy.findProviders(api)),
              ElementsAre("five-1.0.x86_64", "four-1.0.x86_64", "three-1.0.x86_64", "two-1.0.x86_64",
                          "one-1.0.x86_64", "one-1.0.x86_64"));
}

TEST(RepositoryProvides, ThousandsOfNamesEachFindTheirOwnProviders) {
  // Enough names that the index grows several times while it is built.
  Repository repository;
  constexpr int kNames = 5000;
  for (int i = 0; i < kNames; ++i) {
    const std::string name = "cap" + std::to_string(i);
    add(repository, make(("pkg" + std::to_string(i)).c_str(), "1.0"))->addProvide(name);
    // Every seventh name gets a second provider. It is listed later and therefore comes first: for
    // i = 14 the answer is alt14, pkg14, and for i = 15 just pkg15.
    if (i % 7 == 0) add(repository, make(("alt" + std::to_string(i)).c_str(), "1.0"))->addProvide(name);
  }
  for (int i = 0; i < kNames; ++i) {
    const DependencyLogical wanted(("cap" + std::to_string(i)).c_str(), nullptr);
    std::vector<std::string> expected;
    if (i % 7 == 0) expected.push_back("alt" + std::to_string(i) + "-1.0.x86_64");
    expected.push_back("pkg" + std::to_string(i) + "-1.0.x86_64");
    // ASSERT ends the test at the first wrong name instead of printing thousands of failures.
    ASSERT_EQ(ownersInOrder(repository.findProviders(wanted)), expected) << "cap" << i;
  }
}

TEST(RepositoryRequires, MatchesProvidersAndRecordsWhatNothingProvides) {
  core_test::LogTail tail;
  Repository repository;
  // Satisfied only by its own provide: the requirement is dropped.
  Package* self = add(repository, make("self", "1.0"));
  self->addRequire("self-feature");
  self->addRequire("lib >= 1");
  // The package provides "self-feature" itself, so the rebuild removes that requirement. What was
  // entry 1, "lib >= 1", then becomes entry 0.
  self->addProvide("self-feature = 1.0");
  // Satisfied only by another package of the same name: unresolved.
  Package* bee = add(repository, make("bee", "1.0"));
  bee->addRequire("bee-extra");
  add(repository, make("bee", "2.0"))->addProvide("bee-extra");
  // Nothing provides it: warned and recorded, but not for installed ones.
  Package* lonely = add(repository, make("lonely", "1.0"));
  lonely->addRequire("missing");
  // Both requirements fail, but the expected result below holds one entry for the package, and it
  // names the later of the two.
  lonely->addRequire("also-missing");
  Package* installed = add(repository, make("installed", "1.0", 's'));
  installed->addRequire("missing");
  // Two matching provides of one package: both pairs in requiresIndex, one
  // pair in requirersIndex.
  Package* lib = add(repository, make("lib", "2.0"));
  lib->addProvide("lib = 1");
  // "lib >= 1" matches both "lib = 1" and "lib = 2", so its resolved list has two entries with the
  // same owner, followed by the null that ends it.
  lib->addProvide("lib = 2");

  repository.resolveRequires();

  EXPECT_THAT(requires_of(*self), ElementsAre("lib >= 1"));
  const Dependency* libRequire = self->getRequire(0);
  ASSERT_NE(libRequire->getResolved(0), nullptr);
  EXPECT_EQ(libRequire->getResolved(0)->getOwner(), lib);
  EXPECT_EQ(libRequire->getResolved(1)->getOwner(), lib);
  EXPECT_EQ(libRequire->getResolved(2), nullptr);
  EXPECT_THAT(names(repository.getRequirers(lib)), ElementsAre("self-1.0.x86_64"));

  std::vector<std::string> unresolved;
  for (const auto& entry : repository.unresolved()) {
    std::ostringstream out;
    out << *entry.first << " " << *entry.second;
    unresolved.push_back(out.str());
  }
  // Sorted before the comparison, so the test does not depend on the order in which unresolved()
  // holds its entries.
  std::sort(unresolved.begin(), unresolved.end());
  EXPECT_THAT(unresolved, ElementsAre("bee-1.0.x86_64 bee-extra", "lonely-1.0.x86_64 also-missing"));

  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("Warning: unresolved requires 'missing' from lonely-1.0.x86_64\n"));
  // Installed packages are warned about like the others; the difference is that they are missing
  // from the unresolved list above.
  EXPECT_THAT(log, HasSubstr("Warning: unresolved requires 'missing' from installed-1.0.x86_64\n"));
  EXPECT_THAT(log, HasSubstr("Warning: unresolved requires 'bee-extra' from bee-1.0.x86_64\n"));

  // Once the missing provider is there, the next rebuild drops the entry.
  add(repository, make("provider", "1.0"))->addProvide("also-missing");
  // "lonely" needs both names, so the second provider is required too before its entry can go.
  add(repository, make("provider2", "1.0"))->addProvide("missing");
  // This lookup triggers the rebuild after the additions and has to come before the two checks of
  // unresolved().
  EXPECT_THAT(names(repository.getRequirers(lib)), ElementsAre("self-1.0.x86_64"));
  EXPECT_EQ(repository.unresolved().count(lonely), 0u);
  // The provider of "bee-extra" is still another package named "bee", so this entry stays.
  EXPECT_EQ(repository.unresolved().count(bee), 1u);
}

TEST(RepositoryRequires, RequiresIndexKeepsDuplicatesAndRequirersHoldEachPairOnce) {
  Repository repository;
  Package* lib = add(repository, make("lib", "2.0"));
  lib->addProvide("lib = 1");
  lib->addProvide("lib = 2");
  Package* user = add(repository, make("user", "1.0"));
  user->addRequire("lib >= 1");
  user->addRequire("lib");
  Package* other = add(repository, make("other", "1.0"));
  // Matches "lib = 1" but not "lib = 2". The package still counts as a requirer of lib, on the
  // strength of one matching provide.
  other->addRequire("lib < 2");

  EXPECT_THAT(names(repository.getRequirers(lib)), ElementsAre("other-1.0.x86_64", "user-1.0.x86_64"));
  // "lib >= 1" and "lib" each matched both provides: four resolved entries.
  std::size_t resolved = 0;
  for (std::size_t i = 0; const Dependency* require = user->getRequire(i); ++i) {
    // The resolved list ends with null. Two requirements times two matching provides give four
    // entries, while getRequirers names "user" once.
    for (std::size_t j = 0; require->getResolved(j) != nullptr; ++j) {
      EXPECT_EQ(require->getResolved(j)->getOwner(), lib);
      ++resolved;
    }
  }
  EXPECT_EQ(resolved, 4u);
  EXPECT_TRUE(user->requiresPackage(*lib));
}

// The packages of a range, printed, in the range's order.
template <typename Range>
std::vector<std::string> in_order(const Range& range) {
  // Same walk as names but without the sort, for tests that check the order of the range.
  std::vector<std::string> result;
  for (auto it = range.first; it != range.second; ++it) result.push_back(text(it->second));
  return result;
}

TEST(RepositoryRequires, RequirersComeInListOrderOnceEachWhateverTheCountOfProviders) {
  Repository repository;
  // Providers made before and after their requirers, so that neither the
  // addresses nor the list order sort the index by accident.
  std::vector<Package*> libs;
  for (int i = 0; i < 20; ++i) libs.push_back(add(repository, make(("lib" + std::to_string(i)).c_str(), "1.0")));
  Package* late = nullptr;
  std::vector<Package*> users;
  for (const char* name : {"zeta", "alpha", "mid"}) users.push_back(add(repository, make(name, "1.0")));
  for (int i = 20; i < 45; ++i) libs.push_back(add(repository, make(("lib" + std::to_string(i)).c_str(), "1.0")));
  // The last of 45 providers, lib44. It is the one all three users need, and so the one whose
  // requirers have an order to check.
  late = libs.back();
  for (Package* lib : libs) lib->addProvide(std::string(lib->getName()) + " = 1.0");
  // "zeta" needs every provider, twice over for the last one; "alpha" the
  // last provider only; "mid" the last one by two requirements.
  for (Package* lib : libs) users[0]->addRequire(lib->getName());
  // A second requirement on the same provider: "zeta" now has 46 requirements for 45 libraries and
  // must still appear once among lib44's requirers.
  users[0]->addRequire(std::string(late->getName()) + " >= 1");
  users[1]->addRequire(late->getName());
  users[2]->addRequire(late->getName());
  users[2]->addRequire(std::string(late->getName()) + " = 1.0");

  // Order of addition, which differs from alphabetical order, so a range sorted by name would fail
  // here.
  EXPECT_THAT(in_order(repository.getRequirers(late)),
              ElementsAre("zeta-1.0.x86_64", "alpha-1.0.x86_64", "mid-1.0.x86_64"));
  for (Package* lib : libs) {
    if (lib == late) continue;
    EXPECT_THAT(in_order(repository.getRequirers(lib)), ElementsAre("zeta-1.0.x86_64")) << lib->getName();
  }
  EXPECT_THAT(in_order(repository.getRequirers(users[0])), IsEmpty());
  // A null package is a permitted question and gives an empty range.
  EXPECT_THAT(in_order(repository.getRequirers(nullptr)), IsEmpty());
}

TEST(RepositoryObsoletes, RemoverAddedAfterIndexingJoinsBehindTheOthersInItsCopyOnly) {
  Repository repository;
  Package* old = add(repository, make("old", "1.0"));
  old->addProvide("old = 1.0");
  Package* first = add(repository, make("first", "1.0"));
  first->addObsolete("old");
  Package* second = add(repository, make("second", "1.0"));
  second->addObsolete("old < 2");
  // This lookup also builds the obsoletes index, so the copy below is taken with the index in
  // place and the remover has to join it.
  ASSERT_THAT(in_order(repository.getObsoleters(old)), ElementsAre("first-1.0.x86_64", "second-1.0.x86_64"));

  Repository copy(repository);
  Package* dummy = copy.addRemoverFor("old");
  // The remover comes after both packages that were indexed before it, and their order is
  // unchanged.
  EXPECT_THAT(in_order(copy.getObsoleters(old)),
              ElementsAre("first-1.0.x86_64", "second-1.0.x86_64", text(dummy)));
  EXPECT_THAT(in_order(copy.getObsoletedBy(dummy)), ElementsAre("old-1.0.x86_64"));
  EXPECT_THAT(in_order(repository.getObsoleters(old)), ElementsAre("first-1.0.x86_64", "second-1.0.x86_64"));
  // The original does not know the copy's remover and answers with an empty range, so the addition
  // did not leak through a shared index.
  EXPECT_THAT(in_order(repository.getObsoletedBy(dummy)), IsEmpty());
}

TEST(RepositoryConflicts, DeclaredConflictIsIndexedInBothDirections) {
  Repository repository;
  Package* p = add(repository, make("p", "1.0"));
  // Matches the provide "q = 1.0" of the first q but not "q = 3.0" of the second.
  p->addConflict("q < 2");
  Package* q1 = add(repository, self_provided(make("q", "1.0")));
  Package* q3 = add(repository, self_provided(make("q", "3.0")));

  EXPECT_THAT(names(repository.getConflicts(p)), ElementsAre("q-1.0.x86_64"));
  EXPECT_THAT(names(repository.getConflictedBy(q1)), ElementsAre("p-1.0.x86_64"));
  EXPECT_TRUE(repository.conflicts(p, q1));
  // A declared conflict has a direction: p names q, and asking the other way round gives false.
  // For conflicts by files both directions hold.
  EXPECT_FALSE(repository.conflicts(q1, p));
  EXPECT_FALSE(repository.conflicts(p, q3));
  EXPECT_THAT(names(repository.getConflictedBy(q3)), IsEmpty());
}

TEST(RepositoryConflicts, SharedFilesConflictOnlyWhenTheirContentsDiffer) {
  const std::string md5a = "0123456789abcdef0123456789abcdef";
  const std::string md5b = "fedcba9876543210fedcba9876543210";
  // A checksum of nothing but zeros counts as absent: the table expects no conflict between it and
  // an empty one.
  const std::string zero(32, '0');
  // SHA-256 digests, as current package tools write file digests: two that
  // share their first half, and one whose first half is md5a's digits.
  const std::string shaA = md5b + md5a;
  // Has the same first 32 digits as shaA and differs after them, so comparing 32 digits alone
  // would miss the conflict.
  const std::string shaB = md5b + md5b;
  const std::string shaOfMd5Digits = md5a + md5b;
  // The first package is a-1.0.x86_64 in each row; a row describes the second one. With equal
  // names, the files count as a conflict where version and arch both differ: a-2.0.i386 conflicts,
  // while a-1.0.i386 and a-2.0.x86_64 do not.
  const struct {
    const char* what;
    const char* name2;
    const char* version2;
    const char* arch2;
    int mode;
    // A checksum for regular files and a target for links. For the directory row the contents
    // differ, and the expected result is still no conflict.
    std::string content1, content2;
    bool conflict;
  } cases[] = {
      {"other checksum", "b", "1.0", "x86_64", kRegular, md5a, md5b, true},
      {"equal checksum", "b", "1.0", "x86_64", kRegular, md5a, md5a, false},
      {"SHA-256 checksums that differ in their second half", "b", "1.0", "x86_64", kRegular, shaA, shaB, true},
      {"equal SHA-256 checksum", "b", "1.0", "x86_64", kRegular, shaA, shaA, false},
      // Digests of two kinds say nothing about equal contents.
      {"an MD5 and a SHA-256 that begins with its digits", "b", "1.0", "x86_64", kRegular, md5a, shaOfMd5Digits,
       true},
      {"zero checksum and none", "b", "1.0", "x86_64", kRegular, zero, "", false},
      {"same link target", "b", "1.0", "x86_64", kSymlink, "/t1", "/t1", false},
      {"other link target", "b", "1.0", "x86_64", kSymlink, "/t1", "/t2", true},
      {"directory", "b", "1.0", "x86_64", kDirectory, "", "/x", false},
      {"one version, two archs", "a", "1.0", "i386", kRegular, md5a, md5b, false},
      {"other version, same arch", "a", "2.0", "x86_64", kRegular, md5a, md5b, false},
      {"other version, other arch", "a", "2.0", "i386", kRegular, md5a, md5b, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    core_test::LogTail tail;
    // A fresh repository and log for each row, so that neither packages nor warnings of an earlier
    // row can satisfy the checks.
    Repository repository;
    Package* first = add(repository, make("a", "1.0"));
    first->addProvide(new DependencyFile("/usr/share/x", c.mode, c.content1, first));
    Package* second = add(repository, make(c.name2, c.version2, 'b', c.arch2));
    second->addProvide(new DependencyFile("/usr/share/x", c.mode, c.content2, second));

    EXPECT_EQ(repository.conflicts(first, second), c.conflict);
    // Both packages carry the file, so the answer must not depend on which is asked about first.
    EXPECT_EQ(repository.conflicts(second, first), c.conflict);
    EXPECT_EQ(names(repository.getConflictedBy(second)).size(), c.conflict ? 1u : 0u);
    if (c.conflict) {
      EXPECT_THAT(tail.text(), HasSubstr("Warning: packages conflict by files detected: package " + text(first) +
                                         "\n  conflict with package " + text(second) +
                                         "\n  both have file /usr/share/x with different md5 sum.\n"));
    }
  }
}

TEST(RepositoryObsoletes, ObsoletesMatchProvidesButNeverTheOwnName) {
  Repository repository;
  Package* a = add(repository, make("a", "2.0"));
  // "olderA" provides "a = 1.0" and would match, but it bears the obsoleting package's own name
  // and is left out.
  a->addObsolete("a");
  a->addObsolete("old");
  Package* olderA = add(repository, self_provided(make("a", "1.0", 's')));
  Package* renamed = add(repository, make("b", "1.0", 's'));
  // Matched through its provide although its name is "b", so obsoletes go by provides and not by
  // package names here.
  renamed->addProvide("old");
  Package* old = add(repository, self_provided(make("old", "0.5", 's')));

  EXPECT_THAT(names(repository.getObsoletedBy(a)), ElementsAre("b-1.0.x86_64", "old-0.5.x86_64"));
  EXPECT_THAT(names(repository.getObsoleters(renamed)), ElementsAre("a-2.0.x86_64"));
  EXPECT_THAT(names(repository.getObsoleters(old)), ElementsAre("a-2.0.x86_64"));
  EXPECT_THAT(names(repository.getObsoleters(olderA)), IsEmpty());
}

TEST(RepositoryCopy, SharesPackagesButKeepsItsOwnAdditionsAndIndexes) {
  Repository original;
  Package* user = add(original, make("user", "1.0"));
  user->addRequire("user-self");
  user->addRequire("lib");
  user->addProvide("user-self");
  add(original, self_provided(make("lib", "1.0")));
  // Builds the original's name index before the copy is made. The copy must find "extra" and the
  // original must not, so the two cannot share the index.
  ASSERT_THAT(names(original.getPackagesByName(intern("lib"))), ElementsAre("lib-1.0.x86_64"));

  Repository copy(original);
  // Compares pointers: the copy lists the same package objects, not duplicates of them.
  EXPECT_EQ(copy.pkgList(), original.pkgList());
  add(copy, make("extra", "1.0"));
  copy.addRemoverFor("lib");
  EXPECT_THAT(names(copy.getPackagesByName(intern("extra"))), ElementsAre("extra-1.0.x86_64"));
  EXPECT_THAT(names(original.getPackagesByName(intern("extra"))), IsEmpty());
  EXPECT_EQ(original.pkgList().size(), 2u);
  EXPECT_TRUE(original.removers().empty());
  EXPECT_EQ(copy.removers().size(), 1u);

  // The requires rebuild of the copy changes the shared package object.
  copy.resolveRequires();
  // Read through the original although the copy did the rebuild: dropping "user-self" changed the
  // one object both of them list.
  EXPECT_THAT(requires_of(*original.pkgList()[0]), ElementsAre("lib"));
  // The original's own requires index is still to be built.
  EXPECT_THAT(names(original.getRequirers(original.pkgList()[1])), ElementsAre("user-1.0.x86_64"));

  // The other way round: a requires rebuild of the original is seen through
  // a copy taken before it. The copy's own provider of "tool" takes no part
  // in the original's rebuild.
  Repository first;
  Package* client = add(first, make("client", "1.0"));
  client->addRequire("client-self");
  client->addRequire("tool");
  client->addProvide("client-self");
  Package* tool = add(first, self_provided(make("tool", "1.0")));
  Repository second(first);
  Package* newerTool = add(second, self_provided(make("tool", "2.0")));
  // The same object as client, reached through the copy, so the checks below show what a holder of
  // the copy sees.
  const Package* shared = second.pkgList()[0];
  ASSERT_EQ(shared, client);
  // Making the copy resolved nothing; both requirements are still there until the first rebuild.
  EXPECT_THAT(requires_of(*shared), ElementsAre("client-self", "tool"));

  first.resolveRequires();
  EXPECT_THAT(requires_of(*shared), ElementsAre("tool"));
  const Dependency* toolRequire = shared->getRequire(0);
  ASSERT_NE(toolRequire->getResolved(0), nullptr);
  EXPECT_EQ(toolRequire->getResolved(0)->getOwner(), tool);
  // A single match: tool 2.0 belongs to the copy and must not turn up in a list filled by the
  // original.
  EXPECT_EQ(toolRequire->getResolved(1), nullptr);

  // The copy's own rebuild refills the shared list from its own packages.
  EXPECT_THAT(names(second.getRequirers(newerTool)), ElementsAre("client-1.0.x86_64"));
  std::vector<const Package*> resolvedOwners;
  // Uses the requirement pointer taken before the copy's rebuild. The list now names both tools,
  // whereas after the original's rebuild it named one.
  for (std::size_t j = 0; const Dependency* provide = toolRequire->getResolved(j); ++j) {
    resolvedOwners.push_back(provide->getOwner());
  }
  EXPECT_THAT(resolvedOwners, ::testing::UnorderedElementsAre(tool, newerTool));
}

TEST(RepositoryCancel, CancelledRebuildsThrowAndResumeAsStated) {
  Repository repository;
  Package* lib = add(repository, make("lib", "1.0"));
  lib->addProvide("lib-api");
  add(repository, make("user", "1.0"))->addRequire("lib-api");
  DependencyLogical api("lib-api", nullptr);

  // The provides rebuild stays stale and runs again with the next lookup.
  Progress::requestCancel(0);
  // The cancel request takes effect inside the rebuild that this lookup starts, so the lookup
  // itself throws.
  const auto cancelled = thrown_error([&] { repository.findProviders(api); });
  // The request is static state, not bound to this repository. Left in place, it could also stop
  // the rebuild that is meant to succeed next.
  Progress::resetCancel();
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->getClass(), 2);
  EXPECT_THAT(cancelled->getText(), HasSubstr("Interrupted by user"));
  {
    core_test::LogTail tail;
    EXPECT_THAT(owners(repository.findProviders(api)), ElementsAre("lib-1.0.x86_64"));
    EXPECT_THAT(tail.text(), HasSubstr("Regenerate packages provides cache.\n"));
  }

  // The requires rebuild keeps what it built and is not stale afterwards.
  Progress::requestCancel(0);
  // The provides index is fresh by now, so the interruption hits the requires rebuild itself.
  const auto interrupted = thrown_error([&] { repository.resolveRequires(); });
  Progress::resetCancel();
  ASSERT_TRUE(interrupted.has_value());
  EXPECT_EQ(interrupted->getClass(), 2);
  // Started after the interrupted rebuild, so that its message cannot be mistaken for a second one
  // caused by the lookup below.
  core_test::LogTail tail;
  // "user" does require lib-api, yet the range is empty: the lookup takes the interrupted index as
  // it stands and does not build it again.
  EXPECT_THAT(names(repository.getRequirers(lib)), IsEmpty());
  EXPECT_THAT(tail.text(), Not(HasSubstr("Resolve requires dependencies")));
  // An explicit call rebuilds even though the index does not count as stale. After a cancellation
  // this is how the missing entries come back.
  repository.resolveRequires();
  EXPECT_THAT(names(repository.getRequirers(lib)), ElementsAre("user-1.0.x86_64"));
}

}  // namespace
