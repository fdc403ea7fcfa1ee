// Macro expansion in build-description texts: the scan over square brackets
// and the value of LOCALE, which follows the catalogue's current locale.

#include "messages/macros.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "messages/messages.h"

namespace {

// The catalogue locale is process-wide: each test leaves it as it found it.
class MacrosTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Messages::getLocale(); }
  void TearDown() override { Messages::setLocale(saved_); }

  static std::string expanded(std::string text) {
    expandMacros(text);
    return text;
  }

 private:
  std::string saved_;
};

TEST_F(MacrosTest, LocaleValue) {
  const std::vector<std::pair<std::string, std::string> > cases = {
      {"de_DE.UTF-8", "de-DE"}, {"zh_TW", "zh-TW"},     {"en_US.UTF-8.x", "en-US"},
      {"sr_RS@latin", "sr-RS@latin"}, {"POSIX", "POSIX"}, {"C", "C"},
      {"ab_", "ab_"},            {"ab_.UTF-8", "ab_"},  {"de-DE", "de-DE"},
      {"d_DE", "d_DE"},          {".UTF-8", ""},        {"", ""},
  };
  for (const auto& [locale, value] : cases) {
    EXPECT_EQ(value, localeMacroValue(locale)) << locale;
  }
}

TEST_F(MacrosTest, ScanReplacesOnlyTheMacroInBrackets) {
  Messages::setLocale("de_DE.UTF-8");
  const std::vector<std::pair<std::string, std::string> > cases = {
      {"[LOCALE]", "de-DE"},
      {"http://h/[LOCALE]/details?lang=[LOCALE]", "http://h/de-DE/details?lang=de-DE"},
      {"[UNKNOWN][LOCALE]", "[UNKNOWN]de-DE"},
      {"[locale] [ LOCALE ] [] LOCALE", "[locale] [ LOCALE ] [] LOCALE"},
      // The name runs from a '[' to the next ']', so an opening bracket
      // before the macro hides it.
      {"[[LOCALE]]", "[[LOCALE]]"},
      {"[x[LOCALE]", "[x[LOCALE]"},
      {"[x]][LOCALE]", "[x]]de-DE"},
      {"[LOCALE", "[LOCALE"},
      {"LOCALE]", "LOCALE]"},
      {"a[LOCALE]b[", "ade-DEb["},
      {"", ""},
  };
  for (const auto& [text, result] : cases) {
    EXPECT_EQ(result, expanded(text)) << text;
  }
}

TEST_F(MacrosTest, ValueFollowsTheCurrentLocale) {
  const std::string text = "[LOCALE]";
  Messages::setLocale("zh_TW");
  EXPECT_EQ("zh-TW", expanded(text));
  Messages::setLocale("fr_FR.UTF-8");
  EXPECT_EQ("fr-FR", expanded(text));
  Messages::setLocale("C");  // not supported: the catalogue falls back to en_US
  EXPECT_EQ("en-US", expanded(text));
}

}  // namespace
