/*
 * Checks Regexp and match_any through their results and the errors they throw. A pattern is
 * compiled in the constructor, where a bad one already throws; match then only answers yes or no,
 * while matchSub also keeps the matched texts for getMatch. Those texts are state of the object: a
 * failed matchSub drops them, and a copy has its own. Error texts are compared with the message
 * catalogue plus a line end, except for compile failures, whose text ends in Boost's own words.
 */
#include "core/regexp.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tests/test_support.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::thrown_error;

// Codes expected when the class is misused, by a null text or a sub-match call out of place; a
// pattern that does not compile gives 0, 1, 1, 2 instead.
const std::vector<int> kInternal = {3, 1, 1, 3};

TEST(Regexp, MatchIsExtendedNewlineSensitiveAndUnanchored) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // Alternation binds loosest, so in "^(ab)+|x{2}$" the "^" belongs to the first branch and the
  // "$" to the second; "xx" matches by the second.
  const Case cases[] = {
      // The anchors match at every line start and end.
      {"^b$", "a\nb\nc", true},
      {"^a.c$", "xa\nabc", true},
      // The wildcard does not cross a line end.
      {"a.b", "a\nb", false},
      {"a.b", "axb", true},
      // Somewhere in the text, unless anchored.
      {"b", "abc", true},
      {"^b", "abc", false},
      // Extended syntax with Boost's character-class escapes.
      {"^\\d+$", "123", true},
      {"^\\d+$", "12a", false},
      {"^\\w+\\s\\w+$", "ab cd", true},
      {"^(ab)+|x{2}$", "xx", true},
      {"^[[:digit:]]{3}$", "1234", false},
      // Hold-list style patterns.
      {"^kernel(-.*)?$", "kernel-devel", true},
      {"^kernel(-.*)?$", "linux-kernel", false},
      {"", "anything", true},
  };
  // Asking for sub-expressions must not change what match answers, so each case runs both ways.
  for (bool subexpressions : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.pattern) + " on " + c.text + (subexpressions ? " (sub)" : ""));
      const Regexp re(c.pattern, subexpressions);
      EXPECT_EQ(re.match(c.text), c.matches);
      EXPECT_EQ(re.match(std::string(c.text)), c.matches);
    }
  }
}

TEST(Regexp, MatchSubKeepsWholeMatchAndSubexpressions) {
  Regexp re("^([[:alpha:]]+) *: (.+)$", true);
  // The count includes the whole match at index 0: two groups give 3, valid indexes are 0 to 2,
  // and 3 throws std::out_of_range, not the catalogue error.
  EXPECT_EQ(re.getNumSubexpr(), 3u);
  ASSERT_TRUE(re.matchSub("Name  : some value"));
  EXPECT_EQ(re.getMatch(0), "Name  : some value");
  EXPECT_EQ(re.getMatch(1), "Name");
  EXPECT_EQ(re.getMatch(2), "some value");
  EXPECT_THROW(re.getMatch(3), std::out_of_range);

  // Offsets are taken from the start of the text, not of the match.
  Regexp range("([0-9]+)-([0-9]+)", true);
  // The match begins at offset 4, so offsets counted from the match would cut the wrong pieces out
  // of the text.
  ASSERT_TRUE(range.matchSub("pkg 12-345 x"));
  EXPECT_EQ(range.getMatch(0), "12-345");
  EXPECT_EQ(range.getMatch(1), "12");
  EXPECT_EQ(range.getMatch(2), "345");

  // A sub-expression that took no part gives the empty text.
  Regexp optional("a(b)?c(d)?", true);
  ASSERT_TRUE(optional.matchSub("xacd"));
  EXPECT_EQ(optional.getMatch(0), "acd");
  // The unused group keeps its number, so "d" stays at index 2.
  EXPECT_EQ(optional.getMatch(1), "");
  EXPECT_EQ(optional.getMatch(2), "d");

  // Without sub-expressions in the pattern only the whole match is kept.
  Regexp plain("b+", true);
  EXPECT_EQ(plain.getNumSubexpr(), 1u);
  ASSERT_TRUE(plain.matchSub("abbc"));
  EXPECT_EQ(plain.getMatch(0), "bb");
}

TEST(Regexp, FailedMatchSubClearsTheKeptTexts) {
  Regexp re("^(x)=(.*)$", true);
  // No matchSub has run yet, so there is nothing to get.
  const auto before = thrown_error([&] { re.getMatch(0); });
  ASSERT_TRUE(before);
  EXPECT_EQ(before->getText(), catalogue("err_badmatch") + "\n");

  ASSERT_TRUE(re.matchSub("x=1"));
  EXPECT_EQ(re.getMatch(2), "1");
  // The "1" kept from "x=1" must not survive this failure.
  EXPECT_FALSE(re.matchSub("y=2"));
  const auto after = thrown_error([&] { re.getMatch(0); });
  ASSERT_TRUE(after);
  EXPECT_EQ(codes(*after), kInternal);
  EXPECT_EQ(after->getText(), catalogue("err_badmatch") + "\n");
}

TEST(Regexp, CopiesKeepTheirOwnTexts) {
  Regexp first("^(.)=(.)$", true);
  ASSERT_TRUE(first.matchSub("a=b"));
  // Copied after a match, so the copy starts with the texts "a" and "b"; from here on neither
  // object changes the other's.
  Regexp copy = first;
  EXPECT_EQ(copy.getMatch(1), "a");
  EXPECT_FALSE(copy.matchSub("nothing"));
  EXPECT_EQ(first.getMatch(2), "b");
  ASSERT_TRUE(copy.matchSub("c=d"));
  EXPECT_EQ(copy.getMatch(1), "c");
  EXPECT_EQ(first.getMatch(1), "a");
  EXPECT_EQ(copy.pattern(), "^(.)=(.)$");
}

TEST(Regexp, SubMatchOperationsNeedAPatternMadeWithSubexpressions) {
  Regexp re("^(a)$", false);
  EXPECT_TRUE(re.match("a"));
  struct Case {
    const char* key;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"err_bad_subexpr2", [&] { re.matchSub("a"); }},
      {"err_bad_submatch", [&] { re.getMatch(0); }},
      {"err_bad_subexpr", [&] { re.getNumSubexpr(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto e = thrown_error(c.call);
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), kInternal);
    EXPECT_EQ(e->getText(), catalogue(c.key) + "\n");
  }
}

TEST(Regexp, NullTextIsAnInternalError) {
  const Regexp re("x", false);
  // The cast picks the const char* overload, as match takes a std::string too.
  const auto e = thrown_error([&] { re.match(static_cast<const char*>(nullptr)); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), kInternal);
  EXPECT_EQ(e->getText(), catalogue("err_bad_match_arg") + "\n");
}

TEST(Regexp, PatternThatDoesNotCompile) {
  for (const char* pattern : {"(", "a[b", "x{2"}) {
    SCOPED_TRACE(pattern);
    const auto e = thrown_error([&] { Regexp(pattern, false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), (std::vector<int>{0, 1, 1, 2}));
    const std::string prefix = std::string("Unable to compile the regular expression '") + pattern + "': ";
    const std::string text = e->getText();
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    // Boost's own message follows, then the line end of the full text.
    EXPECT_GT(text.size(), prefix.size() + 1);
  }
  const auto paren = thrown_error([] { Regexp("(", true); });
  ASSERT_TRUE(paren);
  EXPECT_NE(paren->getText().find("parenthesis"), std::string::npos) << paren->getText();
}

TEST(Regexp, MatchAnyTriesEveryPattern) {
  const std::vector<Regexp> holds = {Regexp("^kernel", false), Regexp("^glibc$", false),
                                     Regexp("-devel$", false)};
  // An empty list matches nothing.
  EXPECT_FALSE(match_any({}, "x"));
  EXPECT_TRUE(match_any(holds, "kernel-smp"));
  EXPECT_TRUE(match_any(holds, "glibc"));
  EXPECT_TRUE(match_any(holds, "zlib-devel"));
  // "^glibc$" needs the text to end after "glibc", and neither other pattern fits.
  EXPECT_FALSE(match_any(holds, "glibc-common"));
}

}  // namespace
