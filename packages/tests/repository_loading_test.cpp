// How packages enter and leave the repository: addPackage, package cache
// streams under the duplicate rules, the sources' registration, once-only
// reads and withdrawal, dummy removers and the direct version question.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "packages/intern.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/source.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using core_test::thrown_error;

using Stream = core_test::TextStream;

// Prints through Package's stream operator, so the tests below compare packages as strings:
// "alpha-1.0.x86_64" for one read with an arch, "partial-1.0" for one from adoptNew, which sets
// none. The pointer is dereferenced unchecked and must not be null.
std::string text(const Package* package) {
  std::ostringstream out;
  out << *package;
  return out.str();
}

// A new package handed to the repository's package store.
Package* adoptNew(Repository& repository, const char* name, Source* source = nullptr) {
  return repository.adoptPackage(std::unique_ptr<Package>(new Package(name, "1.0")), source);
}

// Keeps the list order, so a test that matches the result with ElementsAre checks positions as
// well as contents.
std::vector<std::string> listed(const Repository& repository) {
  std::vector<std::string> result;
  for (const Package* package : repository.pkgList()) result.push_back(text(package));
  return result;
}

// A source whose reads run given actions and are recorded in a shared
// journal, e.g. "one:brief".
class RecordingSource : public Source {
 public:
  // The base constructor registers the source with the repository: the tests find it in sources()
  // without any further call. The journal is borrowed and has to outlive the source.
  RecordingSource(Repository* repository, std::string name, std::vector<std::string>* journal)
      : Source(repository), name_(std::move(name)), journal_(journal) {}

  // The entry is written before the action runs, so a read that throws is recorded too. The retry
  // test relies on this to see "two:brief" twice.
  void doGetBrief() override {
    journal_->push_back(name_ + ":brief");
    if (brief) brief();
  }
  void doGetFull() override {
    journal_->push_back(name_ + ":full");
    if (full) full();
  }
  // An empty systemVersion makes the source decline the question. The field is read at call time,
  // so a test may set it after construction.
  bool answersSystemVersionQuery() const override { return !systemVersion.empty(); }
  // Joins the name asked for with the source's own version, so that one string such as "dpkg-1.21"
  // proves both which source answered and that the name reached it.
  std::string getPkgVersionFromSystemDirectly(const std::string& name) const override {
    return name + "-" + systemVersion;
  }

  // Both actions are optional. Calling an empty std::function throws std::bad_function_call, which
  // is why the reads test them first.
  std::function<void()> brief;
  std::function<void()> full;
  std::string systemVersion;

 private:
  std::string name_;
  std::vector<std::string>* journal_;
};

// Two complete blocks parted by an empty line. The tests expect them back in this order as
// "alpha-1.0.x86_64" and "beta-2.0.x86_64".
const char kTwoBlocks[] =
    "N:alpha\nV:1.0\nA:x86_64\nX:\n"
    "\n"
    "N:beta\nV:2.0\nA:x86_64\nX:\n";

TEST(RepositoryLoading, AddPackageTakesEachObjectOnce) {
  // Someone else's package: it outlives the repository.
  Package package("foo", "1.0");
  Repository repository;
  // Identity is the object's address: the same pointer is refused the second time with false and
  // the list stays at one entry, while an equal "foo" 1.0 at another address is accepted below.
  EXPECT_TRUE(repository.addPackage(&package, nullptr));
  EXPECT_FALSE(repository.addPackage(&package, nullptr));
  EXPECT_EQ(repository.pkgList().size(), 1u);
  EXPECT_TRUE(repository.contains(&package));
  // Another object of equal name and version is a package of its own.
  Package* adopted = adoptNew(repository, "foo");
  EXPECT_THAT(repository.pkgList(), ElementsAre(&package, adopted));
  EXPECT_TRUE(repository.contains(adopted));
  // adoptPackage has already listed this object, so addPackage refuses it just like one it added
  // itself.
  EXPECT_FALSE(repository.addPackage(adopted, nullptr));
}

TEST(RepositoryLoading, CacheReReadFollowsTheDuplicateRule) {
  std::vector<std::string> journal;
  Repository repository;
  RecordingSource first(&repository, "first", &journal);
  RecordingSource second(&repository, "second", &journal);
  // Each row gives the rule for a second read of kTwoBlocks and the list length afterwards: 2
  // known packages plus 2 new ones make 4 where the rule doubles, and 2 where it replaces or
  // keeps.
  const struct {
    const char* what;
    Repository::dups_mode_t mode;
    Source* source;
    std::size_t length;
  } cases[] = {
      {"add_all doubles", Repository::add_all, &first, 4},
      {"replace, same source, keeps the length", Repository::replace_same_source, &first, 2},
      {"replace, other source, doubles", Repository::replace_same_source, &second, 4},
      {"keep_existing keeps the known ones", Repository::keep_existing, &second, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh repository for each row keeps the packages of earlier rows out of the expected
    // length.
    Repository repository2;
    RecordingSource owner(&repository2, "owner", &journal);
    // The address of "first" merely marks "same source as the first read" and is swapped here for
    // the row's own owner. Rows with "second" pass it on unchanged and so name a different source.
    Source* source = c.source == &first ? static_cast<Source*>(&owner) : c.source;
    {
      Stream once(kTwoBlocks);
      repository2.addFromCache(once.file, 's', Repository::add_all, &owner);
    }
    // A copy of the list, not a reference: the second read changes the list, and the old pointers
    // are needed to inspect the replaced packages.
    const std::vector<Package*> before = repository2.pkgList();
    Stream again(kTwoBlocks);
    repository2.addFromCache(again.file, 's', c.mode, source);
    // Has to be an ASSERT, since the lines below index entries 0 and 1.
    ASSERT_EQ(repository2.pkgList().size(), c.length);
    EXPECT_EQ(text(repository2.pkgList()[0]), "alpha-1.0.x86_64");
    EXPECT_EQ(text(repository2.pkgList()[1]), "beta-2.0.x86_64");
    for (const Package* package : repository2.pkgList()) {
      EXPECT_EQ(package->getType(), 's');
    }
    // Picks out the one row where replacement takes place. The other replace row has length 4, and
    // the other row of length 2 uses keep_existing.
    if (c.mode == Repository::replace_same_source && c.length == 2) {
      // The new copies took the places of the known ones, which stay valid.
      EXPECT_NE(repository2.pkgList()[0], before[0]);
      // A withdrawn package is marked with type 'z' but still exists and prints as before. It is
      // found in removedPackages(), so pointers held elsewhere can still be read.
      EXPECT_EQ(before[0]->getType(), 'z');
      EXPECT_EQ(text(before[0]), "alpha-1.0.x86_64");
      EXPECT_EQ(repository2.removedPackages().count(before[0]), 1u);
      EXPECT_EQ(repository2.getPackagesByName(intern("alpha")).first->second, repository2.pkgList()[0]);
      EXPECT_EQ(repository2.pkgList()[0]->getSource(), &owner);
    }
    if (c.mode == Repository::keep_existing) {
      // Compares pointers, so it also rules out equal-looking new copies in place of the known
      // objects.
      EXPECT_EQ(repository2.pkgList(), before);
    }
  }
}

// The known alpha is x86_64, so the i386 block replaces nothing and is appended. The second gamma
// does not replace the first, because that one came from the same stream. One known package plus
// three blocks give four entries.
TEST(RepositoryLoading, ReplaceAppendsAnotherArchAndKeepsTwoEqualBlocksOfOneStream) {
  Repository repository;
  {
    Stream known("N:alpha\nV:1.0\nA:x86_64\nX:\n");
    repository.addFromCache(known.file, 's', Repository::add_all, nullptr);
  }
  Stream stream(
      "N:alpha\nV:1.0\nA:i386\nX:\n"
      "N:gamma\nV:1.0\nA:x86_64\nX:\n"
      "N:gamma\nV:1.0\nA:x86_64\nX:\n");
  repository.addFromCache(stream.file, 'b', Repository::replace_same_source, nullptr);
  EXPECT_THAT(listed(repository),
              ElementsAre("alpha-1.0.x86_64", "alpha-1.0.i386", "gamma-1.0.x86_64", "gamma-1.0.x86_64"));
  // The two reads use different types, 's' and 'b', which shows that entry 0 is still the package
  // of the first read.
  EXPECT_EQ(repository.pkgList()[0]->getType(), 's');
  EXPECT_EQ(repository.pkgList()[1]->getType(), 'b');
}

TEST(RepositoryLoading, BlankStreamMarksEveryIndexStale) {
  Repository repository;
  Package* package = adoptNew(repository, "foo");
  // Build every index once.
  repository.getPackagesByName(intern("foo"));
  repository.getRequirers(package);
  repository.getConflicts(package);
  repository.getObsoletedBy(package);
  // A requirement without an owner is enough to ask for providers; that nothing provides it does
  // not matter, since the lookup still builds the index.
  DependencyLogical anything("anything", nullptr);
  repository.findProviders(anything);

  // Started after the first round of lookups, so that the messages checked below come from the
  // second round and not from the initial builds.
  core_test::LogTail tail;
  Stream blank("\n  \n\t\n");
  repository.addFromCache(blank.file, 's', Repository::add_all, nullptr);
  // No package was added, yet all the lookups below must rebuild: a read marks the indexes stale
  // whether or not it found anything.
  EXPECT_EQ(repository.pkgList().size(), 1u);
  repository.getPackagesByName(intern("foo"));
  repository.getRequirers(package);
  repository.getConflicts(package);
  repository.getObsoletedBy(package);
  repository.findProviders(anything);
  // Rebuilds happen inside the lookups, so the log is read after the last of them.
  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr(" (update package names cache) "));
  EXPECT_THAT(log, HasSubstr("Regenerate packages provides cache.\n"));
  EXPECT_THAT(log, HasSubstr("Resolve requires dependencies in repository.\n"));
  EXPECT_THAT(log, HasSubstr("(regen conflicts cache) "));
  EXPECT_THAT(log, HasSubstr("(regen obsoletes cache) "));
}

TEST(RepositoryLoading, StreamFailingMidwayKeepsWhatWasReadAndLeavesIndexesStale) {
  Repository repository;
  // Built while the repository is empty. If the failed read left this index marked fresh, the
  // lookup of "beta" at the end would find nothing.
  repository.getPackagesByName(intern("alpha"));  // the name index is now fresh
  // The third block has a name but no version or arch and makes the read fail after two good
  // blocks.
  Stream broken(std::string(kTwoBlocks) + "N:broken\nX:\n");
  const auto failure = thrown_error([&] {
    repository.addFromCache(broken.file, 's', Repository::add_all, nullptr);
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getClass(), 1);
  EXPECT_THAT(listed(repository), ElementsAre("alpha-1.0.x86_64", "beta-2.0.x86_64"));
  // The name index is rebuilt for the next lookup.
  ASSERT_NE(repository.getPackagesByName(intern("beta")).first,
            repository.getPackagesByName(intern("beta")).second);
}

// The journal shows the path: the first getBriefInfo stops in "two", the second skips "one", which
// has been read, repeats "two" and goes on to "three". Further calls add nothing, and the full
// reads then run once each.
TEST(RepositorySources, ReadsOnceInRegistrationOrderAndRetriesAFailedRead) {
  core_test::LogTail tail;
  std::vector<std::string> journal;
  Repository repository;
  // Allocated in reverse address order is not guaranteed; registration
  // order is what counts.
  RecordingSource* one = new RecordingSource(&repository, "one", &journal);
  RecordingSource* two = new RecordingSource(&repository, "two", &journal);
  RecordingSource* three = new RecordingSource(&repository, "three", &journal);
  EXPECT_THAT(repository.sources(), ElementsAre(one, two, three));

  // "two" fails once, after adding a package: the package is withdrawn and
  // the read runs again next time; "three" is not reached in that call.
  bool failOnce = true;
  // The package is adopted before the throw, and again on the retry. The final list holds a single
  // "partial-1.0", which proves that the first one was withdrawn.
  two->brief = [&] {
    adoptNew(repository, "partial", two);
    if (failOnce) {
      failOnce = false;
      throw error(1, 1, 1, 3) << "read failed";
    }
  };
  EXPECT_TRUE(thrown_error([&] { repository.getBriefInfo(); }).has_value());
  EXPECT_THAT(journal, ElementsAre("one:brief", "two:brief"));
  EXPECT_TRUE(repository.pkgList().empty());
  EXPECT_FALSE(two->isBriefRead());

  repository.getBriefInfo();
  repository.getBriefInfo();
  repository.getFullInfo();
  repository.getFullInfo();
  EXPECT_THAT(journal, ElementsAre("one:brief", "two:brief", "two:brief", "three:brief", "one:full",
                                   "two:full", "three:full"));
  EXPECT_THAT(listed(repository), ElementsAre("partial-1.0"));
  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("repository: Get brief packages info for all sources\n"));
  EXPECT_THAT(log, HasSubstr("repository: Get full packages info for all sources\n"));

  // A fresh source's getFull runs the brief read first.
  RecordingSource four(&repository, "four", &journal);
  four.getFull();
  four.getFull();
  // Checks the last two entries after two getFull calls: a repeated read would have pushed
  // "four:brief" out of this window.
  EXPECT_THAT(std::vector<std::string>(journal.end() - 2, journal.end()), ElementsAre("four:brief", "four:full"));
  delete one;
  delete two;
  delete three;
}

TEST(RepositorySources, DestroyingASourceWithdrawsExactlyItsPackages) {
  std::vector<std::string> journal;
  Repository repository;
  RecordingSource keeper(&repository, "keeper", &journal);
  // On the heap, so that the test can destroy it while the repository and the other source live
  // on.
  RecordingSource* leaving = new RecordingSource(&repository, "leaving", &journal);
  std::ostringstream a, b;
  a << keeper;
  b << *leaving;
  EXPECT_THAT(a.str(), HasSubstr("Package_source_0x"));
  EXPECT_NE(a.str(), b.str());

  // The first letter selects the source, 'k' for keeper and 'l' for leaving. They alternate, so
  // the withdrawal has to take entries out of the middle and keep the order of the rest.
  const char* names[] = {"k1", "l1", "k2", "l2", "k3"};
  std::vector<Package*> packages;
  for (const char* name : names) {
    packages.push_back(adoptNew(repository, name, name[0] == 'k' ? static_cast<Source*>(&keeper) : leaving));
  }
  // Builds the requires and name indexes before the deletion, so that a leftover entry for a
  // withdrawn package would show up in the lookups below.
  repository.resolveRequires();
  ASSERT_EQ(repository.getPackagesByName(intern("l1")).first->second, packages[1]);

  delete leaving;
  EXPECT_THAT(listed(repository), ElementsAre("k1-1.0", "k2-1.0", "k3-1.0"));
  EXPECT_THAT(repository.sources(), ElementsAre(&keeper));
  // Equal iterators mean an empty range: the name has no package left.
  EXPECT_EQ(repository.getPackagesByName(intern("l1")).first, repository.getPackagesByName(intern("l1")).second);
  EXPECT_EQ(repository.findNewestPackage("l2"), nullptr);
  // The package object outlives its source, so its link to that source has to be cleared, or it
  // would dangle.
  EXPECT_EQ(packages[1]->getSource(), nullptr);
  EXPECT_EQ(packages[1]->getType(), 'z');
  EXPECT_EQ(repository.removedPackages().count(packages[3]), 1u);
  EXPECT_EQ(packages[0]->getSource(), &keeper);

  // A source without packages leaves the repository as it was.
  { RecordingSource passing(&repository, "passing", &journal); }
  EXPECT_THAT(listed(repository), ElementsAre("k1-1.0", "k2-1.0", "k3-1.0"));
  EXPECT_THAT(repository.sources(), ElementsAre(&keeper));
}

TEST(RepositorySources, SourceOutlivingItsRepositoryIsDetached) {
  std::vector<std::string> journal;
  RecordingSource* source;
  {
    Repository repository;
    // Declared outside the block and created inside it, so the repository dies first while the
    // source still has a package in it.
    source = new RecordingSource(&repository, "late", &journal);
    adoptNew(repository, "p", source);
  }
  // The repository's end clears the source's link to it. The deletion that follows depends on
  // this, because there is no repository left to withdraw from.
  EXPECT_EQ(source->getRepository(), nullptr);
  delete source;  // touches nothing
}

// A source that records its own deletion.
class MortalSource : public Source {
 public:
  MortalSource(Repository* repository, bool* deleted) : Source(repository), deleted_(deleted) {}
  // The flag is borrowed and written during destruction, so it must be declared before whatever
  // ends up destroying the source.
  ~MortalSource() override { *deleted_ = true; }
  void doGetBrief() override {}
  void doGetFull() override {}

 private:
  bool* deleted_;
};

TEST(RepositorySources, AnAdoptedSourceGoesWithItsRepositoryAndNotWithACopy) {
  bool deleted = false;
  {
    Repository repository;
    MortalSource* source = new MortalSource(&repository, &deleted);
    adoptNew(repository, "p", source);
    // The source registered itself when it was constructed; this call adds ownership. From here on
    // the repository deletes it, and the test must not.
    repository.adoptSource(std::unique_ptr<Source>(source));
    { Repository copy(repository); }
    EXPECT_FALSE(deleted) << "a copy deleted the adopted source";
    EXPECT_EQ(repository.pkgList().size(), 1u);
  }
  EXPECT_TRUE(deleted);
}

TEST(RepositorySources, AdoptingASourceOfAnotherRepositoryFails) {
  Repository mine;
  Repository other;
  bool deleted = false;
  // The source was registered with "other" by its constructor, so "mine" refuses it. Ownership
  // went into the call with the unique_ptr, and the source is destroyed even though the call
  // throws.
  EXPECT_THROW(mine.adoptSource(std::unique_ptr<Source>(new MortalSource(&other, &deleted))), error);
  EXPECT_TRUE(deleted) << "the refused source is not left behind";
  // The destroyed source has also left the repository it was registered with.
  EXPECT_TRUE(other.sources().empty());
}

TEST(RepositorySources, DirectVersionQuestionGoesToTheFirstSystemSource) {
  std::vector<std::string> journal;
  Repository repository;
  EXPECT_EQ(repository.getPkgVersionFromSystemDirectly("dpkg"), "");
  RecordingSource plain(&repository, "plain", &journal);
  // A source that declines the question is passed over, and the answer is the empty string, as
  // with no source at all.
  EXPECT_EQ(repository.getPkgVersionFromSystemDirectly("dpkg"), "");
  RecordingSource system(&repository, "system", &journal);
  system.systemVersion = "1.21";
  RecordingSource later(&repository, "later", &journal);
  later.systemVersion = "9.9";
  // Both "system" and "later" could answer. Registration order decides, not the higher version.
  EXPECT_EQ(repository.getPkgVersionFromSystemDirectly("dpkg"), "dpkg-1.21");
}

TEST(RepositoryDummies, RemoverIsMadeOnceAndObsoletesEveryProviderAtOnce) {
  core_test::LogTail tail;
  Repository repository;
  Package* named = adoptNew(repository, "N");
  named->addProvide("N = 1.0");
  Package* provider = adoptNew(repository, "other");
  provider->addProvide("N = 3");
  // Without this lookup the index would first be built after the remover exists, and the test
  // would not show that a remover reaches an index already in use.
  repository.getObsoletedBy(named);  // the obsoletes index is fresh now

  Package* dummy = repository.addRemoverFor("N");
  EXPECT_EQ(repository.addRemoverFor("N"), dummy);
  EXPECT_EQ(std::string(dummy->getName()), "dummy_obsoleter_N");
  EXPECT_EQ(dummy->getVersion().getFullVersion(), "0.0");
  EXPECT_EQ(dummy->getType(), 'd');
  EXPECT_EQ(dummy->getFilename(), "dummy_remover_for_N");
  EXPECT_EQ(dummy->getSource(), nullptr);
  std::vector<std::string> obsoleted;
  const auto range = repository.getObsoletedBy(dummy);
  for (auto it = range.first; it != range.second; ++it) obsoleted.push_back(text(it->second));
  EXPECT_THAT(obsoleted, UnorderedElementsAre("N-1.0", "other-1.0"));
  // The opposite direction of the same index must know the remover as well, here for a package
  // that provides "N" under another name.
  EXPECT_EQ(repository.getObsoleters(provider).first->second, dummy);
  EXPECT_THAT(tail.text(), HasSubstr("addRemoverFor: add package for obsolete N\n"));
  EXPECT_EQ(repository.pkgList().back(), dummy);
  EXPECT_EQ(repository.removers().at("N"), dummy);
}

}  // namespace
