#include "packages/heap_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

// The sanitizer's allocator keeps its memory outside the heap: nothing to
// advise there.
#if defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__)
#define ZIRADIZI_ADVISE_HEAP 1
#endif

#ifdef ZIRADIZI_ADVISE_HEAP
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr int kHeapStep = 16 << 20;
constexpr int kHeapBlockLimit = 64 << 20;

std::mutex heapMutex;
bool heapSetUp = false;
// Everything of the heap from here up to the break is advised.
std::uintptr_t advisedTo = 0;
// The break (rounded down to a page) at the last call.
std::uintptr_t lastBreak = 0;

}  // namespace
#endif

void adviseHugePagesForHeap() {
#ifdef ZIRADIZI_ADVISE_HEAP
  std::lock_guard<std::mutex> lock(heapMutex);
  const std::uintptr_t brk = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  if (brk == static_cast<std::uintptr_t>(-1)) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t end = brk / page * page;
  if (!heapSetUp) {
    heapSetUp = true;
    ::mallopt(M_TOP_PAD, kHeapStep);
    ::mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    // From the next 2 MiB boundary on: the heap below is in use already.
    advisedTo = (brk + kHugePage - 1) / kHugePage * kHugePage;
    lastBreak = end;
  }
  if (end < lastBreak && end < advisedTo) {
    // The heap has shrunk (free memory given back at its top): what it
    // grows into later is a new mapping that needs the advice again.
    advisedTo = end;
  }
  lastBreak = end;
  if (end <= advisedTo) return;
  // Refused advice (a kernel without transparent huge pages) leaves the
  // memory as it was.
  ::madvise(reinterpret_cast<void*>(advisedTo), end - advisedTo, MADV_HUGEPAGE);
  advisedTo = end;
#endif
}
