// The 16-byte MD5 record: reading 0, 32 or 64 hex digits, the failures and
// the 32-digit text form.

#include <gtest/gtest.h>

#include <string>

#include "core/tests/test_support.h"
#include "packages/dependency.h"

namespace {

using core_test::codes;
using core_test::thrown_error;

const std::string kDigest = "0123456789abcdeffedcba9876543210";

TEST(Md5Rep, ReadsDigitsHighNibbleFirstAndPrintsLowerCase) {
  struct Row {
    std::string text;
    std::string hex;
  };
  const Row rows[] = {
      {"", std::string(32, '0')},
      {kDigest, kDigest},
      {"0123456789ABCDEFFEDCBA9876543210", kDigest},
      {"d41d8cd98f00b204e9800998ecf8427e", "d41d8cd98f00b204e9800998ecf8427e"},
      // Of 64 digits only the first 32 are read, the rest is not looked at.
      {kDigest + std::string(32, 'z'), kDigest},
      {std::string(64, 'f'), std::string(32, 'f')},
  };
  for (const Row& row : rows) {
    DependencyFile::md5rep_t md5;
    md5.assign(row.text);
    EXPECT_EQ(md5ToHex(md5), row.hex) << row.text;
    EXPECT_EQ(md5.isZero(), row.text.empty()) << row.text;
  }

  DependencyFile::md5rep_t md5;
  md5.assign(kDigest);
  EXPECT_EQ(md5.bytes[0], 0x01);
  EXPECT_EQ(md5.bytes[7], 0xef);
  EXPECT_EQ(md5.bytes[8], 0xfe);
  EXPECT_EQ(md5.bytes[15], 0x10);

  md5.assign("");
  EXPECT_TRUE(md5.isZero()) << "an empty text clears an earlier digest";
  EXPECT_EQ(md5, DependencyFile::md5rep_t());
}

TEST(Md5Rep, OtherLengthsAreInternalErrorsNamingLengthAndText) {
  const std::string texts[] = {kDigest.substr(0, 31), kDigest + "0", "a", kDigest + kDigest + "0",
                               std::string(48, '1')};
  for (const std::string& text : texts) {
    DependencyFile::md5rep_t md5;
    md5.assign(kDigest);
    const auto e = thrown_error([&] { md5.assign(text); });
    ASSERT_TRUE(e) << text;
    EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
    EXPECT_EQ(e->getText(), "MD5 string size is not 32- " + std::to_string(text.size()) + " " + text + "\n");
    EXPECT_EQ(md5ToHex(md5), kDigest) << "a failed assign keeps the former digest";
  }
}

TEST(Md5Rep, NonHexDigitIsAnInternalErrorWithTheSignedCode) {
  struct Row {
    std::string text;
    std::string message;
  };
  const Row rows[] = {
      {"g" + kDigest.substr(1), "MD5 string contains non-hex symbol: g (103)"},
      {kDigest.substr(0, 31) + " ", "MD5 string contains non-hex symbol:   (32)"},
      {kDigest.substr(0, 10) + "\xe9" + kDigest.substr(11),
       std::string("MD5 string contains non-hex symbol: \xe9 (-23)")},
      {kDigest.substr(0, 31) + "x" + kDigest, "MD5 string contains non-hex symbol: x (120)"},
  };
  for (const Row& row : rows) {
    DependencyFile::md5rep_t md5;
    md5.assign(kDigest);
    testing::internal::CaptureStderr();
    const auto e = thrown_error([&] { md5.assign(row.text); });
    const std::string stderrText = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(e) << row.text;
    EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
    EXPECT_EQ(e->getText(), row.message + "\n");
    EXPECT_FALSE(stderrText.empty()) << "the code goes to the log stream first";
    EXPECT_EQ(md5ToHex(md5), kDigest) << "no half-read digest is left behind";
  }
}

TEST(Md5Rep, HexDigitValues) {
  const std::string digits = "0123456789abcdefABCDEF";
  const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(hexDigitValue(digits[i]), values[i]) << digits[i];
  for (char c : std::string("gG/:@`\0", 7)) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(thrown_error([&] { hexDigitValue(c); })) << int(c);
    testing::internal::GetCapturedStderr();
  }
}

}  // namespace
