/*
 * Checks the functions that carry text into HTML, scripts, identifiers, links, XML and hidden form
 * lists. Most tests compare exact output from a table; where a reader exists, the value is sent
 * through it and must come back unchanged, as with `hiddenListId` and `split_space_separated` or
 * `percent_encode` and `formValue`. The last test applies the rules for string literals to the
 * message catalogue, and changes the current locale while it runs.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/split.h"
#include "core/utils.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/form_value.h"

namespace {

// Older JavaScript engines treat these two characters as line ends inside a string literal, so
// `jsEscape` must replace them; HTML gives them no such meaning.
const std::string kLineSeparator = "\xE2\x80\xA8";
const std::string kParagraphSeparator = "\xE2\x80\xA9";

// Each hostile value in each context, with the exact expected text.
TEST(EscapeTest, ContextTable) {
  struct Case {
    std::string value;
    std::string html;
    std::string js;
  };
  // `htmlEscape` keeps a complete character reference, so "&amp;" is not escaped twice, but "&lt"
  // without its semicolon, "&#;" and "&1a;" are no references and get their ampersand escaped.
  // `jsEscape` makes no such difference and replaces each ampersand, and it also replaces control
  // characters, which `htmlEscape` leaves as they are.
  const std::vector<Case> cases = {
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;",
       "\\u003cimg src=x onerror=alert(1)\\u003e"},
      {"\"", "&quot;", "\\\""},
      {"'", "&#39;", "\\'"},
      {"\\", "\\", "\\\\"},
      {"</script>", "&lt;/script&gt;", "\\u003c/script\\u003e"},
      {"&amp;", "&amp;", "\\u0026amp;"},
      {"a & b", "a &amp; b", "a \\u0026 b"},
      {"&#60;&#x3C;&lt", "&#60;&#x3C;&amp;lt", "\\u0026#60;\\u0026#x3C;\\u0026lt"},
      {"&;&#;&1a;", "&amp;;&amp;#;&amp;1a;", "\\u0026;\\u0026#;\\u00261a;"},
      {"tab\there\nline\x1b", "tab\there\nline\x1b", "tab\\u0009here\\u000aline\\u001b"},
      {"a" + kLineSeparator + "b" + kParagraphSeparator, "a" + kLineSeparator + "b" + kParagraphSeparator,
       "a\\u2028b\\u2029"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"tarvo-base.1", "tarvo-base.1", "tarvo-base.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(htmlEscape(c.value), c.html) << c.value;
    EXPECT_EQ(jsEscape(c.value), c.js) << c.value;
    // The script escape comes first and the HTML escape second, because a browser decodes the
    // attribute before it runs the script. A double quote becomes \" and then \&quot;.
    EXPECT_EQ(jsAttributeEscape(c.value), htmlEscape(c.js)) << c.value;
  }
}

TEST(EscapeTest, JsAttributeEscapeLeavesNoQuoteOrTagCharacter) {
  // The ready-made reference at the end matters: left alone, it would turn back into a quote when
  // the attribute is decoded. The script escape replaces its ampersand first.
  const std::string hostile = "x');alert(\"1\");//</script><b>&quot;";
  const std::string escaped = jsAttributeEscape(hostile);
  EXPECT_EQ(escaped.find_first_of("\"'<>"), std::string::npos) << escaped;
}

TEST(EscapeTest, MangledIdentifiersAreValidAndInjective) {
  // Every string of up to two bytes over an alphabet that holds the
  // characters that matter: letters, digits, "_", "$", "-", ".", "'",
  // a blank and a non-ASCII byte.
  const std::string alphabet = std::string("aZ09_$-.' ") + "\xC3";
  // Makes 133 different keys: the empty one, 11 of one byte and 121 of two.
  std::vector<std::string> keys = {""};
  for (char a : alphabet) {
    keys.push_back(std::string(1, a));
    for (char b : alphabet) keys.push_back(std::string(1, a) + b);
  }
  std::set<std::string> seen;
  for (const std::string& key : keys) {
    const std::string mangled = mangleIdentifier(key);
    for (const char c : mangled) {
      // The cast is needed because `isalnum` is undefined for negative values, which a non-ASCII
      // `char` can have. A leading digit passes, so the result suits a name that begins with a
      // fixed prefix.
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$')
          << "'" << key << "' gives " << mangled;
    }
    // `second` is false when an earlier key gave the same text; two keys would then share one
    // script function.
    EXPECT_TRUE(seen.insert(mangled).second) << "'" << key << "' collides as " << mangled;
  }
  EXPECT_EQ(mangleIdentifier("tarvo-base"), "tarvo$2dbase");
  EXPECT_EQ(mangleIdentifier("a_b9"), "a_b9");
}

TEST(EscapeTest, HiddenListIdsSplitBackUnchanged) {
  // The plain "x" at the end shows whether the quoting of the id before it was closed properly.
  const std::vector<std::string> ids = {"plain", "with-dash.dot", "with blank", "quote\"d",
                                        "single'q", "back\\slash", "\\\"", "tab\tid", "x"};
  std::string line;
  for (const std::string& id : ids) line += hiddenListId(id) + " ";
  EXPECT_EQ(split_space_separated(line), ids) << line;
  EXPECT_EQ(hiddenListId("plain"), "plain");
}

TEST(EscapeTest, PercentEncodingAndSafeLinks) {
  EXPECT_EQ(percent_encode("tarvo"), "tarvo");
  // The accented letter is two bytes in UTF-8, and each byte is encoded separately.
  EXPECT_EQ(percent_encode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
  std::string decoded;
  // Unencoded, the "&" would end the field early and "%z" would be a broken escape.
  const std::string encoded = "prod_id=" + percent_encode("x&y=%z");
  ASSERT_TRUE(formValue(encoded.data(), encoded.size(), "prod_id", decoded));
  EXPECT_EQ(decoded, "x&y=%z");

  struct Link {
    const char* url;
    bool safe;
  };
  // A link needs one of the accepted schemes at its very start, in capitals or not. A leading
  // blank, a missing scheme and an empty text are all refused.
  for (const Link& l : std::vector<Link>{{"http://example.org/", true},
                                         {"HTTPS://example.org/", true},
                                         {"ftp://mirror/x", true},
                                         {"javascript:alert(1)", false},
                                         {"JavaScript:alert(1)", false},
                                         {" javascript:alert(1)", false},
                                         {"data:text/html,x", false},
                                         {"//evil.example/", false},
                                         {"relative/page.html", false},
                                         {"", false}}) {
    EXPECT_EQ(isSafeLink(l.url), l.safe) << l.url;
  }
}

TEST(EscapeTest, XmlEscapeKeepsALocaleValueInsideItsAttribute) {
  EXPECT_EQ(xmlEscape("x\"/><command value=\"clear\""),
            "x&quot;/&gt;&lt;command value=&quot;clear&quot;");
  // XML gets the named reference for the apostrophe, while `htmlEscape` writes the numeric one.
  EXPECT_EQ(xmlEscape("a&'b"), "a&amp;&apos;b");
}

TEST(FormValueTest, ValuesAreReadWholeAndDecoded) {
  const std::string longValue(5000, 'v');
  // "%6F" decodes to "o", so `login` reads as "root", and the later field in capitals does not
  // replace it. A plus sign and "%20" both give a blank.
  const std::string data = "login=ro%6Ft&pass=a+b%20c&empty=&list=" + longValue + "&LOGIN=second";
  struct Case {
    const char* name;
    bool found;
    std::string value;
  };
  for (const Case& c : std::vector<Case>{{"login", true, "root"},
                                         {"pass", true, "a b c"},
                                         {"empty", true, ""},
                                         {"list", true, longValue},
                                         {"missing", false, "untouched"},
                                         {"ogin", false, "untouched"}}) {
    // The preset text tells a missing field, which leaves the output alone, from an empty one,
    // which clears it. "ogin" must not match the tail of "login".
    std::string value = "untouched";
    EXPECT_EQ(formValue(data.data(), data.size(), c.name, value), c.found) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

// The seven texts that stand inside JavaScript string literals are written
// as string content in every language: no character that would end the
// literal, the attribute or the script.
TEST(EscapeTest, JavaScriptCatalogueTextsAreStringContentInEveryLanguage) {
  const char* confirmKeys[] = {"web_install_cancel_confirm", "web_iup_cancel_confirm",
                               "web_ac_cancel_confirm", "web_uc_cancel_confirm"};
  const char* counterKeys[] = {"web_compcount1", "web_compcount2", "web_compcount3"};
  for (const auto& language : Messages::getLanguages()) {
    Messages::setLocale(language.first);
    for (const char* key : confirmKeys) {
      const std::string text = Messages::getMessage(key);
      SCOPED_TRACE(language.first + " " + key + ": " + text);
      // Content of a single-quoted literal inside a double-quoted attribute:
      // a backslash only starts \n or \', an apostrophe only as \'.
      EXPECT_EQ(text.find_first_of("\"\n\r<>&"), std::string::npos);
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
          // A backslash at the very end has no partner, so the test stops before reading past it.
          ASSERT_LT(i + 1, text.size());
          EXPECT_TRUE(text[i + 1] == 'n' || text[i + 1] == '\'') << "escape at " << i;
          // Skips the escaped character, or the apostrophe of \' would be reported as a bare one.
          ++i;
        } else {
          EXPECT_NE(text[i], '\'') << "bare apostrophe at " << i;
        }
      }
    }
    for (const char* key : counterKeys) {
      const std::string text = Messages::getMessage(key);
      SCOPED_TRACE(language.first + " " + key + ": " + text);
      // These texts may hold apostrophes and ampersands, but no backslash at all, so escapes are
      // ruled out too.
      EXPECT_EQ(text.find_first_of("\"\\\n\r<>"), std::string::npos);
    }
  }
  // Leaves a known locale for the tests that run afterwards.
  Messages::setLocale("en_US");
}

}  // namespace
