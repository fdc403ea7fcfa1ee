#include "core/version.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tests/test_support.h"
#include "log/log.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::thrown_error;

int sign(int value) { return (value > 0) - (value < 0); }

// ---- Ordering

struct OrderCase {
  const char* a;
  const char* b;
  int a_vs_b;  // sign of Version(a).compare(Version(b))
  int b_vs_a;  // sign of the reverse comparison
};

TEST(VersionOrder, SignsAndOperatorsAgreeBothWays) {
  const OrderCase cases[] = {
      // Numbers compare by value, leading zeros ignored.
      {"1.10", "1.9", 1, -1},
      {"1.010", "1.10", 0, 0},
      {"007", "7", 0, 0},
      {"0", "00", 0, 0},
      {"18446744073709551616", "18446744073709551615", 1, -1},
      {"100000000000000000000", "99999999999999999999", 1, -1},
      // A number beats letters; letters compare byte by byte.
      {"1.0", "1.a", 1, -1},
      {"1.0a", "1.0", 1, -1},
      {"ABC", "abc", -1, 1},
      {"rc", "rc1", -1, 1},
      {"beta", "alpha", 1, -1},
      {"1.beta", "1.bet", 1, -1},
      // Every byte other than an ASCII letter or digit only separates.
      {"1.0~rc1", "1.0", 1, -1},
      {"1.0^1", "1.0", 1, -1},
      {"1.0~rc1", "1.0.rc1", 0, 0},
      {"1_0+1", "1.0.1", 0, 0},
      {"1.0a", "1.0.a", 0, 0},
      {"1\xc3\xa9"
       "2",
       "1.2", 0, 0},
      {"1..2", "1.2", 0, 0},
      // Leftover separators: a text that runs out of segments after a
      // separator is lower than one with a segment left, on either side, and
      // equal to another that ran out.
      {"1.0.", "1.0_", 0, 0},
      {"1.0.", "1.0", 1, -1},
      {".1", "1", 0, 0},
      {"1.0.", "1.0.a", -1, 1},
      {"1.0.", "1.0~rc1", -1, 1},
      {"1.0_", "1.0~rc1", -1, 1},
      {"1.0.", "1.0a", -1, 1},
      {"1.0.", "1.0.1", -1, 1},
      // Epoch, then version, then release.
      {"1.0-1", "1.0", 1, -1},
      {"1.0-2", "1.0-10", -1, 1},
      {"1.0-1", "1.1", -1, 1},
      {"2:1.0", "1:9.9", 1, -1},
      {"1.0", "0:1.0", -1, 1},
      {"0:2.0", "1.0", 1, -1},
      {"1:1.0", "1:1.0", 0, 0},
      {"2147483647:1", "10:1", 1, -1},
      {"-1:1.0-1", "2147483647:9", 1, -1},  // epoch 4294967295, compared unsigned
      // No version part: lower than any version.
      {"1:", "1:0", -1, 1},
      {"1:", "1:-1", -1, 1},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const Version a{std::string(c.a)};
    const Version b{std::string(c.b)};
    EXPECT_EQ(sign(a.compare(b)), c.a_vs_b);
    EXPECT_EQ(sign(b.compare(a)), c.b_vs_a);
    EXPECT_EQ(a == b, c.a_vs_b == 0);
    EXPECT_EQ(a < b, c.a_vs_b < 0);
    EXPECT_EQ(a > b, c.a_vs_b > 0);
    EXPECT_EQ(b < a, c.b_vs_a < 0);
  }
}

TEST(VersionOrder, PartsCompareSeparately) {
  const Version plain{std::string("1.0")};
  const Version zero_epoch{std::string("0:1.0")};
  EXPECT_EQ(plain.compareEpoch(plain), 0);
  EXPECT_LT(plain.compareEpoch(zero_epoch), 0);
  EXPECT_GT(zero_epoch.compareEpoch(plain), 0);
  EXPECT_EQ(zero_epoch.compareVersion(plain), 0);

  // The release decides only after epoch and version are equal.
  const Version a{std::string("1:2.0-1")};
  const Version b{std::string("1:1.0-9")};
  EXPECT_EQ(a.compareEpoch(b), 0);
  EXPECT_GT(a.compareVersion(b), 0);
  EXPECT_LT(a.compareRelease(b), 0);
  EXPECT_GT(a.compare(b), 0);

  // An empty release is the lowest release.
  const Version no_release{std::string("1.0")};
  const Version zero_release{std::string("1.0-0")};
  EXPECT_LT(no_release.compareRelease(zero_release), 0);
  EXPECT_GT(zero_release.compareRelease(no_release), 0);
}

TEST(VersionOrder, CompareStringsEdges) {
  const Version v{std::string("1")};
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"", "", 0},       {"", "0", -1},   {"0", "", 1},     {"", ".", -1},    {".", "", 1},
      {".", "_", 0},     {"_", ".", 0},   {"a", "1", -1},   {"1", "a", 1},    {"a.", "a", 1},
      {"a", "a.", -1},   {"1a", "1", 1},  {"1", "1a", -1},  {"a1", "a", 1},   {"\xff", "", 1},
      {"\xff", "a", -1}, {"a", "\xff", 1}, {"\xff", "1", -1}, {"1", "\xff", 1},
      {"z", "Z", 1},     {"01", "1", 0},  {"1.01", "1.1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.a + "\" vs \"" + c.b + "\"");
    EXPECT_EQ(sign(v.compareStrings(c.a, c.b)), c.expected);
  }
}

// Every pair of short texts over digits, letters and separators: a compared
// with b is the negation of b compared with a.
TEST(VersionOrder, SegmentComparisonIsAntisymmetric) {
  const std::string alphabet = "1a.~";
  std::vector<std::string> texts{""};
  for (std::size_t from = 0, length = 1; length <= 4; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      for (char c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  const Version v{std::string("1")};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      ASSERT_EQ(sign(v.compareStrings(a.c_str(), b.c_str())),
                -sign(v.compareStrings(b.c_str(), a.c_str())))
          << "\"" << a << "\" vs \"" << b << "\"";
    }
  }
}

// ---- Parsing

struct ParseCase {
  const char* text;
  bool has_epoch;
  unsigned epoch;
  const char* version;
  const char* release;
  int result;
  const char* full;
};

TEST(VersionParse, FieldsResultAndPrintedForm) {
  const ParseCase cases[] = {
      {"1.0", false, 0, "1.0", "", 0, "1.0"},
      {"1:2.0-3", true, 1, "2.0", "3", 0, "1:2.0-3"},
      {"a-b-c", false, 0, "a-b", "c", 0, "a-b-c"},
      {"1.0-", false, 0, "1.0", "", -1, "1.0"},
      {"x:1.0", true, 0, "1.0", "", 0, "0:1.0"},
      {"99999999999:1.0", false, 0, "99999999999:1.0", "", 0, "99999999999:1.0"},
      {"2147483647:1", true, 2147483647u, "1", "", 0, "2147483647:1"},
      {"2147483648:1", false, 0, "2147483648:1", "", 0, "2147483648:1"},
      {"4294967295:1", false, 0, "4294967295:1", "", 0, "4294967295:1"},
      {"-1:1.0-2", true, 4294967295u, "1.0", "2", 0, "4294967295:1.0-2"},
      {" +7:1", true, 7, "1", "", 0, "7:1"},
      {"3x:1", true, 3, "1", "", 0, "3:1"},
      {"1:2:3", true, 1, "2:3", "", 0, "1:2:3"},
      {"1:", true, 1, "", "", 0, "1:no_versioning_data"},
      {"1:-5", true, 1, "", "5", 0, "1:no_versioning_data-5"},
      {":", true, 0, "", "", 0, "0:no_versioning_data"},
      {"1.0-2:3", false, 0, "1.0", "2:3", 0, "1.0-2:3"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    Version v{std::string("0")};
    EXPECT_EQ(v.parse(c.text), c.result);
    EXPECT_EQ(v.hasEpoch(), c.has_epoch);
    EXPECT_EQ(v.getEpoch(), c.epoch);
    EXPECT_EQ(v.getVersionPart(), c.version);
    EXPECT_EQ(v.getRelease(), c.release);
    EXPECT_EQ(v.getFullVersion(), c.full);

    const Version constructed{std::string(c.text)};
    EXPECT_EQ(constructed.getFullVersion(), c.full);
    std::ostringstream out;
    out << constructed;
    EXPECT_EQ(out.str(), c.full);
  }
}

TEST(VersionParse, GetVersionLeavesOutTheRelease) {
  EXPECT_EQ(Version(std::string("3:1.2-7")).getVersion(), "3:1.2");
  EXPECT_EQ(Version(std::string("1.2-7")).getVersion(), "1.2");
  EXPECT_EQ(Version(std::string("3:-7")).getVersion(), "3:no_versioning_data");
}

TEST(VersionParse, ParsingInPlaceKeepsWhatTheTextDoesNotName) {
  Version v{std::string("5:1.0-9")};
  // No hyphen: the release stays. No colon: the epoch stays.
  EXPECT_EQ(v.parse("2.0"), 0);
  EXPECT_EQ(v.getFullVersion(), "5:2.0-9");
  // A trailing hyphen keeps the former release and reports -1.
  EXPECT_EQ(v.parse("3.0-"), -1);
  EXPECT_EQ(v.getFullVersion(), "5:3.0-9");
  // An epoch out of range keeps the former epoch.
  EXPECT_EQ(v.parse("99999999999:4.0-1"), 0);
  EXPECT_EQ(v.getFullVersion(), "5:99999999999:4.0-1");
  EXPECT_EQ(v.parse("0:4.0-2"), 0);
  EXPECT_EQ(v.getFullVersion(), "0:4.0-2");
}

TEST(VersionParse, EmptyVersionIsRejectedWithoutChange) {
  EXPECT_EQ(Messages::getMessage("err_empty_version"),
            "Version is not specified. Error in Version, line 91.");
  for (const char* text : {"", "-5", "-", "-1.0"}) {
    SCOPED_TRACE(text);
    const auto e = thrown_error([&] { Version{std::string(text)}; });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->getText(), catalogue("err_empty_version") + "\n");
    EXPECT_EQ(codes(*e), (std::vector<int>{1, 1, 1, 3}));

    Version v{std::string("1:2.0-3")};
    EXPECT_TRUE(thrown_error([&] { v.parse(text); }).has_value());
    EXPECT_EQ(v.getFullVersion(), "1:2.0-3");
  }
  Version v{std::string("1:2.0-3")};
  EXPECT_TRUE(thrown_error([&] { v.parse(nullptr); }).has_value());
  EXPECT_EQ(v.getFullVersion(), "1:2.0-3");
}

// ---- Setting fields

TEST(VersionFields, SetReleaseAndEpoch) {
  Version v{std::string("1.0-1")};
  EXPECT_EQ(v.setRelease(""), -1);
  EXPECT_EQ(v.setRelease(nullptr), -1);
  EXPECT_EQ(v.getRelease(), "1");
  EXPECT_EQ(v.setRelease("2.el5"), 0);
  EXPECT_EQ(v.getFullVersion(), "1.0-2.el5");

  // A reader that has the epoch as a separate field.
  v.setEpoch(0);
  EXPECT_EQ(v.getFullVersion(), "0:1.0-2.el5");
  EXPECT_GT(v.compare(Version(std::string("1.0-2.el5"))), 0);
  v.setHasEpoch(false);
  EXPECT_EQ(v.getFullVersion(), "1.0-2.el5");
  EXPECT_TRUE(v == Version(std::string("1.0-2.el5")));

  // A copy holds the same four fields and is independent.
  Version copy(v);
  copy.setEpoch(4);
  EXPECT_EQ(copy.getFullVersion(), "4:1.0-2.el5");
  EXPECT_EQ(v.getFullVersion(), "1.0-2.el5");
  copy = v;
  EXPECT_EQ(copy.getFullVersion(), "1.0-2.el5");
}

TEST(VersionFields, LogLineShowsTheFullVersion) {
  LogTail tail;
  LogStream(2) << "v=" << Version(std::string("2:1.0-3")) << " w=" << Version(std::string("1:"))
               << std::endl;
  EXPECT_NE(tail.text().find("v=2:1.0-3 w=1:no_versioning_data\n"), std::string::npos)
      << tail.text();
}

// ---- Overriding the virtual operations

// Orders segments the other way round; nothing else is overridden.
class ReversedStrings : public Version {
 public:
  using Version::Version;
  int compareStrings(const char* a, const char* b) const override {
    return -Version::compareStrings(a, b);
  }
};

TEST(VersionVirtual, OverridingCompareStringsChangesVersionReleaseAndOperators) {
  const ReversedStrings low{std::string("1:1.0-1")};
  const ReversedStrings high_version{std::string("1:2.0-1")};
  const ReversedStrings high_release{std::string("1:1.0-2")};
  const ReversedStrings high_epoch{std::string("2:1.0-1")};

  EXPECT_GT(low.compareVersion(high_version), 0);
  EXPECT_GT(low.compareRelease(high_release), 0);
  EXPECT_GT(low.compare(high_version), 0);
  EXPECT_GT(low.compare(high_release), 0);
  EXPECT_TRUE(low > high_version);
  EXPECT_TRUE(high_release < low);
  EXPECT_FALSE(low == high_version);
  // The epoch rule is not a string comparison and stays.
  EXPECT_LT(low.compare(high_epoch), 0);

  // The left operand's rules apply: a plain Version on the left orders as usual.
  const Version plain{std::string("1:1.0-1")};
  EXPECT_TRUE(plain < high_version);
  EXPECT_TRUE(high_version < plain);

  // A Version reference still reaches the override.
  const Version& as_base = low;
  EXPECT_TRUE(as_base > high_version);
}

// Replaces only the whole comparison, as the Debian order does.
class AlwaysEqual : public Version {
 public:
  using Version::Version;
  int compare(const Version&) const override { return 0; }
};

TEST(VersionVirtual, OperatorsGoThroughCompare) {
  const AlwaysEqual a{std::string("1.0")};
  const Version b{std::string("2.0")};
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(a > b);
  // The plain Version on the left keeps its own order.
  EXPECT_TRUE(b > a);
}

// The key order of ordered containers: the version order where it holds
// both ways, one key for versions equal both ways, and the texts for a pair
// whose two comparisons disagree (here a kind whose own rule ranks itself
// lower than anything).
TEST(VersionKeyLess, OrderedContainersOfVersions) {
  class AlwaysLower : public Version {
   public:
    explicit AlwaysLower(const std::string& text) : Version(text) {}
    int compare(const Version&) const override { return -1; }
  };
  const VersionKeyLess less;
  EXPECT_TRUE(less(Version("2"), Version("10")));
  EXPECT_FALSE(less(Version("10"), Version("2")));
  EXPECT_FALSE(less(Version("1.010"), Version("1.10")));
  EXPECT_FALSE(less(Version("1.10"), Version("1.010")));
  // AlwaysLower("b") against Version("a"): lower both ways, so the texts
  // decide, whichever side asks.
  const AlwaysLower b("b");
  const Version a("a");
  EXPECT_TRUE(less(a, b));
  EXPECT_FALSE(less(b, a));
  const AlwaysLower c("0");
  EXPECT_TRUE(less(c, a));
  EXPECT_FALSE(less(a, c));
}

}  // namespace
