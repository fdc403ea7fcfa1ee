#ifndef ZIRADIZI_PACKAGES_REPOSITORY_INDEX_H
#define ZIRADIZI_PACKAGES_REPOSITORY_INDEX_H

// The index machinery of `Repository`, for repository*.cpp only: the blocks
// that hold a repository's contents and indexes (shared by its copies, see
// packages/repository.h), the pair index behind the requires, conflicts and
// obsoletes lookups, and the pointer set beside the package list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace repository_index {

// One package -> package index (Repository::pkg_index_t): the sorted
// pairs, and those added since the last seal. A rebuild adds its pairs and
// seals once at the end, so the index holds what a multimap that took the
// same insertions would hold, in the same order.
class PairIndex {
 public:
  // The pairs of `key`; sealed indexes only.
  Repository::pkg_range_t range(const Package* key) const {
    const auto byKey = [](const Repository::pkg_pair_t& pair, const Package* k) {
      return std::less<const Package*>()(pair.first, k);
    };
    const auto byPair = [](const Package* k, const Repository::pkg_pair_t& pair) {
      return std::less<const Package*>()(k, pair.first);
    };
    const auto first = std::lower_bound(sorted_.begin(), sorted_.end(), key, byKey);
    return {first, std::upper_bound(first, sorted_.end(), key, byPair)};
  }

  // Whether the index holds the pair (key, value). Of the pairs added since
  // the last seal only the run of `key` at the end is looked at: the
  // rebuilds add the forward pairs of one package one after the other.
  bool contains(const Package* key, const Package* value) const {
    for (auto it = added_.rbegin(); it != added_.rend() && it->first == key; ++it) {
      if (it->second == value) return true;
    }
    const Repository::pkg_range_t found = range(key);
    for (auto it = found.first; it != found.second; ++it) {
      if (it->second == value) return true;
    }
    return false;
  }

  void add(const Package* key, Package* value) { added_.emplace_back(key, value); }
  // Room for `count` more added pairs.
  void reserve(std::size_t count) { added_.reserve(added_.size() + count); }

  // The pairs added since the last seal, for a caller that checks its own
  // latest run.
  const Repository::pkg_index_t& added() const { return added_; }

  // Sorts the added pairs in behind those of equal keys already there.
  void seal();

  void clear() {
    sorted_.clear();
    added_.clear();
  }

 private:
  Repository::pkg_index_t sorted_;
  Repository::pkg_index_t added_;
};

// Runs `fill`, which adds pairs to `block`, then seals the block; a fill
// that throws (a cancel) leaves the block sealed with what it added.
template <typename Block, typename Fill>
void fillThenSeal(Block& block, Fill fill) {
  try {
    fill();
  } catch (...) {
    block.seal();
    throw;
  }
  block.seal();
}

// A set of package pointers in one array (open addressing, linear probing).
// A copy is one allocation and a copy of memory, where a node-based set
// makes one allocation per element: the first addition to a repository
// copy copies this set.
class PointerSet {
 public:
  bool contains(const Package* package) const {
    if (slots_.empty()) return false;
    for (std::size_t i = slotOf(package);; i = (i + 1) & mask()) {
      if (slots_[i] == package) return true;
      if (slots_[i] == nullptr) return false;
    }
  }

  void insert(const Package* package) {
    if ((used_ + 1) * 4 > slots_.size() * 3) rehash();
    std::size_t reuse = slots_.size();
    std::size_t i = slotOf(package);
    for (;; i = (i + 1) & mask()) {
      if (slots_[i] == package) return;
      if (slots_[i] == nullptr) break;
      if (slots_[i] == erased() && reuse == slots_.size()) reuse = i;
    }
    if (reuse != slots_.size()) {
      slots_[reuse] = package;
    } else {
      slots_[i] = package;
      ++used_;
    }
    ++size_;
  }

  void erase(const Package* package) {
    if (slots_.empty()) return;
    for (std::size_t i = slotOf(package);; i = (i + 1) & mask()) {
      if (slots_[i] == package) {
        slots_[i] = erased();
        --size_;
        return;
      }
      if (slots_[i] == nullptr) return;
    }
  }

 private:
  // The mark of a slot whose entry was erased: probing goes on past it.
  static const Package* erased() {
    static const char mark = 0;
    return reinterpret_cast<const Package*>(&mark);
  }
  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t slotOf(const Package* package) const {
    std::uint64_t hash = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(package));
    hash *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(hash ^ (hash >> 32)) & mask();
  }
  // At most half full afterwards, without erased marks.
  void rehash();

  std::vector<const Package*> slots_;
  std::size_t size_ = 0;  // entries
  std::size_t used_ = 0;  // entries and erased marks
};

}  // namespace repository_index

// ---------------------------------------------------------------- blocks
//
// Each block is what one kind of change or rebuild replaces as a whole.
// emptyLike and clear serve Shared::renew: a rebuild starts from an empty
// block (a hash table keeps its bucket count, as when it is cleared).

struct Repository::ListBlock {
  pkgs_t packages;
  // The packages of `packages`, for addPackage's "already there" test.
  repository_index::PointerSet listed;

  ListBlock() = default;
  // A block is copied for a change, mostly an addition: leave room for it
  // instead of growing right away.
  ListBlock(const ListBlock& other) : listed(other.listed) {
    packages.reserve(other.packages.size() + other.packages.size() / 16 + 16);
    packages = other.packages;
  }
};

struct Repository::NameBlock {
  name_index_t index{kNameBuckets};
  // findSystemPackage's answers by name, valid while the count of package
  // type changes is `typeChanges`. They depend only on the index and the
  // packages' types and versions, so copies sharing the block share them.
  mutable std::unordered_map<const char*, Package*, InternedNameHash> systemPackages;
  mutable std::uint64_t typeChanges = 0;

  std::shared_ptr<NameBlock> emptyLike() const {
    auto fresh = std::make_shared<NameBlock>();
    fresh->index.rehash(index.bucket_count());
    return fresh;
  }
  void clear() {
    index.clear();
    systemPackages.clear();
  }
};

// The provides index: every provide of the list, grouped by name, in one
// array. A group holds its provides in the reverse of list order, the order
// in which lookups have always returned them. An open-addressing table (at
// most half full) finds a group from the name hash (Dependency::hash) and
// its first provide (Dependency::sameName).
struct Repository::ProvidesBlock {
  struct Slot {
    std::uint32_t hash;
    std::uint32_t group;  // kNoGroup: an empty slot
  };
  static constexpr std::uint32_t kNoGroup = 0xffffffffu;

  provides_list_t entries;
  std::vector<std::uint32_t> groupStart;  // one past the last group too
  std::vector<Slot> slots;

  std::shared_ptr<ProvidesBlock> emptyLike() const { return std::make_shared<ProvidesBlock>(); }
  void clear() {
    entries.clear();
    groupStart.clear();
    slots.clear();
  }

  static std::size_t firstSlot(std::uint32_t hash, std::size_t mask) {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }

  // The group of the provides named as `dependency`, kNoGroup when none.
  // `first(group)` gives a group's first provide.
  template <typename First>
  static std::uint32_t findGroup(const std::vector<Slot>& table, const Dependency& dependency,
                                 std::uint32_t hash, First first) {
    if (table.empty()) return kNoGroup;
    const std::size_t mask = table.size() - 1;
    for (std::size_t at = firstSlot(hash, mask);; at = (at + 1) & mask) {
      const Slot& slot = table[at];
      if (slot.group == kNoGroup) return kNoGroup;
      if (slot.hash == hash && dependency.sameName(*first(slot.group))) return slot.group;
    }
  }

  static void place(std::vector<Slot>& table, Slot slot) {
    const std::size_t mask = table.size() - 1;
    std::size_t at = firstSlot(slot.hash, mask);
    while (table[at].group != kNoGroup) at = (at + 1) & mask;
    table[at] = slot;
  }

  // Builds the index from the provides in list order; `checkCancel` runs
  // once per package. Nothing changes here until the build has finished.
  void build(const pkgs_t& packages);

  provides_range_t find(const Dependency& dependency) const {
    const std::uint32_t group = findGroup(slots, dependency, dependency.hash(),
                                          [this](std::uint32_t g) { return entries[groupStart[g]]; });
    if (group == kNoGroup) return provides_range_t(entries.end(), entries.end());
    return provides_range_t(entries.begin() + groupStart[group], entries.begin() + groupStart[group + 1]);
  }
};

// The requires index (requirer -> providing package, one pair per matching
// provide) is what the requirements' resolved lists say: the owners of the
// provides of each requirement of a package, in order. It is read from
// there; only the requirers index is built.
struct Repository::RequiresBlock {
  repository_index::PairIndex requirers;
  std::map<const Package*, const Dependency*> unresolved;

  std::shared_ptr<RequiresBlock> emptyLike() const { return std::make_shared<RequiresBlock>(); }
  void clear() {
    requirers.clear();
    unresolved.clear();
  }
};

struct Repository::PairBlock {
  repository_index::PairIndex forward;
  repository_index::PairIndex backward;

  std::shared_ptr<PairBlock> emptyLike() const { return std::make_shared<PairBlock>(); }
  void clear() {
    forward.clear();
    backward.clear();
  }
  // Adds (a, b) forward and (b, a) backward unless (a, b) is there. The
  // pairs of one package a are added one after the other.
  void insert(Package* a, Package* b) {
    if (forward.contains(a, b)) return;
    forward.add(a, b);
    backward.add(b, a);
  }
  void seal() {
    forward.seal();
    backward.seal();
  }
};

#endif
