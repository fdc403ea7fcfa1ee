// The validators of the typed parameters: one table per type, with the
// stored value and the error text where the type sets one; and the text that
// says why a value was refused, over every type.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/param_types.h"
#include "components/tests/param_fixture.h"
#include "core/tests/test_support.h"
#include "messages/messages.h"

namespace {

using core_test::catalogue;
using param_test::componentOf;

// One table entry: the text given to setValue, the verdict expected from it and the exact error
// field afterwards. An empty error also proves that the type wrote none.
struct Row {
  std::string text;
  bool valid;
  std::string error;  // the expected error field (path and password only)
};

// Runs each row through setValue on a fresh copy made by `make`.
template <typename Make>
void check(const char* type, const std::vector<Row>& rows, Make make) {
  // The params hold a raw pointer to this component, so it is made outside the loop and outlives
  // them. Its status must allow changes, or setValue would throw instead of answering.
  const std::unique_ptr<RkComponent> owner = componentOf("p");
  for (const Row& row : rows) {
    // make returns a raw pointer from new, which the unique_ptr takes over. The isSet check below
    // needs a fresh param per row: one that has already accepted a text stays set after a refusal,
    // so a refused row after an accepted one would fail.
    std::unique_ptr<Param> param(make(owner.get()));
    EXPECT_EQ(row.valid, param->setValue(row.text)) << type << ": " << row.text;
    EXPECT_EQ(row.error, param->error) << type << ": " << row.text;
    EXPECT_EQ(row.valid, param->isSet()) << type << ": " << row.text;
  }
}

TEST(ParamValidators, Path) {
  core_test::TempDir dir;
  core_test::write_file(dir / "file", "x");
  const std::string notFull = Messages::getMessage("param_path_not_full");
  const std::string notDirectory = Messages::getMessage("param_path_not_directory");
  const std::string badCharacters = Messages::getMessage("param_path_contains_invalid_characters");
  const std::string missing = Messages::getMessage("param_path_not_exists");
  // The tables take their expected texts from the same catalogue as the validators, so a wrong
  // entry would go unnoticed there. These literals pin the wording itself.
  EXPECT_EQ("Specified path is not full. Please specify a full path.", notFull);
  EXPECT_EQ("Specified path is not a directory.", notDirectory);
  EXPECT_EQ("Specified path contains unsupported characters. Only Latin alphabet characters are "
            "supported.",
            badCharacters);
  EXPECT_EQ("Specified path does not exist.", missing);

  // The last argument is false, so a path need not exist, but one that does exist must still be a
  // directory. Two leading slashes call for both a server and a share: //server is refused as not
  // full, //server/share passes. Spaces, parentheses, hyphens and underscores are accepted; a dot,
  // a tab, a line break and the two UTF-8 bytes of an accented letter are not.
  check("path", {{"var/www", false, notFull},
                 {"//", false, notFull},
                 {"//server", false, notFull},
                 {"//server/share", true, ""},
                 {dir / "file", false, notDirectory},
                 {"/srv/my www (old)/a_b-c", true, ""},
                 {"/srv/caf\xc3\xa9", false, badCharacters},
                 {"/srv/a.b", false, badCharacters},
                 {"/ok\n/x", false, badCharacters},
                 {"/a\tb", false, badCharacters},
                 {"/nonexistent-zd/x", true, ""}},
        [](RkComponent* c) { return new ParamPath(c, "p", false); });
  // With the last argument true, the same missing path is refused. The accepted row relies on /tmp
  // being present on the machine that runs the test.
  check("path exists", {{"/nonexistent-zd/x", false, missing}, {"/tmp", true, ""}},
        [](RkComponent* c) { return new ParamPath(c, "p", true); });

  const std::unique_ptr<RkComponent> owner = componentOf("p");
  ParamPath path(owner.get(), "p", false);
  ASSERT_TRUE(path.setValue("/srv/www//"));
  EXPECT_EQ("/srv/www", path.value);
}

TEST(ParamValidators, UrlAndEmail) {
  // The whole text must be one URL with a scheme and a slash after the host: the first row lacks
  // only that slash, and the fourth has words around a good URL.
  check("url", {{"http://host", false, ""},
                {"http://host/", true, ""},
                {"ftp://host/pub/file.tgz", true, ""},
                {"see http://host/x here", false, ""},
                {"http://host/a\nb", false, ""},
                {"://host/", false, ""}},
        [](RkComponent* c) { return new ParamUrl(c, "u"); });
  // Exactly one @ with text on both sides is wanted. The fifth row has a good address on its first
  // line and fails only if the check covers the text past the line break.
  check("email", {{"admin@example.com", true, ""},
                  {"a@b@c", false, ""},
                  {"@example.com", false, ""},
                  {"admin@", false, ""},
                  {"admin@example.com\nx@y", false, ""},
                  {"a\\b@c", false, ""}},
        [](RkComponent* c) { return new ParamEmail(c, "e"); });
}

TEST(ParamValidators, BooleanNormalisesAndEnumComparesExactly) {
  const std::unique_ptr<RkComponent> owner = componentOf("p");
  // Letter case is ignored and one-letter forms count, but what is stored is true or false: YES is
  // kept as true, N as false.
  const std::vector<std::pair<std::string, std::string>> stored = {
      {"YES", "true"}, {"N", "false"}, {"True", "true"}, {"no", "false"}, {"y", "true"}};
  for (const auto& row : stored) {
    ParamBool flag(owner.get(), "b");
    ASSERT_TRUE(flag.setValue(row.first)) << row.first;
    EXPECT_EQ(row.second, flag.value) << row.first;
  }
  check("boolean", {{"maybe", false, ""}, {"", false, ""}, {"1", false, ""}},
        [](RkComponent* c) { return new ParamBool(c, "b"); });
  ParamBool flag(owner.get(), "b");
  // storeValue is called directly, without the check that lets setValue answer false, so a text
  // that is no boolean reaches the conversion and ends in an internal error.
  const auto failure = core_test::thrown_error([&] { flag.storeValue("maybe"); });
  ASSERT_TRUE(failure);
  EXPECT_NE(std::string::npos, failure->getText().find("ParamBool, line 40."));

  // Unlike the boolean, an enum respects letter case: with the choices b and a, the text A is
  // refused.
  check("enum", {{"b", true, ""}, {"a", true, ""}, {"A", false, ""}, {"c", false, ""}},
        [](RkComponent* c) {
          ParamEnum* choice = new ParamEnum(c, "e");
          choice->setChoices({{"b", "Bee"}, {"a", "Ay"}});
          return choice;
        });
  // With no choices set nothing can match, not even the empty text.
  check("enum without choices", {{"", false, ""}},
        [](RkComponent* c) { return new ParamEnum(c, "e"); });
}

TEST(ParamValidators, Integer) {
  // Empty limits mean no limit. A sign may stand only in front, so -3 passes and 1-2 does not.
  // 99999999999 is above the 32-bit maximum of 2147483647 and is refused, with no error text as
  // there is no limit to quote.
  check("integer", {{"", false, ""},
                    {"12a", false, ""},
                    {"1-2", false, ""},
                    {"+5", true, ""},
                    {"-3", true, ""},
                    {"7\n8", false, ""},
                    {"99999999999", false, ""}},
        [](RkComponent* c) { return new ParamInteger(c, "i", "", ""); });
  // A number outside the limits is told the range; one too large to read
  // is outside it too.
  const std::string range = catalogue("param_number_out_of_range", "1", "10");
  // Both limits are inclusive: 1 and 10 pass, 0 and 11 get the range text. 1x is no number at all,
  // so no range is quoted for it.
  check("integer 1..10",
        {{"0", false, range}, {"1", true, ""}, {"10", true, ""}, {"11", false, range},
         {"99999999999", false, range}, {"-99999999999", false, range}, {"1x", false, ""}},
        [](RkComponent* c) { return new ParamInteger(c, "i", "1", "10"); });
  // An unreadable limit is not ignored: it makes the param refuse 5, which would pass without it.
  check("integer bad limit", {{"5", false, ""}},
        [](RkComponent* c) { return new ParamInteger(c, "i", "one", ""); });
}

TEST(ParamValidators, Float) {
  // The number must fill the whole text, so even a final line break after 1.5 refuses it. Digits
  // may be missing on one side of the point, as in .5 and 2., and an exponent is accepted.
  check("float", {{"1.5 kg", false, ""},
                  {"kg", false, ""},
                  {"", false, ""},
                  {".5", true, ""},
                  {"-1e3", true, ""},
                  {"2.", true, ""},
                  {"1.5\n", false, ""}},
        [](RkComponent* c) { return new ParamFloat(c, "f", "", ""); });
  check("float max 2.5",
        {{"2.5", true, ""}, {"2.6", false, catalogue("param_number_too_large", "2.5")}},
        [](RkComponent* c) { return new ParamFloat(c, "f", "", "2.5"); });
}

TEST(ParamValidators, StringCountsBytesAndAppliesThePattern) {
  // The accented letter is one character but two bytes in UTF-8, so it is too short for a minimum
  // of 3 and, in the next table, too long for a maximum of 1.
  check("string min 3", {{"ab", false, ""}, {"abc", true, ""}, {"\xc3\xa9", false, ""}},
        [](RkComponent* c) { return new ParamString(c, "s", "3", "", ""); });
  check("string max 1", {{"\xc3\xa9", false, ""}, {"e", true, ""}},
        [](RkComponent* c) { return new ParamString(c, "s", "", "1", ""); });
  check("string pattern", {{"abc", true, ""}, {"ab1", false, ""}},
        [](RkComponent* c) { return new ParamString(c, "s", "", "", "^[a-z]+$"); });
  check("string bad limit or pattern", {{"abc", false, ""}},
        [](RkComponent* c) { return new ParamString(c, "s", "x", "", ""); });
  // The pattern has an unclosed group and cannot compile; the refusal must come back as false, not
  // as an exception.
  check("string bad pattern", {{"abc", false, ""}},
        [](RkComponent* c) { return new ParamString(c, "s", "", "", "(a"); });
}

TEST(ParamValidators, PasswordExplainsTheRefusal) {
  const std::string tooShort = catalogue("param_password_too_short", "8");
  EXPECT_EQ("The specified password is too short. The password should be at least 8 characters "
            "long.",
            tooShort);
  const std::string symbols = Messages::getMessage("param_password_contains_invalid_characters");
  EXPECT_EQ("The specified password contains unsupported symbols.", symbols);
  const std::string failed = Messages::getMessage("param_password_validation_failed");
  EXPECT_EQ("The specified password could not be validated for an unknown reason.", failed);

  // Each row breaks one rule: short has 5 of the 8 characters required, abcdefg! has exactly 8 and
  // fails only on the last, and abcdefghijk has 11 where 10 is the maximum.
  check("password", {{"short", false, tooShort},
                     {"abcdefg!", false, symbols},
                     {"abcdefgh", true, ""},
                     {"abcdefghijk", false, catalogue("param_password_too_long", "10")}},
        [](RkComponent* c) { return new ParamPassword(c, "pw", "8", "10", "^[a-z0-9]+$", ""); });
  // Where ParamString leaves the error empty for an unreadable limit, the password reports the
  // general failure text.
  check("password bad limit", {{"whatever1", false, failed}},
        [](RkComponent* c) { return new ParamPassword(c, "pw", "eight", "", "", ""); });
}

TEST(ParamValidators, HostAndDomainNames) {
  // DNS allows a label 63 bytes at most, so these two lie on either side of the limit. The
  // parentheses matter: with braces the string would hold just two characters, the one with code
  // 64 and an a.
  const std::string label64(64, 'a');
  const std::string label63(63, 'a');
  // A name needs a dot, which rules out localhost, and a label may not start with a hyphen. A
  // plain IPv4 address passes. The reverse lookup name under in-addr.arpa is refused although its
  // labels are well formed.
  check("host-name", {{"localhost", false, ""},
                      {"-abc.example.com", false, ""},
                      {label64 + ".com", false, ""},
                      {label63 + ".com", true, ""},
                      {"mail.example-1.com", true, ""},
                      {"10.0.0.1", true, ""},
                      {"a:1.2.3.4", false, ""},
                      {"exa\\mple.com", false, ""},
                      {"localhost.rev", false, ""},
                      {"4.3.2.1.in-addr.arpa", false, ""},
                      {"example.com\nevil.com", false, ""}},
        [](RkComponent* c) { return new ParamHostname(c, "h"); });
  check("domain-name", {{"example.com", true, ""},
                        {"example", false, ""},
                        {"a:1.2.3.4", false, ""},
                        {"localhost.rev", false, ""},
                        {"x.in-addr.arpa", false, ""}},
        [](RkComponent* c) { return new ParamDomain(c, "d"); });
}

// The text every front end shows for a refused value: the declared message
// (with the validation's own text after " - "), else the validation's own
// text, else the type's catalogue text.
TEST(ParamValidators, ARefusedValueSaysWhy) {
  struct Case {
    const char* setting;  // one "setting" of id "s" after its id, to its end tag
    const char* refused;
    std::string expected;
  };
  const std::string notFull = catalogue("param_path_not_full");
  const std::string tooShort = catalogue("param_password_too_short", "8");
  // The integer row with only a minimum of 1 gets the not-a-number text for 99999999999: the value
  // cannot be read, and no maximum is declared that it could exceed. The string type sets no error
  // for a short text, so Three! stands there without the separator.
  const Case cases[] = {
      {R"(type="email">)", "admin", catalogue("err_not_email")},
      {R"(type="email">)", "", catalogue("err_not_email")},
      {R"(type="url">)", "example.com", catalogue("err_not_url")},
      {R"(type="domain-name">)", "example", catalogue("err_not_domain")},
      {R"(type="host-name">)", "bad host", catalogue("err_not_hostname")},
      {R"(type="boolean"><name>Use SSL</name>)", "maybe",
       catalogue("err_bool_val", "maybe", "Use SSL")},
      {R"(type="integer">)", "12a", catalogue("err_non_digit")},
      // A number outside the declared limits: the range as declared.
      {R"(type="integer" max="10">)", "11", catalogue("param_number_too_large", "10")},
      {R"(type="integer" min="1">)", "0", catalogue("param_number_too_small", "1")},
      {R"(type="integer" min="1" max="10">)", "11", catalogue("param_number_out_of_range", "1", "10")},
      {R"(type="integer" min="1">)", "99999999999", catalogue("err_non_digit")},
      {R"(type="float">)", "1,5", catalogue("err_not_float_number")},
      {R"(type="float" min="2">)", "1.5", catalogue("param_number_too_small", "2")},
      {R"(type="float" max="2.5">)", "3", catalogue("param_number_too_large", "2.5")},
      {R"(type="float" min="0.5" max="2.5">)", "0.25",
       catalogue("param_number_out_of_range", "0.5", "2.5")},
      {R"(type="float" min="x">)", "1", catalogue("err_not_float_number")},
      // The validation's own text stands alone.
      {R"(type="path" exists="false">)", "var/www", notFull},
      {R"(type="password" min-length="8">)", "short", tooShort},
      // A declared message comes first, with the validation's text after it.
      {R"(type="email"><error-message>Mail!</error-message>)", "admin", "Mail!"},
      {R"(type="boolean"><error-message>Yes or no!</error-message>)", "maybe", "Yes or no!"},
      {R"(type="path" exists="false"><error-message>Root!</error-message>)", "var/www",
       "Root! - " + notFull},
      {R"(type="password" min-length="8"><error-message>Pw!</error-message>)", "short",
       "Pw! - " + tooShort},
      {R"(type="string" min-length="3"><error-message>Three!</error-message>)", "ab", "Three!"},
      {R"(type="integer" max="10"><error-message>Port!</error-message>)", "11",
       "Port! - " + catalogue("param_number_too_large", "10")},
      {R"(type="enum"><error-message>A!</error-message><choice id="a"><name>A</name></choice>)",
       "b", "A!"},
  };
  const std::unique_ptr<RkComponent> owner = componentOf("p");
  for (const Case& c : cases) {
    // A home and a manager per case keep params down to the one setting under test. home is
    // declared first, so it outlives the manager that uses it.
    core_test::TempDir home;
    ParamManager manager(home.path());
    param_test::declare(
        manager, owner.get(),
        std::string("<settings><setting id=\"s\" ") + c.setting + "</setting></settings>");
    ASSERT_EQ(1u, manager.params.size()) << c.setting;
    Param& param = *manager.params[0];
    EXPECT_FALSE(param.setValue(c.refused)) << c.setting;
    EXPECT_EQ(c.expected, param.rejectionText()) << c.setting << ": " << c.refused;
  }
}

}  // namespace
