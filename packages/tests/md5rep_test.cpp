// The digest record: reading 0, 32 or 64 hex digits, the failures, the
// text form and the comparison of two records.

#include <gtest/gtest.h>

#include <string>

#include "core/tests/test_support.h"
#include "packages/dependency.h"

namespace {

using core_test::codes;
using core_test::thrown_error;

const std::string kDigest = "0123456789abcdeffedcba9876543210";
const std::string kSha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Md5Rep, ReadsDigitsHighNibbleFirstAndPrintsLowerCase) {
  struct Row {
    std::string text;
    std::string hex;
    bool zero;
  };
  const Row rows[] = {
      {"", std::string(32, '0'), true},
      {kDigest, kDigest, false},
      {"0123456789ABCDEFFEDCBA9876543210", kDigest, false},
      {"d41d8cd98f00b204e9800998ecf8427e", "d41d8cd98f00b204e9800998ecf8427e", false},
      // A SHA-256 digest is kept whole, never cut to the length of an MD5.
      {kSha256, kSha256, false},
      {std::string(64, 'F'), std::string(64, 'f'), false},
      {kDigest + kDigest, kDigest + kDigest, false},
      // All zero is no digest, whatever its length: it prints as an absent
      // one does.
      {std::string(64, '0'), std::string(32, '0'), true},
  };
  for (const Row& row : rows) {
    DependencyFile::md5rep_t md5;
    md5.assign(row.text);
    EXPECT_EQ(md5ToHex(md5), row.hex) << row.text;
    EXPECT_EQ(md5.isZero(), row.zero) << row.text;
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

// Two digests are equal only when they are the same digest of the same kind:
// SHA-256 digests that differ only in their second half are different, and
// an MD5 never equals a SHA-256 that begins with its digits.
TEST(Md5Rep, RecordsCompareWholeDigestsOfOneKind) {
  const std::string sharedHalf = kSha256.substr(0, 32);
  struct Row {
    std::string a;
    std::string b;
    bool equal;
  };
  const Row rows[] = {
      {kSha256, kSha256, true},
      {kSha256, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855", true},
      {kSha256, sharedHalf + std::string(32, '0'), false},
      {sharedHalf + std::string(32, '0'), sharedHalf, false},
      {sharedHalf, sharedHalf, true},
      {"", std::string(64, '0'), true},
  };
  for (const Row& row : rows) {
    DependencyFile::md5rep_t a;
    DependencyFile::md5rep_t b;
    a.assign(row.a);
    b.assign(row.b);
    EXPECT_EQ(a == b, row.equal) << row.a << " " << row.b;
    EXPECT_EQ(a != b, !row.equal) << row.a << " " << row.b;
  }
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
      // Every digit of a 64-digit digest is read.
      {kDigest + std::string(32, 'z'), "MD5 string contains non-hex symbol: z (122)"},
      {kSha256.substr(0, 63) + "g", "MD5 string contains non-hex symbol: g (103)"},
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
