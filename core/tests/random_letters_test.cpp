#include "core/random_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RandomLettersTest, SkipsTheBytesThatWouldBiasTheLetters) {
  // 234 and above are skipped; below them the byte is taken modulo 26.
  const std::vector<unsigned char> bytes = {255, 234, 0, 233, 25, 26, 51, 52, 103, 130, 207, 208,
                                            1,   2,   3, 4,   5,  6,  7,  8,  9,   10,  11,  12};
  std::size_t next = 0;
  const std::string letters = randomLettersFrom(20, [&] { return bytes.at(next++); });
  EXPECT_EQ(letters, "azzazazazabcdefghijk");
  EXPECT_EQ(next, 22u);
}

}  // namespace
