#ifndef ZIRADIZI_TRANSLATIONS_MESSAGE_TABLE_H
#define ZIRADIZI_TRANSLATIONS_MESSAGE_TABLE_H

#include <cstddef>

// One constant table of catalogue texts: (key, text, byte length) triples in
// the order the catalogue applies them. The length is taken from the string
// literal itself, so an entry is written simply as {"key", "text"}.
struct MessageEntry {
  const char* key;
  const char* text;
  std::size_t length;

  template <std::size_t N>
  constexpr MessageEntry(const char* k, const char (&t)[N]) : key(k), text(t), length(N - 1) {}
};

struct MessageTable {
  const MessageEntry* entries;
  std::size_t size;
};

#define ZIRADIZI_MESSAGE_TABLE(array) MessageTable{array, sizeof(array) / sizeof(array[0])}

#endif
