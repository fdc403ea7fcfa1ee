#ifndef ZIRADIZI_PACKAGES_REPOSITORY_H
#define ZIRADIZI_PACKAGES_REPOSITORY_H

// `Repository`: every package a run knows of (installed system packages,
// packages of builds, updates and additional sources, dummies), the
// registered sources that fill it, and five indexes over the package list:
// names, provides, requires (requirer <-> provider), conflicts and
// obsoletes. It answers the catalogue's questions about installed packages
// as a `SystemPackageLookup`.
//
// Indexes are rebuilt lazily: every addition marks all of them stale, and a
// lookup rebuilds a stale index before it answers. The lookups are const;
// the rebuilds behind them are internal state. The requires rebuild also
// changes the shared package objects (it drops requirements a package
// provides itself and refills each requirement's resolved list).
//
// Ownership: a repository and its copies share one `PackageStore`
// (packages/package_store.h), the owner of every package they made or were
// handed (adoptPackage, addFromCache, addRemoverFor); the last of them to
// go frees it. The store is made with the first package a repository takes
// over: a copy of a repository that has taken over none yet shares no
// package it owns, and starts a store of its own when it needs one (so
// copies of one empty repository free their packages each with itself).
// A package added by addPackage belongs to someone else and must outlive
// the repository and its copies (the installers' small repository lists
// packages of the main one that way). The lists and indexes hold plain
// pointers. Packages that leave the list (their source was destroyed, a
// caller marked them 'z', or a cache re-read replaced them) stay alive in
// removedPackages. Sources are not owned. A copy shares the package,
// dependency and source objects; what it adds and rebuilds stays in the
// copy, and it is not registered with the sources.
//
// Copies are cheap: the contents (the package list with its pointer set,
// removed packages, removers, sources, and each index with what is derived
// from it) are held in blocks that copies share and never change in place.
// A copy takes the block pointers and the stale flags, nothing else. The
// first change of a block in one repository (an addition, a removal, a
// rebuild) gives that repository a block of its own: a rebuild starts from
// an empty one, any other change from a copy of the shared one. So a copy
// behaves as a deep copy would. The containers and ranges that the
// accessors and lookups hand out stay valid until the next change or
// rebuild of the repository they came from; a change may move that
// repository to a new block, so do not keep them across one.
//
// Sources are kept, read and asked in registration order.
//
// No locks: one thread at a time.

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/system_package_lookup.h"

class PackageStore;
class Source;
class Version;

class Repository : public SystemPackageLookup {
 public:
  // The duplicate rule of addFromCache.
  enum dups_mode_t {
    // every package read is appended
    add_all = 0,
    // a package equal to a known one (name, version, arch text) is deleted
    keep_existing = 1,
    // a package equal to a known one of the same source takes its place
    replace_same_source = 2
  };

  typedef std::vector<Package*> pkgs_t;

  // Package -> package pairs in one array, ordered by the key's address;
  // the entries of one key keep their insertion order. Lookups return one
  // key's range; the caller reads `second`.
  typedef std::pair<const Package*, Package*> pkg_pair_t;
  typedef std::vector<pkg_pair_t> pkg_index_t;
  typedef std::pair<pkg_index_t::const_iterator, pkg_index_t::const_iterator> pkg_range_t;

  // Hashes of interned names (by pointer).
  struct InternedNameHash {
    std::size_t operator()(const char* name) const;
  };
  typedef std::unordered_multimap<const char*, Package*, InternedNameHash> name_index_t;
  typedef std::pair<name_index_t::const_iterator, name_index_t::const_iterator> name_range_t;
  // The provides of one name (Dependency::sameName), latest listed first.
  typedef std::vector<const Dependency*> provides_list_t;
  typedef std::pair<provides_list_t::const_iterator, provides_list_t::const_iterator> provides_range_t;

  // Initial bucket count of the name index.
  static constexpr std::size_t kNameBuckets = 193;

  // The empty repository, every index stale.
  Repository();
  // Shares every list, index and stale flag with `other` until one of the
  // two changes it; shares the objects and the package store. Allocates
  // nothing.
  Repository(const Repository& other);
  Repository& operator=(const Repository&) = delete;
  // Frees the containers; detaches the sources still registered with this
  // object (their later destruction leaves it alone) and deletes the
  // adopted ones. The packages go with
  // the store once no copy holds it any more.
  ~Repository() override;

  // ---- Lookups (a stale index is rebuilt first). Nothing found gives an
  // empty range or null; no lookup throws for an unknown name or package.

  // Every package of the list (as of the last name rebuild) with that
  // interned name, any type.
  name_range_t getPackagesByName(const char* internedName) const;
  // Among the packages of that name of type 's', the one with the highest
  // version (the first met among equal highest ones); null when there is
  // none. The answer is kept per name until the name index is rebuilt or
  // any package's type changes.
  Package* findSystemPackage(const char* internedName) const override;
  // The package of that name (any type) with the highest version, the first
  // met among equal highest ones; null when there is none.
  Package* findNewestPackage(const std::string& name) const;
  // The first package of that name whose version compares equal and whose
  // architecture text is equal; null when there is none.
  Package* findPackage(const char* internedName, const Version& version, const char* arch) const;
  // Every provide, of all packages, with the dependency's name; the caller
  // tests `matches` itself. Each provide's owner is its package.
  provides_range_t findProviders(const Dependency& dependency) const;
  // The packages that have a requirement this package satisfies.
  pkg_range_t getRequirers(const Package* package) const;
  // The packages this package conflicts with, and those conflicting with it.
  pkg_range_t getConflicts(const Package* package) const;
  pkg_range_t getConflictedBy(const Package* package) const;
  // Whether b is among the packages a conflicts with.
  bool conflicts(const Package* a, const Package* b) const;
  // The packages this package obsoletes, and those that obsolete it.
  pkg_range_t getObsoletedBy(const Package* package) const;
  pkg_range_t getObsoleters(const Package* package) const;

  // Rebuilds the requires indexes and `unresolved` now. Cancellation
  // (Progress::checkCancel, once per package) throws the user-cancelled
  // error; the indexes keep what was built so far and are not stale.
  void resolveRequires();
  // The requirements of this repository's packages were resolved against
  // another repository that shares the packages (the install loop's group
  // repository): the next lookup that needs them resolves them here again.
  void markRequiresStale();

  // ---- Contents.

  // Every package, in the order of addition.
  const pkgs_t& pkgList() const;
  // Per package (other than installed ones) with a requirement nothing
  // provides: the last such requirement, as of the last requires rebuild.
  const std::map<const Package*, const Dependency*>& unresolved() const;
  // The packages that left the list.
  const std::set<const Package*>& removedPackages() const;
  // The dummy remover per obsoleted name.
  const std::map<std::string, Package*>& removers() const;
  // The registered sources, in registration order. A copy shares them
  // but is not registered with them: a source destroyed after the copy was
  // taken stays in the copy's list, so read sources through a copy only
  // while they live.
  const std::vector<Source*>& sources() const;
  // Takes over a source registered with this object (the source of the
  // installed packages, which no other object keeps): the destructor deletes
  // it after detaching every source. A source not registered with this
  // object is an internal error (and is deleted). A copy adopts nothing.
  void adoptSource(std::unique_ptr<Source> source);

  // ---- Loading.

  // Appends a package that someone else owns, with `source` as its source,
  // and marks every index stale; true. The same object already in the list
  // changes nothing: false.
  bool addPackage(Package* package, Source* source);
  // Appends a new package as addPackage does, and the package store of this
  // repository and its copies takes it over (also when appending fails).
  // Returns the package.
  Package* adoptPackage(std::unique_ptr<Package> package, Source* source);
  // Whether the package is in the list.
  bool contains(const Package* package) const;
  // Reads package cache blocks up to the end of `stream`, each of type
  // `type` and source `source`, under the duplicate rule `mode` (looked for
  // among the packages known when the call began). The list is changed as
  // blocks are read and every index is marked stale as soon as it changes
  // (also when a block fails midway: the packages read before stay). A
  // package replaced under replace_same_source is not deleted: it gets type
  // 'z' and goes to removedPackages. Every package read belongs to the
  // package store; one dropped as a duplicate is freed at once. Errors of
  // Package::createFromCache and the user-cancelled error pass on.
  void addFromCache(FILE* stream, Package::type_t type, dups_mode_t mode, Source* source);
  // The brief read of every registered source not read yet, in registration
  // order. A throwing source stops this call and is read again next time.
  void getBriefInfo();
  // The same with the full read (the brief read first where it is missing).
  void getFullInfo();
  // Moves the packages of type 'z' from the list to removedPackages (the
  // others keep their order) and marks every index stale when any left.
  void removeDeletedPackages();
  // The dummy package that obsoletes every package providing `name`:
  // "dummy_obsoleter_<name>" 0.0, type 'd', file "dummy_remover_for_<name>",
  // made once per name and repository and owned by the package store. Its
  // obsoletes are indexed at once.
  Package* addRemoverFor(const std::string& name);
  // The installed version of one package asked directly from the first
  // registered source of installed rpm or dpkg packages; "" without one.
  // Never throws.
  std::string getPkgVersionFromSystemDirectly(const std::string& name) const override;

 private:
  friend class Source;
  // The resolver's tests file index pairs directly, a state that the
  // rebuilds of a package list never reach.
  friend struct RepositoryIndexAccess;

  // One block of the repository's contents, shared by copies. Read through
  // `*` and `->`; `edit` and `renew` give this repository a block of its own
  // first while another repository still holds the block.
  template <typename Block>
  class Shared {
   public:
    Shared() : block_(std::make_shared<Block>()) {}
    const Block& operator*() const { return *block_; }
    const Block* operator->() const { return block_.get(); }
    // The block for a change of its contents: copied first while shared.
    Block& edit() {
      if (block_.use_count() > 1) block_ = std::make_shared<Block>(*block_);
      return *block_;
    }
    // The block for a rebuild, empty: a new one while shared (nothing is
    // copied), else this one cleared.
    Block& renew() {
      if (block_.use_count() > 1) {
        block_ = block_->emptyLike();
      } else {
        block_->clear();
      }
      return *block_;
    }

   private:
    std::shared_ptr<Block> block_;
  };

  // The blocks (defined in packages/repository_index.h).
  struct ListBlock;      // pkgList and the pointer set beside it
  struct NameBlock;      // the name index and the installed package per name
  struct ProvidesBlock;  // the provides index
  struct RequiresBlock;  // the requirers index and unresolved
  struct PairBlock;      // a forward and a backward index (conflicts, obsoletes)

  // Registration by the Source base.
  void registerSource(Source* source);
  void unregisterSource(Source* source);

  void markAllStale();
  void rebuildNames() const;
  void rebuildProvides() const;
  void rebuildRequires() const;
  void rebuildConflicts() const;
  void rebuildObsoletes() const;
  void indexConflicts(Package* package, PairBlock& conflicts) const;
  void indexFileConflicts(Package* package, PairBlock& conflicts) const;
  void indexObsoletes(Package* package, PairBlock& obsoletes) const;
  // Appends to the list and the pointer set.
  void append(Package* package);
  // Hands the package to the store (made first when there is none yet).
  Package* own(std::unique_ptr<Package> package);

  // The owner of the packages, shared by the copies; null until the first
  // package is taken over.
  std::shared_ptr<PackageStore> store_;
  Shared<ListBlock> list_;
  Shared<std::vector<Source*>> sources_;
  // The sources registered with this object itself, which its destructor
  // detaches. A copy starts with none: the sources it lists were
  // registered with another repository and may be gone before the copy.
  struct OwnSources {
    OwnSources() = default;
    OwnSources(const OwnSources& /*other*/) {}
    OwnSources& operator=(const OwnSources&) = delete;
    std::vector<Source*> list;
  } ownSources_;
  // The sources this object deletes; a copy starts with none.
  struct AdoptedSources {
    // Out of line: Source is complete only in the source file.
    AdoptedSources();
    AdoptedSources(const AdoptedSources& /*other*/);
    ~AdoptedSources();
    AdoptedSources& operator=(const AdoptedSources&) = delete;
    std::vector<std::unique_ptr<Source>> list;
  } adoptedSources_;
  Shared<std::set<const Package*>> removedPackages_;
  Shared<std::map<std::string, Package*>> removers_;

  mutable Shared<RequiresBlock> requires_;
  mutable bool requiresStale_ = true;
  mutable Shared<PairBlock> conflicts_;
  mutable bool conflictsStale_ = true;
  mutable Shared<PairBlock> obsoletes_;
  mutable bool obsoletesStale_ = true;
  mutable Shared<NameBlock> names_;
  mutable bool namesStale_ = true;
  mutable Shared<ProvidesBlock> provides_;
  mutable bool providesStale_ = true;
};

#endif
