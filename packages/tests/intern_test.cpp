// The intern pool: identity of equal texts, the hash, growth along the
// prime list and the arena storage.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "packages/intern.h"

namespace {

// The two strings have separate buffers, so equal pointers can come only from comparing the text,
// not from a shared address.
TEST(InternPool, EqualTextsShareOnePointerAndPoolPointersAreFixedPoints) {
  intern_pool pool;
  std::string first = "abc";
  std::string second = "abc";
  const char* a = pool.intern(first.c_str());
  const char* b = pool.intern(second.c_str());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, first.c_str()) << "the pool keeps its own copy";
  first[0] = 'x';
  EXPECT_STREQ(a, "abc") << "the copy does not follow the caller's buffer";
  EXPECT_EQ(pool.intern(a), a);

  const char* empty = pool.intern("");
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(pool.intern(std::string().c_str()), empty);
  EXPECT_EQ(pool.intern(nullptr), empty) << "a null text is the empty text";

  const char* other = pool.intern("abd");
  EXPECT_NE(other, a);
  // The three entries are "abc", the empty text and "abd". The null pointer, the repeated texts
  // and the pool's own pointer added none.
  EXPECT_EQ(pool.size(), 3u);
}

// Both functions must reach the same pool, or the pointers would differ. The pool outlives this
// test and other code may add to it, so only pointers are checked, never its size.
TEST(InternPool, ProcessWidePoolFillsTheCallersSlot) {
  const std::string name = "intern-test-process-wide";
  const char* slot = nullptr;
  intern_string(slot, name.c_str());
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(slot, name.c_str());
  EXPECT_EQ(intern(name), slot);
  // The slot starts with a non-null pointer to show that its former value is overwritten. The
  // source is already a pooled pointer and comes back unchanged.
  const char* again = "placeholder";
  intern_string(again, slot);
  EXPECT_EQ(again, slot);
}

TEST(InternPool, HashTakesBytesAsSigned) {
  struct Row {
    const char* text;
    std::uint32_t hash;
  };
  // Each step multiplies by 5 and adds the byte as a signed value, in 32 bits. "ab" gives 97 * 5 +
  // 98 = 583 and "abc" gives 583 * 5 + 99 = 3014. Read as unsigned, "\xff" would give 255 instead
  // of 0xffffffff.
  const Row rows[] = {
      {"", 0u},
      {"a", 97u},
      {"ab", 97u * 5u + 98u},
      {"abc", (97u * 5u + 98u) * 5u + 99u},
      {"\xff", 0xffffffffu},              // -1
      {"a\x80", 97u * 5u - 128u},        // 485 - 128
      {"\x80\x80", 0xffffff80u * 5u - 128u},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(intern_pool::hash(row.text), row.hash) << "text of length " << std::strlen(row.text);
  }
  // Long texts wrap around in 32 bits instead of failing.
  const std::string longText(200, 'z');
  std::uint32_t expected = 0;
  // The sum is unsigned, so overflow wraps by definition. 'z' is positive whether char is signed
  // or not, so this loop needs no signed cast.
  for (char c : longText) expected = expected * 5u + static_cast<std::uint32_t>(c);
  EXPECT_EQ(intern_pool::hash(longText.c_str()), expected);
}

TEST(InternPool, BucketCountsFollowThePrimeList) {
  struct Row {
    std::size_t wanted;
    std::size_t buckets;
  };
  // The result is the smallest listed prime not below the wanted count: 53 stays 53, while 54
  // moves on to 97. Zero still gives the first prime, so a table never has zero buckets.
  const Row rows[] = {
      {0, 53},           {53, 53},           {54, 97},           {194, 389},
      {389, 389},        {390, 769},         {98318, 196613},    {3221225474u, 4294967291u},
      {4294967291u, 4294967291u},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(intern_pool::bucketCountFor(row.wanted), row.buckets) << row.wanted;
  }
  EXPECT_EQ(intern_pool::bucketCountFor(std::size_t(4294967292u)), 4294967291u)
      << "beyond the list the largest prime stays";
}

TEST(InternPool, GrowsAtTheEntryThatExceedsTheBucketsAndKeepsEveryPointer) {
  intern_pool pool;
  EXPECT_EQ(pool.bucketCount(), 193u);
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  for (int i = 0; i < 400; ++i) texts.push_back("name-" + std::to_string(i));

  for (int i = 0; i < 193; ++i) pointers.push_back(pool.intern(texts[i].c_str()));
  EXPECT_EQ(pool.size(), 193u);
  EXPECT_EQ(pool.bucketCount(), 193u) << "193 entries fit 193 buckets";

  // The lookup comes before the growth check: with the table exactly full, a text already present
  // must not trigger a rehash.
  pool.intern(texts[0].c_str());
  EXPECT_EQ(pool.bucketCount(), 193u) << "a known text adds nothing";

  // 194 entries exceed 193 buckets, so the table takes the next prime, 389.
  pointers.push_back(pool.intern(texts[193].c_str()));
  EXPECT_EQ(pool.bucketCount(), 389u) << "the 194th entry grows the table";

  // Adds 196 texts to the 194 present. The last one is entry 390, one more than the 389 buckets,
  // which brings the second growth, to 769.
  for (int i = 194; i < 390; ++i) pointers.push_back(pool.intern(texts[i].c_str()));
  EXPECT_EQ(pool.size(), 390u);
  EXPECT_EQ(pool.bucketCount(), 769u);

  // After two rehashes every text still finds its first copy.
  for (int i = 0; i < 390; ++i) {
    // A copy at another address makes the pool find the entry by its text in the rehashed table.
    // Callers compare pooled pointers, so growth must never move a stored text.
    const std::string copy = texts[i];
    EXPECT_EQ(pool.intern(copy.c_str()), pointers[i]) << copy;
  }
  EXPECT_EQ(pool.size(), 390u);
}

// The two texts also have the same length, so only comparing their characters tells them apart.
// Interning both again shows that each is found wherever it stands in the chain.
TEST(InternPool, CollidingTextsStayDistinct) {
  // h("aF") = 97 * 5 + 70 = 555 = 98 * 5 + 65 = h("bA"): one bucket, one chain.
  ASSERT_EQ(intern_pool::hash("aF"), intern_pool::hash("bA"));
  intern_pool pool;
  const char* first = pool.intern("aF");
  const char* second = pool.intern("bA");
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, "aF");
  EXPECT_STREQ(second, "bA");
  EXPECT_EQ(pool.intern("aF"), first);
  EXPECT_EQ(pool.intern("bA"), second);
}

// Each copy takes its length plus a zero byte and starts at the next multiple of 4. The starts are
// 0, 4, 8 and 20: the 9 bytes of "abcdefgh" end at 17, which rounds up to 20.
TEST(InternAlloc, CopiesGoToFourByteBoundariesOfOneArena) {
  intern_alloc storage;
  EXPECT_EQ(storage.arenaCount(), 0u);
  const char* abc = storage.copy("abc", 3);  // 4 bytes
  const char* de = storage.copy("de", 2);    // 3 bytes, padded to 4
  const char* word = storage.copy("abcdefgh", 8);
  const char* next = storage.copy("x", 1);
  EXPECT_EQ(storage.arenaCount(), 1u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(abc) % 4, 0u);
  EXPECT_EQ(de - abc, 4);
  EXPECT_EQ(word - abc, 8);
  EXPECT_EQ(next - abc, 20);
  EXPECT_STREQ(abc, "abc");
  EXPECT_STREQ(de, "de");
  EXPECT_STREQ(word, "abcdefgh");
  // 20 + 2 bytes: padding is counted only once a later copy needs it, not after the last one.
  EXPECT_EQ(storage.arenaUsed(), 22u);
  // Only the given length is copied, and a zero ends it.
  const char* cut = storage.copy("hello world", 5);
  EXPECT_STREQ(cut, "hello");
}

// An arena holds 65536 bytes. Fifteen blocks of 4096 take 61440, and the 4092 of `rest` bring that
// to 65532, leaving room for exactly one 4-byte copy.
TEST(InternAlloc, ACopyThatDoesNotFitTheRestTakesANewArena) {
  intern_alloc storage;
  const std::string block(4095, 'b');  // 4096 bytes with its zero
  const char* first = storage.copy(block.c_str(), block.size());
  for (int i = 1; i < 15; ++i) storage.copy(block.c_str(), block.size());
  const std::string rest(4091, 'r');  // 4092 bytes: 65532 used
  const char* last = storage.copy(rest.c_str(), rest.size());
  EXPECT_EQ(last - first, 15 * 4096);
  EXPECT_EQ(storage.arenaCount(), 1u);
  EXPECT_EQ(storage.arenaUsed(), 65532u);

  const char* small = storage.copy("abc", 3);  // exactly the 4 bytes left
  EXPECT_EQ(small - first, 65532);
  EXPECT_EQ(storage.arenaCount(), 1u);
  EXPECT_EQ(storage.arenaUsed(), 65536u);

  const char* fresh = storage.copy("de", 2);
  EXPECT_EQ(storage.arenaCount(), 2u);
  // The count of used bytes belongs to the current arena alone, so it starts again with the 3
  // bytes of "de".
  EXPECT_EQ(storage.arenaUsed(), 3u);
  EXPECT_STREQ(fresh, "de");
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(std::string(last), rest) << "the old arena's copies stay valid";

  // 3 bytes used: the 4-byte boundary is at 4, so 65532 bytes are left;
  // a 65533-byte copy does not fit and leaves that rest unused.
  const std::string big(65532, 'g');
  const char* bigCopy = storage.copy(big.c_str(), big.size());
  // The 65533 bytes fit an empty arena, so this copy opens a third one instead of being stored
  // apart.
  EXPECT_EQ(storage.arenaCount(), 3u);
  EXPECT_EQ(std::string(bigCopy), big);
}

TEST(InternAlloc, ATextLargerThanAnArenaIsStoredApart) {
  intern_alloc storage;
  const char* before = storage.copy("abc", 3);
  const std::string huge(70000, 'h');
  const char* hugeCopy = storage.copy(huge.c_str(), huge.size());
  EXPECT_EQ(std::string(hugeCopy), huge);
  // The 70001 bytes exceed a whole arena, so they get storage of their own, which is not counted
  // as an arena.
  EXPECT_EQ(storage.arenaCount(), 1u);
  const char* after = storage.copy("de", 2);
  EXPECT_EQ(after - before, 4) << "the current arena goes on after the oversized copy";

  intern_pool pool;
  const char* pooled = pool.intern(huge.c_str());
  // The temporary string has a different buffer, so the pool must find the oversized text by its
  // content as well.
  EXPECT_EQ(pool.intern(std::string(huge).c_str()), pooled);
}

}  // namespace

namespace {

// The length form interns only the first characters of a text, which need not end in a zero there;
// the pooled copy gets its own.
TEST(InternPool, ASliceOfATextIsInternedAsItsOwnText) {
  intern_pool pool;
  const char* path = "/usr/bin/perl";
  const char* directory = pool.intern(path, 9);
  EXPECT_STREQ(directory, "/usr/bin/");
  EXPECT_EQ(pool.intern("/usr/bin/"), directory);
  const char* whole = pool.intern(path);
  EXPECT_NE(whole, directory);
  // A slice of a pooled text shares its address but not its end.
  const char* prefix = pool.intern(whole, 4);
  EXPECT_STREQ(prefix, "/usr");
  EXPECT_EQ(pool.intern(whole, 13), whole);
  EXPECT_STREQ(pool.intern(whole, 0), "");
  EXPECT_EQ(pool.intern(whole, 0), pool.intern(""));
  // The text ends at a zero byte inside the slice.
  const std::string withZero("ab\0cd", 5);
  EXPECT_EQ(pool.intern(withZero.data(), withZero.size()), pool.intern("ab"));
  // The five entries are "/usr/bin/", "/usr/bin/perl", "/usr", the empty text and "ab".
  EXPECT_EQ(pool.size(), 5u);
}

}  // namespace
