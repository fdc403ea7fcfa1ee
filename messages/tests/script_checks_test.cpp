// Each language's own writing conventions over its three tables: the
// characters it may use and the spacing of Latin runs against its script.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "messages/tests/script_checks.h"
#include "messages/tests/translation_checker.h"

namespace {

using namespace translation_checker;

TEST(ScriptChecks, EachLanguageKeepsItsOwnConventions) {
  // The codes come from the checks themselves, so a language added there is tested without a
  // change here.
  for (const std::string& code : script_checks::checkedLanguages()) {
    const std::vector<script_checks::Fault> faults = script_checks::check(code, tablesOf(language(code)));
    EXPECT_TRUE(faults.empty()) << code << ":\n" << script_checks::describe(faults);
  }
}

struct BadText {
  const char* name;
  const char* language;
  SubTable part;
  const char* key;
  // Edits the row's text in place. The edits depend on the present wording: where find() misses,
  // replace() throws std::out_of_range, and a blank or kana fault needs Japanese script at the
  // edge it is put against.
  std::function<void(std::string&)> change;
};

// One small fault per convention, put into a copy of the real tables: the
// check names the key it was put in.
TEST(ScriptChecks, EachConventionRejectsItsFault) {
  // The escapes are UTF-8 bytes: EF BC 9F is U+FF1F, EF BC 91 is U+FF11, EF BD B1 is U+FF71, E2 80
  // A6 is U+2026 and CC 88 is the combining mark U+0308. In the confirmation case, "OK" goes right
  // after the two characters backslash and n, so once these are read as a line break the run
  // touches the Japanese text with no blank.
  const BadText cases[] = {
      {"a Latin run touching kana", "ja", kGeneral, "hello_page_hdr", [](std::string& t) { t += "OSの"; }},
      {"two blanks before kanji", "ja", kGeneral, "user_canceled", [](std::string& t) { t = "OS  " + t; }},
      {"a placeholder touching kanji", "ja", kErrors, "err_misfile",
       [](std::string& t) { t.replace(t.find("%s "), 3, "%s"); }},
      {"a full-width question mark", "ja", kGeneral, "question_continue",
       [](std::string& t) { t.replace(t.size() - 1, 1, "\xEF\xBC\x9F"); }},
      {"a full-width digit", "ja", kWeb, "web_mastersite_hint", [](std::string& t) { t += "\xEF\xBC\x91"; }},
      {"a half-width katakana", "ja", kWeb, "web_continue", [](std::string& t) { t += "\xEF\xBD\xB1"; }},
      {"an ellipsis character", "ja", kWeb, "web_inprogress",
       [](std::string& t) { t.replace(t.find("..."), 3, "\xE2\x80\xA6"); }},
      {"a letter n after a confirmation's line break", "ja", kWeb, "web_ac_cancel_confirm",
       [](std::string& t) { t.insert(t.find("\\n") + 2, "OK"); }},
      {"an accented letter", "nl", kGeneral, "user_canceled", [](std::string& t) { t += " caf\xC3\xA9"; }},
      {"a combining diaeresis", "nl", kGeneral, "install_ok",
       [](std::string& t) { t.replace(t.find("\xC3\xAF"), 2, "i\xCC\x88"); }},
      {"a typographic quotation mark", "nl", kErrors, "err_bool_val",
       [](std::string& t) { t.replace(t.find('\''), 1, "\xE2\x80\x98"); }},
      {"an ellipsis character", "nl", kWeb, "web_progress_waiting",
       [](std::string& t) { t.replace(t.find("..."), 3, "\xE2\x80\xA6"); }},
  };
  for (const BadText& c : cases) {
    SCOPED_TRACE(std::string(c.language) + ": " + c.name);
    // The tables are fetched anew for each case, so a fault planted by an earlier case cannot
    // satisfy a later one.
    Tables tables = tablesOf(language(c.language));
    auto row = std::find_if(tables.part[c.part].begin(), tables.part[c.part].end(),
                            [&c](const Row& r) { return r.key == c.key; });
    // Must stop the test here, since the next line dereferences the iterator.
    ASSERT_NE(tables.part[c.part].end(), row);
    c.change(row->text);
    const std::vector<script_checks::Fault> faults = script_checks::check(c.language, tables);
    // Only the key is compared, so the wording of a fault's detail can change without touching the
    // cases.
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(),
                            [&c](const script_checks::Fault& f) { return f.key == c.key; }))
        << script_checks::describe(faults);
  }
}

// A text left as its English copy is rejected, and only the texts that the
// language keeps in English pass as copies.
TEST(ScriptChecks, AnUntranslatedCopyOfEnglishIsRejected) {
  const Tables english = englishTables();
  for (const char* code : {"ja", "nl"}) {
    SCOPED_TRACE(code);
    const Language& l = language(code);
    Tables tables = tablesOf(l);
    // Just this one row is overwritten; the other rows keep their translation.
    for (Row& row : tables.part[kErrors]) {
      if (row.key == "err_user_lost") row.text = "You have just finished your session by pressing Ctrl + D.";
    }
    // This is the translation checker's check(), which compares with the English tables, not
    // script_checks::check(), which takes only a code and the tables.
    const std::vector<Finding> findings = check(l, english, tables, readFixedRows(FIXED_ROWS), true);
    // Rule and key must match in the same finding, so another rule's complaint about this row does
    // not count.
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const Finding& f) {
      return f.rule == "translated" && f.key == "err_user_lost";
    })) << describe(findings);
  }
}

}  // namespace
