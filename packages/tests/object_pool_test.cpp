// The pools of same-sized objects behind packages and logical dependencies.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "packages/heap_pages.h"
#include "packages/object_pool.h"

namespace {

// The VmFlags line of the mapping that holds `address` (/proc/self/smaps),
// or "" when none does.
std::string vmFlagsOf(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::istringstream head(line);
    // A mapping's line starts "<from>-<to> "; the detail lines start with
    // a key and a colon.
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
      continue;
    }
    if (inside && line.compare(0, 8, "VmFlags:") == 0) return line;
  }
  return "";
}

bool hugePagesOnRequest() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  std::getline(setting, text);
  return text.find("[madvise]") != std::string::npos || text.find("[always]") != std::string::npos;
}

// What the heap grows into while lists are read carries the huge-page advice
// ("hg") once the next call has seen the growth.
TEST(HeapPages, GrownHeapIsAdvisedForHugePages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not use the heap";
#endif
  if (!hugePagesOnRequest()) GTEST_SKIP() << "transparent huge pages are switched off here";
  adviseHugePagesForHeap();
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 48; ++i) blocks.emplace_back(new char[1 << 20]);
  const char* last = blocks.back().get();
  EXPECT_EQ(vmFlagsOf(last).find(" hg"), std::string::npos) << "advised before the call";
  adviseHugePagesForHeap();
  EXPECT_NE(vmFlagsOf(last).find(" hg"), std::string::npos) << vmFlagsOf(last);
}

TEST(RecyclingPool, HandsOutDistinctObjectsAcrossChunksAndReusesGivenBackOnes) {
  constexpr std::size_t kSize = 40;
  RecyclingPool pool(kSize);
  // More than one chunk's worth: every object its own, whole, and writable.
  std::vector<char*> taken;
  std::set<std::uintptr_t> starts;
  for (std::size_t i = 0; i < RecyclingPool::kPerChunk + 100; ++i) {
    char* object = static_cast<char*>(pool.take());
    for (std::size_t b = 0; b < kSize; ++b) object[b] = static_cast<char>(i);
    taken.push_back(object);
    starts.insert(reinterpret_cast<std::uintptr_t>(object));
  }
  ASSERT_EQ(starts.size(), taken.size());
  std::uintptr_t previous = 0;
  for (std::uintptr_t start : starts) {
    EXPECT_GE(start - previous, kSize) << "objects overlap";
    previous = start;
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    ASSERT_EQ(taken[i][0], static_cast<char>(i));
    ASSERT_EQ(taken[i][kSize - 1], static_cast<char>(i));
  }

  // Given back, the latest first, they come out again before new memory.
  pool.give(taken[5]);
  pool.give(taken[9]);
  EXPECT_EQ(pool.take(), taken[9]);
  EXPECT_EQ(pool.take(), taken[5]);
  EXPECT_EQ(starts.count(reinterpret_cast<std::uintptr_t>(pool.take())), 0u);
}

TEST(RecyclingPool, OtherSizesGoToTheGeneralAllocator) {
  RecyclingPool pool(64);
  // A subclass's size: memory of its own, given back to the general
  // allocator (a mix-up would hand it out again from the pool).
  void* larger = pool.allocate(96);
  pool.release(larger, 96);
  void* pooled = pool.allocate(64);
  void* again = pool.allocate(64);
  EXPECT_NE(pooled, again);
  pool.release(again, 64);
#if defined(__SANITIZE_ADDRESS__)
  // Instrumented, every object is the sanitizer's own, so that a use after
  // release is caught.
  EXPECT_NE(pool.take(), again);
#else
  EXPECT_EQ(pool.take(), again);
#endif
  pool.release(nullptr, 64);  // nothing to give back
  pool.release(pooled, 64);
}

}  // namespace
