#ifndef ZIRADIZI_PACKAGES_INTERN_H
#define ZIRADIZI_PACKAGES_INTERN_H

// The intern pool: package names, architectures and dependency names are
// stored once per process and handed out as one pointer per distinct text,
// so the package model compares and hashes names by their address.
//
// An interned pointer of the process-wide pool stays valid until the process
// ends: that pool is never destroyed. A pool of its own (tests make them)
// frees its copies with itself. Interning a pointer obtained from the
// pool returns it unchanged. The pool takes no locks; like the whole package
// model it is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The storage of the interned copies: each copy, with its terminating zero,
// goes to the next 4-byte boundary of the current 65536-byte arena; when the
// rest of the arena is too small, a new arena is taken and the rest of the
// old one stays unused. A copy larger than an arena gets a block of its own
// and leaves the current arena as it is. Every block starts with a link to
// the block taken before it, so all of them stay reachable from the newest
// one; they are freed with the storage.
class intern_alloc {
 public:
  static constexpr std::size_t kArenaSize = 65536;
  static constexpr std::size_t kAlignment = 4;

  intern_alloc() = default;
  ~intern_alloc();
  intern_alloc(const intern_alloc&) = delete;
  intern_alloc& operator=(const intern_alloc&) = delete;

  // A copy of the `length` bytes at `text` followed by a zero.
  const char* copy(const char* text, std::size_t length);

  // Arenas taken so far (blocks of oversized copies not counted) and the
  // bytes of the current arena handed out, alignment padding included.
  std::size_t arenaCount() const { return arenas_; }
  std::size_t arenaUsed() const { return used_; }

 private:
  // A new block of `size` usable bytes, linked to the former ones.
  char* takeBlock(std::size_t size);

  void* blocks_ = nullptr;  // the newest block, the head of the links
  char* arena_ = nullptr;
  std::size_t used_ = kArenaSize;
  std::size_t arenas_ = 0;
};

// The hash set of interned texts: 193 buckets at the start, chains with the
// newest entry at their head, growth along a fixed list of primes.
class intern_pool {
 public:
  static constexpr std::size_t kInitialBuckets = 193;

  intern_pool();
  intern_pool(const intern_pool&) = delete;
  intern_pool& operator=(const intern_pool&) = delete;

  // The pool's copy of `text`, added when the text is new. A null text is
  // taken as the empty text.
  const char* intern(const char* text);
  // The same for the first `length` bytes of `text` (which need not end
  // there), so that readers can intern a slice of a line without copying it.
  const char* intern(const char* text, std::size_t length);

  std::size_t size() const { return count_; }
  std::size_t bucketCount() const { return buckets_.size(); }
  const intern_alloc& storage() const { return storage_; }

  // h = h * 5 + byte over the bytes taken as signed 8-bit values, in
  // unsigned 32-bit arithmetic; 0 for the empty text.
  static std::uint32_t hash(const char* text);
  static std::uint32_t hash(const char* text, std::size_t length);
  // The smallest prime of the growth list not less than `wanted`
  // (4294967291 when none is).
  static std::size_t bucketCountFor(std::size_t wanted);

  // The process-wide pool, built on first use and never destroyed, so that
  // its pointers stay valid for everything that runs at exit.
  static intern_pool& instance();

 private:
  struct Node {
    const char* text;
    std::uint32_t hash;
    Node* next;
  };

  void grow(std::size_t wanted);

  std::vector<Node*> buckets_;
  std::deque<Node> nodes_;
  std::size_t count_ = 0;
  intern_alloc storage_;
};

// Stores into `slot` the process-wide pool's copy of `text` (a null text
// counts as empty).
void intern_string(const char*& slot, const char* text);

// The process-wide pool's copy of a text, or of its first `length` bytes.
const char* intern(const char* text);
const char* intern(const char* text, std::size_t length);
const char* intern(const std::string& text);

#endif
