#include "packages/intern.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

const std::size_t kPrimes[] = {
    53ul,        97ul,         193ul,        389ul,        769ul,        1543ul,
    3079ul,      6151ul,       12289ul,      24593ul,      49157ul,      98317ul,
    196613ul,    393241ul,     786433ul,     1572869ul,    3145739ul,    6291469ul,
    12582917ul,  25165843ul,   50331653ul,   100663319ul,  201326611ul,  402653189ul,
    805306457ul, 1610612741ul, 3221225473ul, 4294967291ul,
};

// The link at the start of every block: room for a pointer, rounded up so
// that the usable bytes after it keep the alignment of the allocation.
constexpr std::size_t kLinkSize = alignof(std::max_align_t);
static_assert(kLinkSize >= sizeof(void*), "a block's link holds a pointer");

}  // namespace

intern_alloc::~intern_alloc() {
  while (blocks_ != nullptr) {
    char* block = static_cast<char*>(blocks_);
    std::memcpy(&blocks_, block, sizeof blocks_);
    ::operator delete(block);
  }
}

char* intern_alloc::takeBlock(std::size_t size) {
  char* block = static_cast<char*>(::operator new(kLinkSize + size));
  std::memcpy(block, &blocks_, sizeof blocks_);
  blocks_ = block;
  return block + kLinkSize;
}

const char* intern_alloc::copy(const char* text, std::size_t length) {
  const std::size_t needed = length + 1;
  char* place;
  if (needed > kArenaSize) {
    place = takeBlock(needed);
  } else {
    const std::size_t start = (used_ + kAlignment - 1) / kAlignment * kAlignment;
    if (arena_ == nullptr || start > kArenaSize || kArenaSize - start < needed) {
      arena_ = takeBlock(kArenaSize);
      ++arenas_;
      place = arena_;
      used_ = needed;
    } else {
      place = arena_ + start;
      used_ = start + needed;
    }
  }
  std::memcpy(place, text, length);
  place[length] = '\0';
  return place;
}

intern_pool::intern_pool() : buckets_(kInitialBuckets, nullptr) {}

std::uint32_t intern_pool::hash(const char* text) { return hash(text, std::strlen(text)); }

std::uint32_t intern_pool::hash(const char* text, std::size_t length) {
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < length; ++i) {
    h = h * 5u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
  }
  return h;
}

std::size_t intern_pool::bucketCountFor(std::size_t wanted) {
  for (std::size_t prime : kPrimes) {
    if (prime >= wanted) return prime;
  }
  return kPrimes[sizeof(kPrimes) / sizeof(kPrimes[0]) - 1];
}

namespace {

// The bucket of a hash: every bucket count of the growth list fits in 32
// bits, so the remainder is taken in 32-bit arithmetic, which is several
// times faster than the 64-bit division and gives the same bucket.
inline std::size_t bucketOf(std::uint32_t hash, std::size_t buckets) {
  return hash % static_cast<std::uint32_t>(buckets);
}

}  // namespace

void intern_pool::grow(std::size_t wanted) {
  std::vector<Node*> grown(bucketCountFor(wanted), nullptr);
  for (Node* chain : buckets_) {
    while (chain != nullptr) {
      Node* next = chain->next;
      Node*& head = grown[bucketOf(chain->hash, grown.size())];
      chain->next = head;
      head = chain;
      chain = next;
    }
  }
  buckets_.swap(grown);
}

const char* intern_pool::intern(const char* text) {
  if (text == nullptr) text = "";
  return intern(text, std::strlen(text));
}

const char* intern_pool::intern(const char* text, std::size_t length) {
  if (text == nullptr) {
    text = "";
    length = 0;
  }
  // The text ends at its first zero byte, if that comes earlier.
  length = strnlen(text, length);
  const std::uint32_t h = hash(text, length);
  for (Node* node = buckets_[bucketOf(h, buckets_.size())]; node != nullptr; node = node->next) {
    // Equal up to the terminating zero: the same bytes, then the end. A
    // slice of a pooled text shares its address but not its end.
    if (node->hash == h && (node->text == text || std::strncmp(node->text, text, length) == 0) &&
        node->text[length] == '\0') {
      return node->text;
    }
  }
  const char* copied = storage_.copy(text, length);
  if (count_ + 1 > buckets_.size()) grow(count_ + 1);
  Node*& head = buckets_[bucketOf(h, buckets_.size())];
  nodes_.push_back(Node{copied, h, head});
  head = &nodes_.back();
  ++count_;
  return copied;
}

intern_pool& intern_pool::instance() {
  static intern_pool* const pool = new intern_pool;
  return *pool;
}

void intern_string(const char*& slot, const char* text) { slot = intern_pool::instance().intern(text); }

const char* intern(const char* text) { return intern_pool::instance().intern(text); }

const char* intern(const char* text, std::size_t length) { return intern_pool::instance().intern(text, length); }

const char* intern(const std::string& text) { return intern_pool::instance().intern(text.data(), text.size()); }
