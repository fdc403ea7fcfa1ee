#include "packages/repository_index.h"

#include <algorithm>
#include <iterator>

#include "core/progress.h"

namespace repository_index {

namespace {

// Sorts pairs by their key's address and keeps the order of the pairs of
// one key: a least significant digit radix sort over the bits in which the
// keys differ, as long runs of one key and addresses spread over a few
// hundred megabytes make a comparison sort the slower one.
void sortByKey(Repository::pkg_index_t& pairs) {
  const auto keyOf = [](const Repository::pkg_pair_t& pair) { return reinterpret_cast<std::uintptr_t>(pair.first); };
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  bool sorted = true;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::uintptr_t key = keyOf(pairs[i]);
    low = std::min(low, key);
    high = std::max(high, key);
    if (i != 0 && key < keyOf(pairs[i - 1])) sorted = false;
  }
  if (sorted) return;
  if (pairs.size() < 256) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&](const Repository::pkg_pair_t& a, const Repository::pkg_pair_t& b) { return keyOf(a) < keyOf(b); });
    return;
  }
  constexpr unsigned kDigitBits = 11;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  const std::uintptr_t span = high - low;
  Repository::pkg_index_t buffer(pairs.size());
  std::vector<std::size_t> counts(kDigits);
  for (unsigned shift = 0; shift < sizeof(std::uintptr_t) * 8 && (span >> shift) != 0; shift += kDigitBits) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const auto& pair : pairs) ++counts[((keyOf(pair) - low) >> shift) & (kDigits - 1)];
    std::size_t total = 0;
    for (std::size_t& count : counts) {
      const std::size_t here = count;
      count = total;
      total += here;
    }
    for (const auto& pair : pairs) buffer[counts[((keyOf(pair) - low) >> shift) & (kDigits - 1)]++] = pair;
    pairs.swap(buffer);
  }
}

}  // namespace

void PairIndex::seal() {
  if (added_.empty()) return;
  sortByKey(added_);
  if (sorted_.empty()) {
    sorted_.swap(added_);
  } else {
    Repository::pkg_index_t merged;
    merged.reserve(sorted_.size() + added_.size());
    std::merge(sorted_.begin(), sorted_.end(), added_.begin(), added_.end(), std::back_inserter(merged),
               [](const Repository::pkg_pair_t& a, const Repository::pkg_pair_t& b) {
                 return std::less<const Package*>()(a.first, b.first);
               });
    sorted_.swap(merged);
  }
  added_.clear();
  added_.shrink_to_fit();
}

void PointerSet::rehash() {
  std::size_t capacity = 16;
  while (capacity < (size_ + 1) * 2) capacity *= 2;
  std::vector<const Package*> old(capacity, nullptr);
  old.swap(slots_);
  used_ = size_ = 0;
  for (const Package* package : old) {
    if (package != nullptr && package != erased()) insert(package);
  }
}

}  // namespace repository_index

void Repository::ProvidesBlock::build(const pkgs_t& packages) {
  std::vector<const Dependency*> representative;  // a group's first listed provide
  std::vector<std::uint32_t> groupOf;             // per provide, in list order
  std::vector<const Dependency*> listed;          // the provides in list order
  std::vector<Slot> table(1024, Slot{0, kNoGroup});
  for (const Package* package : packages) {
    Progress::checkCancel();
    for (std::size_t i = 0; const Dependency* provide = package->getProvide(i); ++i) {
      const std::uint32_t hash = provide->hash();
      std::uint32_t group =
          findGroup(table, *provide, hash, [&](std::uint32_t g) { return representative[g]; });
      if (group == kNoGroup) {
        group = static_cast<std::uint32_t>(representative.size());
        representative.push_back(provide);
        if ((representative.size() + 1) * 2 > table.size()) {
          std::vector<Slot> grown(table.size() * 2, Slot{0, kNoGroup});
          for (const Slot& slot : table) {
            if (slot.group != kNoGroup) place(grown, slot);
          }
          table.swap(grown);
        }
        place(table, Slot{hash, group});
      }
      groupOf.push_back(group);
      listed.push_back(provide);
    }
  }
  // Counting, then filling each group from its start with the provides
  // taken from the end of the list.
  std::vector<std::uint32_t> start(representative.size() + 1, 0);
  for (std::uint32_t group : groupOf) ++start[group + 1];
  for (std::size_t g = 0; g < representative.size(); ++g) start[g + 1] += start[g];
  std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
  provides_list_t filled(listed.size());
  for (std::size_t i = listed.size(); i-- > 0;) filled[cursor[groupOf[i]]++] = listed[i];
  entries.swap(filled);
  groupStart.swap(start);
  slots.swap(table);
}
