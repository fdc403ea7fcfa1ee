// The feed's JSON texts: what the back end's console literal becomes, and
// the escaping of the values the feed copies from the answer.

#include "webserver/pages/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

class ReencodedLiteral : public ::testing::TestWithParam<Case> {};

TEST_P(ReencodedLiteral, HoldsTheSameCharactersAsStrictJson) {
  std::string out = "prefix:";
  appendReencodedLiteral(out, GetParam().input);
  EXPECT_EQ(out, "prefix:" + GetParam().expected);
}

// The back end escapes only \" \\ and \n and leaves everything else raw.
INSTANTIATE_TEST_SUITE_P(
    Literals, ReencodedLiteral,
    ::testing::Values(
        Case{"backend_line_break_kept", "\"a<br>\\n\"", "\"a<br>\\n\""},
        Case{"empty_delta", "\"\"", "\"\""},
        Case{"quote_and_backslash_kept", "\"say \\\"hi\\\" C:\\\\dir\"",
             "\"say \\\"hi\\\" C:\\\\dir\""},
        Case{"raw_tab", "\"a\tb\"", "\"a\\u0009b\""},
        Case{"raw_escape_and_carriage_return", "\"\x1b[1mX\r\"", "\"\\u001b[1mX\\u000d\""},
        Case{"raw_line_and_paragraph_separators", "\"a\xe2\x80\xa8" "b\xe2\x80\xa9" "c\"",
             "\"a\\u2028b\\u2029c\""},
        Case{"other_utf8_unchanged", "\"\xc3\xbc\xe2\x80\xa7\xf0\x9f\x98\x80\"",
             "\"\xc3\xbc\xe2\x80\xa7\xf0\x9f\x98\x80\""},
        Case{"standard_escapes_decoded", "\"\\t\\/\\u00e9\\ud83d\\ude00\\u2028\"",
             "\"\\u0009/\xc3\xa9\xf0\x9f\x98\x80\\u2028\""},
        Case{"lone_surrogate_replaced", "\"\\ud800x\"", "\"\xef\xbf\xbdx\""},
        Case{"broken_escapes_keep_their_letters", "\"\\q\\u12\"", "\"qu12\""},
        Case{"unquoted_text_taken_as_characters", "a\"b\tc", "\"a\\\"b\\u0009c\""},
        Case{"single_quote_is_no_literal", "\"", "\"\\\"\""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(jsonString("tarvo"), "\"tarvo\"");
  EXPECT_EQ(jsonString("a\"b\\c\nd\x01</script>"),
            "\"a\\\"b\\\\c\\nd\\u0001</script>\"");
  EXPECT_EQ(jsonString(""), "\"\"");
}

// Whatever byte the back end leaves raw, the result holds no raw control
// character, and only the escapes JSON defines.
TEST(JsonString, NoByteLeavesARawControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string literal = "\"x";
    literal += static_cast<char>(byte);
    literal += "y\"";
    std::string out;
    appendReencodedLiteral(out, literal);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.front(), '"');
    EXPECT_EQ(out.back(), '"');
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(out[i]);
      EXPECT_GE(c, 0x20) << "byte " << byte;
      if (c == '\\') {
        ASSERT_LT(i + 2, out.size()) << "byte " << byte;
        EXPECT_NE(std::string("\"\\nu").find(out[i + 1]), std::string::npos)
            << "byte " << byte << ": " << out;
        ++i;
      } else {
        EXPECT_NE(c, '"') << "byte " << byte;
      }
    }
  }
}

}  // namespace
