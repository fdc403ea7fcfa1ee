// Repository copies share their contents until one side changes them. A
// copy must still behave exactly as an independent deep copy: whatever one
// side adds, removes or rebuilds, before or after the copy, the other side
// sees none of it, and each side's stale indexes are rebuilt (and logged)
// exactly when they would be without sharing. The installed package per
// name that findSystemPackage keeps must follow type changes and additions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/dependency.h"
#include "packages/intern.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

using core_test::thrown_error;

// A new package; its caller decides who owns it.
Package* make(const char* name, const char* version, char type, const char* arch = "x86_64") {
  Package* package = new Package(name, version);
  package->setType(type);
  package->setArch(arch);
  std::ostringstream self;
  self << name << " = " << version;
  package->addProvide(self.str());
  return package;
}

Package* withFile(Package* package, const char* path, const char* md5) {
  package->addProvide(new DependencyFile(path, S_IFREG | 0644, md5, package));
  return package;
}

std::string text(const Package* package) {
  if (package == nullptr) return "-";
  std::ostringstream out;
  out << *package;
  return out.str();
}

template <typename Range>
std::string packagesOf(const Range& range) {
  std::vector<std::string> result;
  for (auto it = range.first; it != range.second; ++it) result.push_back(text(it->second));
  std::sort(result.begin(), result.end());
  std::string joined;
  for (const std::string& one : result) joined += " " + one;
  return joined;
}

std::string ownersOf(const Repository::provides_range_t& range) {
  std::vector<std::string> result;
  for (auto it = range.first; it != range.second; ++it) result.push_back(text((*it)->getOwner()));
  std::sort(result.begin(), result.end());
  std::string joined;
  for (const std::string& one : result) joined += " " + one;
  return joined;
}

// The names and capabilities the snapshot asks about: every name of the
// fixtures, and one that nothing has.
const char* const kNames[] = {"lib",   "libapi", "app", "old-app", "other", "newapp", "broken", "extra",
                              "plugin", "cached", "dummy_obsoleter_old-app", "dummy_obsoleter_libapi", "none"};

// Everything a caller can learn from the repository, as text. The lookups
// rebuild what is stale, and the log lines of those rebuilds belong to the
// text: a stale flag copied or shared wrongly shows as surely as a wrong
// index entry.
std::string snapshot(const Repository& repository) {
  core_test::LogTail tail;
  std::ostringstream out;
  out << "list:";
  for (const Package* package : repository.pkgList()) out << ' ' << text(package) << '(' << package->getType() << ')';
  for (const char* name : kNames) {
    const char* interned = intern(name);
    const DependencyLogical capability(name, nullptr);
    out << "\n" << name << ": named" << packagesOf(repository.getPackagesByName(interned)) << "; installed "
        << text(repository.findSystemPackage(interned)) << "; newest " << text(repository.findNewestPackage(name))
        << "; providers" << ownersOf(repository.findProviders(capability));
  }
  std::vector<const Package*> known(repository.pkgList().begin(), repository.pkgList().end());
  known.insert(known.end(), repository.removedPackages().begin(), repository.removedPackages().end());
  std::vector<std::string> lines;
  for (const Package* package : known) {
    lines.push_back(text(package) + ": requirers" + packagesOf(repository.getRequirers(package)) + "; conflicts" +
                    packagesOf(repository.getConflicts(package)) + "; conflicted by" +
                    packagesOf(repository.getConflictedBy(package)) + "; obsoletes" +
                    packagesOf(repository.getObsoletedBy(package)) + "; obsoleters" +
                    packagesOf(repository.getObsoleters(package)));
  }
  for (const auto& [package, require] : repository.unresolved()) {
    std::ostringstream line;
    line << "unresolved " << *package << ": " << *require;
    lines.push_back(line.str());
  }
  for (const Package* package : repository.removedPackages()) lines.push_back("removed " + text(package));
  for (const auto& [name, dummy] : repository.removers()) lines.push_back("remover " + name + ": " + text(dummy));
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) out << "\n" << line;
  out << "\nlog:\n" << tail.text();
  return out.str();
}

using Stream = core_test::TextStream;

// The packages of the scenarios. The shared ones are made once; a package
// that one side adds and later drops is that side's alone. The fixture owns
// them: a scenario hands the same objects to repositories of different
// families (a copy's history is replayed in a repository of its own).
struct Fixture {
  std::vector<std::unique_ptr<Package>> owned;
  Package* keep(Package* package) {
    owned.emplace_back(package);
    return package;
  }

  Package* lib1 = keep(withFile(make("lib", "1.0", 's'), "/usr/lib/libx.so", "0123456789abcdef0123456789abcdef"));
  Package* lib2 = keep(withFile(make("lib", "2.0", 'u'), "/usr/lib/libx.so", "fedcba9876543210fedcba9876543210"));
  Package* app = keep(make("app", "1.0", 'b'));
  Package* oldApp = keep(make("old-app", "0.9", 's'));
  Package* other = keep(withFile(make("other", "1.0", 'b'), "/usr/lib/libx.so", "00112233445566778899aabbccddeeff"));
  Package* newApp = keep(make("newapp", "2.0", 'u'));
  Package* broken = keep(make("broken", "1.0", 'b'));
  Package* extra = keep(make("extra", "1.0", 'u'));
  Package* plugin = keep(make("plugin", "1.0", 'b'));

  Fixture() {
    lib1->addProvide("libapi");
    lib2->addProvide("libapi");
    app->addRequire("libapi");
    app->addRequire("app = 1.0");  // met by itself: the requires rebuild drops it
    app->addConflict("old-app");
    newApp->addObsolete("old-app");
    broken->addRequire("missing");
    extra->addProvide("libapi");
    extra->addRequire("lib >= 2");
    extra->addConflict("app");
    plugin->addRequire("extra");
    plugin->addObsolete("broken");
  }

  std::vector<Package*> base() const { return {lib1, lib2, app, oldApp, other, newApp, broken}; }
};

// One step of a scenario, applied to a repository. The empty step is a
// look: every lookup of the snapshot.
using Step = std::function<void(Repository&)>;

void apply(const Step& step, Repository& repository) {
  if (step) {
    step(repository);
  } else {
    snapshot(repository);
  }
}

Step addAll(std::vector<Package*> packages) {
  return [packages](Repository& repository) {
    for (Package* package : packages) repository.addPackage(package, nullptr);
  };
}
Step look() { return nullptr; }
Step resolve() {
  return [](Repository& repository) { repository.resolveRequires(); };
}
Step remover(const char* name) {
  return [name](Repository& repository) { repository.addRemoverFor(name); };
}
// Marks the package removed and takes it out of the list.
Step drop(Package* package) {
  return [package](Repository& repository) {
    package->setType('z');
    repository.removeDeletedPackages();
  };
}
Step fromCache(const char* blocks, Repository::dups_mode_t mode) {
  return [blocks, mode](Repository& repository) {
    Stream stream(blocks);
    repository.addFromCache(stream.file, 'u', mode, nullptr);
  };
}

enum Side { kOriginal, kCopy };

struct Scenario {
  const char* what;
  std::vector<Step> beforeCopy;
  // The steps after the copy, each on one side. Each look compares that
  // side with a repository that went through the same history alone.
  std::vector<std::pair<Side, Step>> afterCopy;
  // The original side is itself a copy of the repository built before, and
  // that one is destroyed before the steps after the copy.
  bool copyOfCopy = false;
};

// The state of a repository that lived the history alone, followed by a
// look.
std::string replayed(const std::vector<Step>& history) {
  Repository alone;
  for (const Step& step : history) apply(step, alone);
  return snapshot(alone);
}

TEST(RepositoryCopyOnWrite, EachSideBehavesAsIfItHadBeenCopiedDeeply) {
  const char kCached[] = "N:cached\nV:1.0\nA:x86_64\nP:cached = 1.0\nP:libapi\nR:lib\nX:\n";
  const char kCachedAgain[] = "N:cached\nV:1.0\nA:x86_64\nP:cached = 1.0\nX:\n";
  const char kLibAgain[] = "N:lib\nV:2.0\nA:x86_64\nX:\n";

  const auto scenarios = [&](const Fixture& f) {
    return std::vector<Scenario>{
        {"copy of built indexes; the copy adds, then both look",
         {addAll(f.base()), look()},
         {{kCopy, addAll({f.extra})}, {kCopy, look()}, {kOriginal, look()}}},
        {"copy of stale indexes; the original adds and rebuilds first",
         {addAll(f.base())},
         {{kOriginal, addAll({f.extra, f.plugin})}, {kOriginal, look()}, {kCopy, look()}}},
        {"the original rebuilds requires only, the copy adds and looks",
         {addAll(f.base()), look()},
         {{kOriginal, addAll({f.plugin})}, {kOriginal, resolve()}, {kCopy, addAll({f.extra})}, {kCopy, look()},
          {kOriginal, look()}}},
        {"removers on both sides, built and stale obsoletes",
         {addAll(f.base()), look()},
         {{kCopy, remover("old-app")},
          {kCopy, look()},
          {kOriginal, addAll({f.extra})},
          {kOriginal, remover("libapi")},
          {kOriginal, look()},
          {kCopy, remover("libapi")},
          {kCopy, look()}}},
        {"one side adds and drops its own package; the other keeps looking",
         {addAll(f.base()), look()},
         {{kCopy, addAll({f.plugin})},
          {kCopy, look()},
          {kOriginal, look()},
          {kCopy, drop(f.plugin)},
          {kCopy, look()},
          {kOriginal, look()}}},
        {"cache reads on both sides under each duplicate rule",
         {addAll(f.base()), look()},
         {{kOriginal, fromCache(kCached, Repository::add_all)},
          {kOriginal, look()},
          {kCopy, fromCache(kLibAgain, Repository::keep_existing)},
          {kCopy, look()},
          {kOriginal, fromCache(kCachedAgain, Repository::replace_same_source)},
          {kOriginal, look()},
          {kCopy, look()}}},
        {"a copy of a copy whose source is gone; both change",
         {addAll(f.base()), look(), addAll({f.extra})},
         {{kCopy, look()}, {kCopy, addAll({f.plugin})}, {kOriginal, remover("old-app")}, {kOriginal, look()},
          {kCopy, look()}},
         true},
    };
  };

  // Each scenario gets packages of its own: a drop changes a package's type
  // for good.
  for (std::size_t row = 0;; ++row) {
    const Fixture fixture;
    const std::vector<Scenario> all = scenarios(fixture);
    if (row == all.size()) break;
    const Scenario& scenario = all[row];
    SCOPED_TRACE(scenario.what);

    auto first = std::make_unique<Repository>();
    for (const Step& step : scenario.beforeCopy) apply(step, *first);
    std::unique_ptr<Repository> original = scenario.copyOfCopy ? std::make_unique<Repository>(*first) : std::move(first);
    Repository copy(*original);
    first.reset();

    std::vector<Step> originalHistory = scenario.beforeCopy;
    std::vector<Step> copyHistory = scenario.beforeCopy;
    for (std::size_t at = 0; at < scenario.afterCopy.size(); ++at) {
      const auto& [side, step] = scenario.afterCopy[at];
      Repository& repository = side == kOriginal ? *original : copy;
      std::vector<Step>& history = side == kOriginal ? originalHistory : copyHistory;
      if (step) {
        step(repository);
      } else {
        SCOPED_TRACE("step " + std::to_string(at) + (side == kOriginal ? " (original)" : " (copy)"));
        EXPECT_EQ(snapshot(repository), replayed(history));
      }
      history.push_back(step);
    }
  }
}

TEST(RepositoryCopyOnWrite, ReferencesHandedOutStayValidUntilTheirOwnRepositoryChanges) {
  // A copy's change never moves the original's blocks, even when the copy
  // outlives the original's view of them.
  Fixture f;
  auto original = std::make_unique<Repository>();
  for (Package* package : f.base()) original->addPackage(package, nullptr);
  const Repository::pkgs_t& list = original->pkgList();
  const Repository::name_range_t libs = original->getPackagesByName(intern("lib"));
  {
    Repository copy(*original);
    copy.addPackage(f.extra, nullptr);
    copy.getPackagesByName(intern("extra"));
    copy.addRemoverFor("lib");
  }
  EXPECT_EQ(list.size(), f.base().size());
  EXPECT_EQ(packagesOf(libs), " lib-1.0.x86_64 lib-2.0.x86_64");

  // The other way round: the original goes away, the copy keeps the blocks.
  Repository copy(*original);
  original.reset();
  EXPECT_EQ(copy.pkgList().size(), f.base().size());
  EXPECT_EQ(text(copy.findSystemPackage(intern("lib"))), "lib-1.0.x86_64");
}

TEST(RepositoryCopyOnWrite, InstalledPackageAnswersFollowTypesAndAdditions) {
  Repository repository;
  const auto adopt = [](Repository& into, Package* package) {
    return into.adoptPackage(std::unique_ptr<Package>(package), nullptr);
  };
  Package* one = adopt(repository, make("tool", "1.0", 's'));
  Package* two = adopt(repository, make("tool", "2.0", 'b'));
  const char* tool = intern("tool");
  EXPECT_EQ(repository.findSystemPackage(tool), one);

  // An installer installs 2.0: the answer moves at once, with no index
  // marked stale.
  two->setType('s');
  EXPECT_EQ(repository.findSystemPackage(tool), two);
  Package* three = adopt(repository, make("tool", "3.0", 's'));
  EXPECT_EQ(repository.findSystemPackage(tool), three);

  // A copy answers from its own list: a package it drops leaves its answer
  // and, being the same object, stops being installed for the original too.
  Repository copy(repository);
  Package* four = adopt(copy, make("tool", "4.0", 's'));
  EXPECT_EQ(copy.findSystemPackage(tool), four);
  EXPECT_EQ(repository.findSystemPackage(tool), three);
  three->setType('z');
  copy.removeDeletedPackages();
  EXPECT_EQ(repository.findSystemPackage(tool), two);
  EXPECT_EQ(copy.findSystemPackage(tool), four);

  // No answer is kept when the walk fails: an installed package without a
  // version fails every time.
  adopt(repository, new Package("bare", static_cast<Version*>(nullptr)))->setType('s');
  adopt(repository, make("bare", "1.0", 's'));
  const char* bareName = intern("bare");
  EXPECT_TRUE(thrown_error([&] { repository.findSystemPackage(bareName); }).has_value());
  EXPECT_TRUE(thrown_error([&] { repository.findSystemPackage(bareName); }).has_value());
}

TEST(RepositoryCopyOnWrite, EveryPackageGetsTheNextSerial) {
  const std::unique_ptr<Package> first(make("serial-a", "1.0", 'b'));
  const std::unique_ptr<Package> second(new Package("serial-b", static_cast<Version*>(nullptr)));
  const std::unique_ptr<Package> third(Package::createPackageObject("serial-c", "1.0", "serial-c-1.0.x86_64.rpm"));
  EXPECT_LT(first->getSerial(), second->getSerial());
  EXPECT_LT(second->getSerial(), third->getSerial());
}

}  // namespace
