#ifndef ZIRADIZI_PACKAGES_OBJECT_POOL_H
#define ZIRADIZI_PACKAGES_OBJECT_POOL_H

// Pools of same-sized objects for the package model: a package list of tens
// of thousands of packages holds hundreds of thousands of dependencies, and
// taking each from the general allocator costs more than reading it.
// Chunks of 16384 objects get their pages filled in at once (the objects of a
// chunk are all written soon, and one call costs far less than a page fault
// per page). Chunks stay until the process ends.

#include <cstddef>
#include <mutex>
#include <vector>

// `bytes` of memory for a chunk from the general allocator, its pages filled
// in. Never given back.
void* takePoolChunk(std::size_t bytes);

// Objects handed out in order; nothing is ever returned.
class ChunkPool {
 public:
  static constexpr std::size_t kPerChunk = 16384;

  // `zeroed`: every chunk is cleared before use.
  ChunkPool(std::size_t objectSize, bool zeroed);
  // Frees every chunk: only a pool that lives less than the process
  // (the process-wide ones never end) may be destroyed, once nothing of
  // it is in use.
  ~ChunkPool();
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  void* take();

 private:
  std::size_t size_;
  bool zeroed_;
  char* chunk_ = nullptr;
  std::size_t next_ = kPerChunk;
  std::vector<char*> chunks_;
};

// Like ChunkPool, but a given-back object goes onto a free list that the
// next allocation takes first, so a process that loads and drops package
// lists again and again (the web interface) reuses the same memory. Locked:
// a list may be read on any thread.
class RecyclingPool {
 public:
  static constexpr std::size_t kPerChunk = 16384;

  explicit RecyclingPool(std::size_t objectSize);
  // Frees every chunk: only a pool that lives less than the process
  // (the process-wide ones never end) may be destroyed, once nothing of
  // it is in use.
  ~RecyclingPool();
  RecyclingPool(const RecyclingPool&) = delete;
  RecyclingPool& operator=(const RecyclingPool&) = delete;

  void* take();
  void give(void* memory) noexcept;

  // The class-specific operator new and delete of a pooled class: an object
  // of the pool's size comes from the pool, one of another size (a
  // subclass) from the general allocator, and every one from there under
  // AddressSanitizer, so that a use after delete is still caught.
  void* allocate(std::size_t size);
  void release(void* object, std::size_t size) noexcept;

 private:
  struct FreeObject {
    FreeObject* next;
  };
  std::mutex mutex_;
  std::size_t objectSize_;
  std::size_t size_;
  char* chunk_ = nullptr;
  std::size_t next_ = kPerChunk;
  FreeObject* free_ = nullptr;
  std::vector<char*> chunks_;
};

#endif
