#include "packages/object_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "packages/heap_pages.h"

void* takePoolChunk(std::size_t bytes) {
  // From the general allocator, so that leak checkers see what the objects
  // point at; its whole pages are then filled in with one call (a kernel
  // without MADV_POPULATE_WRITE refuses it, and the pages fault in one by
  // one as before).
  char* chunk = static_cast<char*>(::operator new(bytes));
  // Before the pages are filled in, so that they come as huge pages.
  adviseHugePagesForHeap();
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(chunk) + page - 1) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(chunk) + bytes) / page * page;
#ifdef MADV_POPULATE_WRITE
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
  return chunk;
}

ChunkPool::ChunkPool(std::size_t objectSize, bool zeroed) : size_(objectSize), zeroed_(zeroed) {}

ChunkPool::~ChunkPool() {
  for (char* chunk : chunks_) ::operator delete(chunk);
}

void* ChunkPool::take() {
  if (next_ == kPerChunk) {
    chunks_.reserve(chunks_.size() + 1);
    chunk_ = static_cast<char*>(takePoolChunk(size_ * kPerChunk));
    chunks_.push_back(chunk_);
    if (zeroed_) std::memset(chunk_, 0, size_ * kPerChunk);
    next_ = 0;
  }
  return chunk_ + size_ * next_++;
}

RecyclingPool::RecyclingPool(std::size_t objectSize)
    : objectSize_(objectSize), size_(objectSize < sizeof(FreeObject) ? sizeof(FreeObject) : objectSize) {}

RecyclingPool::~RecyclingPool() {
  for (char* chunk : chunks_) ::operator delete(chunk);
}

void* RecyclingPool::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (free_ != nullptr) {
    FreeObject* object = free_;
    free_ = object->next;
    return object;
  }
  if (next_ == kPerChunk) {
    chunks_.reserve(chunks_.size() + 1);
    chunk_ = static_cast<char*>(takePoolChunk(size_ * kPerChunk));
    chunks_.push_back(chunk_);
    next_ = 0;
  }
  return chunk_ + size_ * next_++;
}

void RecyclingPool::give(void* memory) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  FreeObject* object = static_cast<FreeObject*>(memory);
  object->next = free_;
  free_ = object;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolObjects = false;
#else
constexpr bool kPoolObjects = true;
#endif

void* RecyclingPool::allocate(std::size_t size) {
  if (!kPoolObjects || size != objectSize_) return ::operator new(size);
  return take();
}

void RecyclingPool::release(void* object, std::size_t size) noexcept {
  if (object == nullptr) return;
  if (!kPoolObjects || size != objectSize_) {
    ::operator delete(object);
    return;
  }
  give(object);
}
