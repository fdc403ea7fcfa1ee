#include "core/split.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tests/test_support.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::thrown_error;
using Values = std::vector<std::string>;

TEST(ParseCsvList, ItemsAndQuoting) {
  struct Case {
    std::string text;
    Values items;
  };
  const Case cases[] = {
      {" a , b ,c ", {"a", "b", "c"}},
      {"a\t,\nb", {"a", "b"}},
      {R"("x, y \"z\"", w)", {R"(x, y "z")", "w"}},
      // Text between a closing quote and the next comma is dropped.
      {R"("q"junk, r)", {"q", "r"}},
      {R"("q" junk)", {"q"}},
      {R"("p q" ,r)", {"p q", "r"}},
      // An unterminated quote runs to the end.
      {R"("open, x)", {"open, x"}},
      // Only \" is an escape; any other backslash stays, and the character
      // after it is read normally (so \\" is a backslash and a quote).
      {R"("a\nb")", {R"(a\nb)"}},
      {R"("a\\"b")", {R"(a\"b)"}},
      // Quotes inside a plain item are plain.
      {R"(a"b", c)", {R"(a"b")", "c"}},
      {"", {}},
      {" \t\n ", {}},
      // Empty items are skipped, a trailing comma adds nothing.
      {"a,,b", {"a", "b"}},
      {",a", {"a"}},
      {"a, ,b", {"a", "b"}},
      {"a,", {"a"}},
      {",", {}},
      // Bytes above 127 are not blanks.
      {"\xc3\xa9 , \xa0x", {"\xc3\xa9", "\xa0x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_csv_list(c.text), c.items);
  }
}

TEST(ParseCsvList, WordsSeparatedOnlyByBlanksAreRejected) {
  for (const char* text : {"a b", "x, y z", "a ,b\tc", "a \"b\""}) {
    SCOPED_TRACE(text);
    const auto e = thrown_error([&] { parse_csv_list(text); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(e->getText(), catalogue("err_csv_no_quote") + "\n");
    EXPECT_EQ(e->getText(),
              "Malformed comma-separated list.\nWhen specifying values containing white spaces,\n"
              "enclose each value in double quotation marks.\n");
  }
}

TEST(SplitSpaceSeparated, ValuesAndQuoting) {
  struct Case {
    std::string line;
    Values values;
  };
  const Case cases[] = {
      {R"(a 'b "c\' "d\"e" '')", {"a", R"(b "c\)", R"(d"e)", ""}},
      {"   ", {}},
      {"", {}},
      {" \tx\n\"a b\"\r'c d'  ", {"x", "a b", "c d"}},
      {R"("" "")", {"", ""}},
      // A backslash takes the next character literally inside double quotes.
      {R"("a\\b" "\x")", {R"(a\b)", "x"}},
      // Quotes and backslashes inside a plain value are plain.
      {R"(x"y z'w a\b)", {R"(x"y)", "z'w", R"(a\b)"}},
      // Open quotes run to the end of the line.
      {"'abc", {"abc"}},
      {"'a \"b", {"a \"b"}},
      {"x \"", {"x", ""}},
      {"\"", {""}},
      {"'", {""}},
      {R"("ab\)", {R"(ab\)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(split_space_separated(c.line), c.values);
  }
}

TEST(SplitSpaceSeparated, ClosingQuoteMustBeFollowedByABlank) {
  for (const char* line : {R"("x"y)", "'a'b", "a \"b\"c d", "'a''b'"}) {
    SCOPED_TRACE(line);
    const auto e = thrown_error([&] { split_space_separated(line); });
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(e->getText(), catalogue("err_spsepval", line) + "\n");
  }
  const auto e = thrown_error([] { split_space_separated(R"("x"y)"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getText(),
            "There is a syntax error in the line '\"x\"y':\n"
            "you should separate the values with white spaces.\n");
}

}  // namespace
