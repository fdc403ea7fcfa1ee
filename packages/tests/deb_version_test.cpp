// DebVersion: the Debian order, checked against dpkg's own comparison, its
// answers for texts that cannot be ordered, and the part comparisons it
// refuses.

#include "packages/deb_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/tests/test_support.h"
#include "messages/messages.h"

namespace {

using core_test::TempDir;

int sign(int value) { return (value > 0) - (value < 0); }

// The sign of DebVersion(a).compare(DebVersion(b)) with what it wrote on
// standard error.
std::pair<int, std::string> compare_texts(const std::string& a, const std::string& b) {
  const DebVersion left(a);
  const DebVersion right(b);
  testing::internal::CaptureStderr();
  const int result = left.compare(right);
  return {result, testing::internal::GetCapturedStderr()};
}

// ---------------------------------------------------------------------------
// The documented examples of the Debian order.

struct OrderCase {
  const char* a;
  const char* b;
  int expected;  // sign of a compared with b
};

const OrderCase kDebianExamples[] = {
    {"1.0~rc1", "1.0", -1},   {"1.0", "1.0a", -1},         {"1.0a", "1.0+", -1},
    {"1.0", "1.0.0", -1},     {"1:0.9", "2.0", 1},          {"01.2", "1.2", 0},
    {"1.10", "1.9", 1},       {"1.0-1", "1.0", 1},          {"2.0-1ubuntu1", "2.0-1", 1},
    {"1.0~~", "1.0~", -1},    {"1.0~", "1.0", -1},          {"1.0-1~bpo1", "1.0-1", -1},
    {"0:1.0", "1.0", 0},      {"1.0-0001", "1.0-1", 0},     {"10:1", "9:99", 1},
    {"1.0+b1", "1.0.1", -1},   {"1.0Z", "1.0a", -1},         {"1.2.3-4-5", "1.2.3-4", 1},
};

TEST(DebVersionOrder, DebianExamplesHoldInBothDirectionsThroughTheOperators) {
  for (const OrderCase& c : kDebianExamples) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const DebVersion a(c.a);
    const DebVersion b(c.b);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sign(a.compare(b)), c.expected);
    EXPECT_EQ(sign(b.compare(a)), -c.expected);
    EXPECT_EQ(a < b, c.expected < 0);
    EXPECT_EQ(a == b, c.expected == 0);
    EXPECT_EQ(a > b, c.expected > 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// A comparison follows its left operand: the same two texts are ordered by
// the Debian rules with a DebVersion on the left and by the RPM rules (where
// '~' only separates segments) with a plain Version on the left.
TEST(DebVersionOrder, MixedComparisonFollowsTheLeftOperand) {
  const DebVersion deb_rc("1.0~rc1");
  const Version rpm_release("1.0");
  EXPECT_TRUE(deb_rc < rpm_release);
  EXPECT_FALSE(deb_rc > rpm_release);

  const Version rpm_rc("1.0~rc1");
  const DebVersion deb_release("1.0");
  EXPECT_TRUE(rpm_rc > deb_release);
  EXPECT_TRUE(deb_release > rpm_rc);
}

// Blanks after the version are kept in the text that is ordered, so they
// count as characters that sort above every letter.
TEST(DebVersionOrder, TrailingBlanksAreOrderedNotTrimmed) {
  for (const OrderCase& c : {OrderCase{"1.0 ", "1.0", 1}, OrderCase{"1.0\t", "1.0z", 1},
                             OrderCase{" 1.0", "1.0", 0}, OrderCase{"1.0-1 ", "1.0-1", 1}}) {
    SCOPED_TRACE(std::string("'") + c.a + "' vs '" + c.b + "'");
    const auto [result, stderr_text] = compare_texts(c.a, c.b);
    EXPECT_EQ(sign(result), c.expected);
    EXPECT_EQ(stderr_text, "");
  }
}

// ---------------------------------------------------------------------------
// Texts that cannot be ordered.

struct BadCase {
  const char* a;
  const char* b;
  int expected;  // exact result
  const char* stderr_text;
};

const BadCase kBadCases[] = {
    {"1.0 beta", "1.0", -255, "version a has bad syntax: version string has embedded spaces\n"},
    {"1.0", "1.0 beta", 255, "version b has bad syntax: version string has embedded spaces\n"},
    {"<unknown>", "1.0", -255, "version a is noninformative\n"},
    {"1.0", "<unknown>", 255, "version b is noninformative\n"},
    {"  ", "0:1", -255, "version a is noninformative\n"},
    {"99999999999x:1.0", "1.0", -255, "version a has bad syntax: epoch in version is not number\n"},
    {"1.0", "99999999999:", 255, "version b has bad syntax: nothing after colon in version number\n"},
    {"<unknown>", "<unknown>", 0, "version a is noninformative\nversion b is noninformative\n"},
    {"1.0 beta", "<unknown>", 0,
     "version a has bad syntax: version string has embedded spaces\nversion b is noninformative\n"},
};

TEST(DebVersionBadText, ReportsOnStandardErrorAndOrdersBelowEveryGoodText) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(std::string("'") + c.a + "' vs '" + c.b + "'");
    const auto [result, stderr_text] = compare_texts(c.a, c.b);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(stderr_text, c.stderr_text);

    const DebVersion a(c.a);
    const DebVersion b(c.b);
    testing::internal::CaptureStderr();
    EXPECT_EQ(a < b, c.expected < 0);
    EXPECT_EQ(a > b, c.expected > 0);
    EXPECT_EQ(a == b, c.expected == 0);
    testing::internal::GetCapturedStderr();
  }
}

// ---------------------------------------------------------------------------
// The part comparisons of the base have no Debian meaning.

TEST(DebVersionPartComparison, EveryPartComparisonThrowsTheInternalError) {
  const DebVersion deb("1:1.0-1");
  const Version& as_base = deb;
  const Version other("1:1.0-1");
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"compareEpoch", [&] { as_base.compareEpoch(other); }},
      {"compareVersion", [&] { as_base.compareVersion(other); }},
      {"compareRelease", [&] { as_base.compareRelease(other); }},
      {"compareStrings", [&] { as_base.compareStrings("1.0", "1.0"); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    const auto e = core_test::thrown_error(call);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(core_test::codes(*e), (std::vector<int>{3, 1, 1, 3}));
    EXPECT_EQ(e->getMessages(), std::deque<std::string>{Messages::getMessage("err_no_debpartver")});
  }
}

// ---------------------------------------------------------------------------
// Generated pairs against dpkg --compare-versions.

// Well-formed Debian version texts that the Version parse keeps byte for
// byte: an optional small epoch, an upstream version that starts with a digit
// and a non-empty revision whenever a '-' is used. The random numbers are
// taken raw from the generator so the table is the same everywhere.
class VersionTextGenerator {
 public:
  explicit VersionTextGenerator(std::uint32_t seed) : random_(seed) {}

  std::string text() {
    std::string result;
    if (pick(10) < 3) result += std::to_string(pick(13)) + ":";
    const bool with_revision = pick(10) < 5;
    result += upstream(with_revision);
    if (with_revision) result += "-" + run(kRevisionChars, 1 + pick(4));
    return result;
  }

  // A text close to `base`, so that many pairs are equal or differ late.
  std::string variant(const std::string& base) {
    std::string result = base;
    switch (pick(6)) {
      case 0:  // replace the last character by one of the same class
        if (std::isdigit(static_cast<unsigned char>(result.back())))
          result.back() = static_cast<char>('0' + pick(10));
        else
          result.back() = kTail[pick(sizeof kTail - 1)];
        break;
      case 1:
        result += "~" + run(kRevisionChars, pick(2));
        break;
      case 2:
        result += kTail[pick(sizeof kTail - 1)];
        break;
      case 3:
        result += ".0";
        break;
      case 4: {  // a leading zero on the first number of the upstream version
        const std::size_t colon = result.find(':');
        result.insert(colon == std::string::npos ? 0 : colon + 1, "0");
        break;
      }
      default:  // add, change or drop the epoch
        const std::size_t colon = result.find(':');
        if (colon == std::string::npos)
          result = std::to_string(pick(3)) + ":" + result;
        else
          result.erase(0, colon + 1);
        break;
    }
    return result;
  }

  std::uint32_t pick(std::uint32_t bound) { return static_cast<std::uint32_t>(random_() % bound); }

 private:
  static constexpr char kUpstreamChars[] = "0123456789012345abczAZ..++~~";
  static constexpr char kRevisionChars[] = "0123456789abuntuZ.+~";
  static constexpr char kTail[] = "09az+.~";

  std::string upstream(bool may_hold_hyphen) {
    std::string result(1, static_cast<char>('0' + pick(10)));
    result += run(kUpstreamChars, pick(7));
    if (may_hold_hyphen && pick(10) == 0) result += "-" + run(kUpstreamChars, 1 + pick(3));
    return result;
  }

  std::string run(const char* chars, std::uint32_t length) {
    const std::uint32_t count = static_cast<std::uint32_t>(std::char_traits<char>::length(chars));
    std::string result;
    for (std::uint32_t i = 0; i < length; ++i) result += chars[pick(count)];
    return result;
  }

  std::mt19937 random_;
};

constexpr char VersionTextGenerator::kUpstreamChars[];
constexpr char VersionTextGenerator::kRevisionChars[];
constexpr char VersionTextGenerator::kTail[];

std::vector<std::pair<std::string, std::string>> generated_pairs(std::size_t count) {
  VersionTextGenerator generator(20240611);
  std::vector<std::pair<std::string, std::string>> pairs;
  while (pairs.size() < count) {
    std::string a = generator.text();
    std::string b = generator.pick(2) == 0 ? generator.text() : generator.variant(a);
    if (generator.pick(2) == 0) std::swap(a, b);
    pairs.emplace_back(std::move(a), std::move(b));
  }
  return pairs;
}

std::string shell_quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) {
    if (c == '\'')
      result += "'\\''";
    else
      result += c;
  }
  return result + "'";
}

// dpkg's answer (-1, 0, 1) for every pair, from one shell script that asks
// dpkg once or twice per pair. dpkg's standard error goes to `warnings`.
std::vector<int> dpkg_answers(const std::vector<std::pair<std::string, std::string>>& pairs,
                              std::string& warnings) {
  TempDir dir;
  std::ostringstream script;
  script << "c() {\n"
            "  if dpkg --compare-versions \"$1\" lt \"$2\"; then echo -1;\n"
            "  elif dpkg --compare-versions \"$1\" eq \"$2\"; then echo 0;\n"
            "  else echo 1; fi\n"
            "}\n";
  for (const auto& [a, b] : pairs) script << "c " << shell_quoted(a) << ' ' << shell_quoted(b) << '\n';
  core_test::write_file(dir / "ask.sh", script.str());

  const std::string command = "sh " + shell_quoted(dir / "ask.sh") + " 2>" + shell_quoted(dir / "warnings");
  std::vector<int> answers;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    int answer = 0;
    while (std::fscanf(pipe, "%d", &answer) == 1) answers.push_back(answer);
    ::pclose(pipe);
  }
  warnings = core_test::read_file(dir / "warnings");
  return answers;
}

bool have_dpkg() { return std::system("dpkg --compare-versions 1 lt 2 >/dev/null 2>&1") == 0; }

TEST(DebVersionAgainstDpkg, GeneratedPairsOrderAsDpkgOrdersThem) {
  if (!have_dpkg()) GTEST_SKIP() << "dpkg is not available";

  std::vector<std::pair<std::string, std::string>> pairs = generated_pairs(1000);
  for (const OrderCase& c : kDebianExamples) pairs.emplace_back(c.a, c.b);

  // The table holds only texts that reach the Debian rules unchanged.
  for (const auto& [a, b] : pairs) {
    ASSERT_EQ(DebVersion(a).getFullVersion(), a);
    ASSERT_EQ(DebVersion(b).getFullVersion(), b);
  }

  std::string warnings;
  const std::vector<int> answers = dpkg_answers(pairs, warnings);
  ASSERT_EQ(answers.size(), pairs.size()) << "dpkg stopped early: " << warnings;
  EXPECT_EQ(warnings, "") << "the table holds texts that dpkg does not call well-formed";

  std::size_t disagreements = 0;
  int seen[3] = {0, 0, 0};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& [a, b] = pairs[i];
    const auto [forward, forward_stderr] = compare_texts(a, b);
    const auto [backward, backward_stderr] = compare_texts(b, a);
    ++seen[answers[i] + 1];
    if (sign(forward) != answers[i] || sign(backward) != -answers[i] || !forward_stderr.empty() ||
        !backward_stderr.empty()) {
      ++disagreements;
      ADD_FAILURE() << "'" << a << "' vs '" << b << "': dpkg " << answers[i] << ", DebVersion "
                    << forward << " (reversed " << backward << ")" << forward_stderr << backward_stderr;
    }
  }
  EXPECT_EQ(disagreements, 0u);
  // The table must exercise all three answers, or it checks little.
  EXPECT_GT(seen[0], 100);
  EXPECT_GT(seen[1], 100);
  EXPECT_GT(seen[2], 100);
}

// ---------------------------------------------------------------------------
// Sorting: operator< over good and bad texts together is a strict weak
// ordering.

TEST(DebVersionOrder, LessThanIsAStrictWeakOrderingOverGoodAndBadTexts) {
  std::vector<std::string> texts = {"1.0 beta", "<unknown>", "  ", "99999999999x:1.0", "1.0 ",
                                    " 1.0",     "1.0~",      "01.0", "0:1.0",            "1.0-0"};
  for (const OrderCase& c : kDebianExamples) {
    texts.push_back(c.a);
    texts.push_back(c.b);
  }
  VersionTextGenerator generator(7);
  while (texts.size() < 90) {
    texts.push_back(generator.text());
    texts.push_back(generator.variant(texts.back()));
  }

  std::vector<std::unique_ptr<DebVersion>> versions;
  for (const std::string& text : texts) versions.push_back(std::make_unique<DebVersion>(text));
  const std::size_t n = versions.size();

  testing::internal::CaptureStderr();
  std::vector<std::vector<char>> less(n, std::vector<char>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) less[i][j] = *versions[i] < *versions[j];

  std::size_t faults = 0;
  auto fault = [&](const std::string& what) {
    if (++faults <= 20) ADD_FAILURE() << what;
  };
  auto name = [&](std::size_t i) { return "'" + texts[i] + "'"; };
  for (std::size_t i = 0; i < n; ++i) {
    if (less[i][i]) fault(name(i) + " < itself");
    for (std::size_t j = 0; j < n; ++j) {
      if (less[i][j] && less[j][i]) fault(name(i) + " and " + name(j) + " are each lower");
      for (std::size_t k = 0; k < n; ++k) {
        if (less[i][j] && less[j][k] && !less[i][k])
          fault(name(i) + " < " + name(j) + " < " + name(k) + " but not " + name(i) + " < " + name(k));
        const bool ij = !less[i][j] && !less[j][i];
        const bool jk = !less[j][k] && !less[k][j];
        const bool ik = !less[i][k] && !less[k][i];
        if (ij && jk && !ik)
          fault(name(i) + " ~ " + name(j) + " ~ " + name(k) + " but " + name(i) + " !~ " + name(k));
      }
    }
  }
  EXPECT_EQ(faults, 0u);

  // Sorting the set puts the texts that cannot be ordered first, in any order.
  std::vector<DebVersion*> sorted;
  for (const auto& version : versions) sorted.push_back(version.get());
  std::sort(sorted.begin(), sorted.end(), [](const DebVersion* a, const DebVersion* b) { return *a < *b; });
  testing::internal::GetCapturedStderr();
  std::vector<std::string> first;
  for (std::size_t i = 0; i < 4; ++i) first.push_back(sorted[i]->getFullVersion());
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"  ", "1.0 beta", "99999999999x:1.0", "<unknown>"}));
}

}  // namespace
