// The translation tables against their English texts: every checked language
// passes every rule, and each rule rejects the fault it exists for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "messages/tests/translation_checker.h"

namespace {

using namespace translation_checker;

// Parses the fixed rows file on the first call and hands out the same vector from then on, so the
// tests here share one parse. The vector is a function-local static, so references to it stay good
// until the program ends.
const std::vector<FixedRow>& fixedRows() {
  static const std::vector<FixedRow> rows = readFixedRows(FIXED_ROWS);
  return rows;
}

// Runs the whole rule set over the tables as they stand. It expects no finding at all, and the
// failure message carries the full list, so one run shows every departure of a language instead of
// stopping at the first.
TEST(TranslationRules, EveryCheckedLanguagePassesEveryRule) {
  const Tables english = englishTables();
  for (const Language& language : languages()) {
    const std::vector<Finding> findings =
        check(language, english, tablesOf(language), fixedRows());
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings for " << language.code << ":\n"
                                  << describe(findings);
  }
}

// Every row of the exception table lifts a finding that would otherwise be
// reported, and nothing else departs from the rules.
TEST(TranslationRules, EachExceptionLiftsExactlyItsOwnFinding) {
  // The English tables are the yardstick that check compares each language with. They are built
  // once, outside the loop, because no language changes them.
  const Tables english = englishTables();
  // Findings and exceptions are both reduced to one string of language, key and rule, such as "de
  // install_ok empty". Being sets, they ignore order, and two findings of one rule in one text
  // count once.
  std::set<std::string> lifted;
  for (const Language& language : languages()) {
    // The last argument, false, asks for the findings without the exceptions applied. With them
    // applied this loop would collect nothing, as the test above shows, and the comparison below
    // would say nothing about the exceptions.
    for (const Finding& f : check(language, english, tablesOf(language), fixedRows(), false)) {
      lifted.insert(f.language + " " + f.key + " " + f.rule);
    }
  }
  std::set<std::string> listed;
  for (const Exception& e : exceptions()) {
    listed.insert(std::string(e.language) + " " + e.key + " " + e.rule);
  }
  // Equality works in both directions. A listed exception that no longer lifts anything fails here
  // just as a finding that no exception lists does, so an exception has to leave the table
  // together with the departure it covers.
  EXPECT_EQ(listed, lifted);
}

// The lists beside the checker name keys English has, each once, and the
// fixed rows and exceptions name keys of checked languages.
TEST(TranslationRules, ListsAndFixedRowsNameKeysThatExist) {
  const Tables english = englishTables();
  // One key set per sub-table, indexed like Tables::part. The fixed rows name their sub-table and
  // need the separate sets, while the plain lists and the exceptions carry a bare key and are
  // looked up in all three.
  std::set<std::string> englishKeys[3];
  for (int part = 0; part < 3; ++part) {
    for (const Row& row : english.part[part]) englishKeys[part].insert(row.key);
  }
  auto inEnglish = [&englishKeys](const std::string& key) {
    // The counts are each 0 or 1, so a sum above zero means that at least one sub-table has the
    // key. A key found in two sub-tables is accepted as well.
    return englishKeys[0].count(key) + englishKeys[1].count(key) + englishKeys[2].count(key) > 0;
  };
  // Shared by both lists below, so it catches a key that stands twice in one list and also a key
  // that stands in both.
  std::set<std::string> listed;
  // The loop goes over pointers so that neither vector is copied into the initializer list.
  for (const std::vector<std::string>* list : {&englishOnlyKeys(), &unreadKeys()}) {
    for (const std::string& key : *list) {
      EXPECT_TRUE(inEnglish(key)) << key;
      // insert returns false in second when the key is already present, which makes the same call
      // both the record and the duplicate test.
      EXPECT_TRUE(listed.insert(key).second) << "listed twice: " << key;
    }
  }
  // Only the feedback, disk-space and two web texts stay English; every text
  // added since is translated, so the inventory rule demands it of each table.
  EXPECT_EQ((std::set<std::string>{"ask_customer_feedback", "diskspace_page_dir_required",
                                   "diskspace_page_need_free", "diskspace_page_required_in_dirs",
                                   "diskspace_page_total_required", "web_component_asterisk",
                                   "web_customer_feedback", "web_products_installed_success"}),
            std::set<std::string>(englishOnlyKeys().begin(), englishOnlyKeys().end()));
  // Pins the length of the list. Adding or dropping an unread key must change this number too, so
  // the list cannot grow unnoticed and excuse a key by accident.
  EXPECT_EQ(60u, unreadKeys().size());

  std::set<std::string> checked;
  for (const Language& language : languages()) checked.insert(language.code);
  for (const FixedRow& row : fixedRows()) {
    // Turns the sub-table name of the row into the index used for englishKeys. Names other than
    // general and web fall through to 2, the errors table, so a row with an unknown name is looked
    // up there.
    int part = row.subTable == "general" ? 0 : row.subTable == "web" ? 1 : 2;
    EXPECT_TRUE(englishKeys[part].count(row.key)) << "line " << row.line << ": " << row.key;
  }
  for (const Exception& e : exceptions()) {
    EXPECT_TRUE(inEnglish(e.key)) << e.key;
    // An exception has to say why it is there; an empty reason fails.
    EXPECT_NE(std::string(), e.reason) << e.key;
  }
  // Guards against an empty pass: if the file lost the rows of one of these languages, the loop
  // over the fixed rows above would simply have less to check and still succeed.
  for (const char* code : {"de", "es", "fr", "it"}) {
    EXPECT_TRUE(std::any_of(fixedRows().begin(), fixedRows().end(),
                            [code](const FixedRow& row) { return row.language == code; }))
        << code;
  }
}

TEST(TranslationRules, FixedRowsFileReadsItsQuotingConvention) {
  const std::vector<FixedRow> rows = readFixedRows(FIXED_ROWS);
  // Finds the first row in exact mode for a language and key; rows in other modes are passed over.
  // The pointer it returns points into rows, so it is good as long as that vector lives.
  auto find = [&rows](const std::string& language, const std::string& key) -> const FixedRow* {
    for (const FixedRow& row : rows) {
      if (row.language == language && row.key == key && row.mode == "exact") return &row;
    }
    // Null stands for no such row, which is why the callers below assert on the pointer before
    // they read its text.
    return nullptr;
  };
  const FixedRow* clash = find("de", "err_pkg_clash");
  ASSERT_NE(nullptr, clash);
  // After reading, the double quotes around the placeholders are plain quote characters in the
  // text, with no escape left over from the file.
  EXPECT_EQ("Pakete \"%s\" und \"%s\" können nicht gleichzeitig installiert werden", clash->text);
  const FixedRow* link = find("it", "web_releases_no_avail");
  ASSERT_NE(nullptr, link);
  EXPECT_NE(std::string::npos, link->text.find("<a href=\"preferences.html\">"));
  const FixedRow* confirm = find("it", "web_uc_cancel_confirm");
  ASSERT_NE(nullptr, confirm);
  // The script escapes come through the reader untouched: the text holds a backslash followed by
  // an apostrophe, and a backslash followed by the letter n. Turning them into characters is the
  // job of decodeScriptString, tested below.
  EXPECT_EQ("L\\'aggiornamento dei componenti non è completato.\\nAnnullare comunque?", confirm->text);
  const FixedRow* empty = find("it", "web_compcount1");
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ("", empty->text);
}

TEST(TranslationRules, ScriptStringDecoderAcceptsOnlyTheTwoEscapes) {
  std::string decoded;
  // The accepted case is checked before the loop because the loop passes the same decoded string
  // to the calls that must fail.
  EXPECT_TRUE(decodeScriptString("L\\'a.\\nB?", decoded));
  EXPECT_EQ("L'a.\nB?", decoded);
  // In order: a backslash-t, a bare apostrophe, a bare double quote, a raw line break, a backslash
  // with nothing after it, and an escaped backslash followed by n. The last one shows that a
  // doubled backslash is not taken as the start of a line break escape.
  for (const char* bad : {"a\\tb", "it's", "a\"b", "a\nb", "a\\", "a\\\\n"}) {
    EXPECT_FALSE(decodeScriptString(bad, decoded)) << bad;
  }
}

// One bad row per rule, fed through the same rule code: each is rejected
// under the rule it breaks, in the key it was put in.
struct BadRow {
  // Describes the fault for the trace of a failure; nothing is looked up by it.
  const char* name;
  const char* language;
  SubTable part;
  const char* key;
  // Edits the text in place. It receives the row of a private copy of the tables, so it may damage
  // the text freely.
  std::function<void(std::string&)> change;
  // The rule that must report the fault, spelled as in Finding::rule.
  const char* rule;
};

// Replaces the first occurrence and leaves later ones alone. A missing piece is a test failure,
// not a silent no-op: otherwise a reworded table text would leave the case without its fault, and
// the message would then blame the rule.
std::string& replaced(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Returns the first row with the key, or null when the sub-table has none. The pointer leads into
// the vector of that sub-table, so adding rows there afterwards can leave it dangling.
Row* rowOf(Tables& tables, SubTable part, const std::string& key) {
  for (Row& row : tables.part[part]) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// Looks for a finding with the given rule under the given key. The key "usage" is accepted too, so
// that a finding about the usage text as a whole satisfies a case that damaged usage10, usage20 or
// usage30.
bool rejects(const std::vector<Finding>& findings, const std::string& rule, const std::string& key) {
  return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
    return f.rule == rule && (f.key == key || f.key == "usage");
  });
}

TEST(TranslationRulesSelfTest, EachRuleRejectsTheFaultItExistsFor) {
  const Tables english = englishTables();
  // A new rule needs a row here with the smallest edit that breaks it. The edits rely on the
  // present wording of the tables: the case for a changed answer letter, for example, needs "S)"
  // in the German source_page_bottom, and rewording that text means adapting the case.
  const BadRow cases[] = {
      {"a typed directive", "de", kGeneral, "components_page_num_selected",
       [](std::string& t) { replaced(t, "%s", "%d"); }, "placeholders"},
      {"a missing %s", "de", kErrors, "err_lock_failed", [](std::string& t) { replaced(t, "%s", "x"); },
       "placeholders"},
      {"a literal percent sign", "de", kErrors, "err_non_digit", [](std::string& t) { t += " 100%"; },
       "placeholders"},
      {"a tab", "de", kGeneral, "user_canceled", [](std::string& t) { t += "\t"; }, "characters"},
      {"a no-break space", "de", kGeneral, "user_canceled", [](std::string& t) { t += "\xC2\xA0!"; },
       "characters"},
      {"a combining accent", "de", kGeneral, "user_canceled", [](std::string& t) { t += "e\xCC\x81"; },
       "characters"},
      {"an overlong form", "de", kGeneral, "user_canceled", [](std::string& t) { t += "\xC0\xAF"; },
       "characters"},
      {"a leftover marker", "de", kGeneral, "user_canceled", [](std::string& t) { t += " TODO"; },
       "characters"},
      {"an empty text", "de", kGeneral, "install_ok", [](std::string& t) { t.clear(); }, "empty"},
      {"a trailing blank dropped from a joint", "de", kWeb, "web_compcount2",
       [](std::string& t) { t.pop_back(); }, "edges"},
      {"a final line break dropped", "de", kGeneral, "kernel_in_install_list",
       [](std::string& t) { t.pop_back(); }, "edges"},
      {"an answer letter changed", "de", kGeneral, "source_page_bottom",
       [](std::string& t) { replaced(t, "S)", "Q)"); }, "answers"},
      {"a default changed", "de", kGeneral, "hello_page_bottom",
       [](std::string& t) { replaced(t, "[N]", "[Q]"); }, "answers"},
      {"an option translated", "de", kErrors, "err_mirror_order",
       [](std::string& t) { replaced(t, "--mirror-os", "--spiegel-os"); }, "tokens"},
      {"a path changed", "de", kErrors, "err_timezone_not_configured",
       [](std::string& t) { replaced(t, "/etc/localtime", "/etc/zeitzone"); }, "tokens"},
      {"a quoted value translated", "de", kErrors, "err_bool_val",
       [](std::string& t) { replaced(t, "'yes'", "'ja'"); }, "tokens"},
      {"a number changed", "de", kWeb, "web_progress_inactivity",
       [](std::string& t) { replaced(t, "30", "20"); }, "tokens"},
      {"a tool name dropped", "de", kErrors, "err_pkginst_yum_exec",
       [](std::string& t) { replaced(t, "Yum", "Paketwerkzeug"); }, "tokens"},
      {"a built-in installation type named in translation", "ja", kGeneral, "insttypes_page_body",
       [](std::string& t) { replaced(t, "「Custom」", "「カスタム」"); }, "tokens"},
      {"an address changed", "de", kGeneral, "mirroring_mode_is_deprecated",
       [](std::string& t) { replaced(t, "9323", "9324"); }, "addresses"},
      {"a markup tag added", "de", kWeb, "web_continue", [](std::string& t) { t = "<b>" + t + "</b>"; },
       "web"},
      {"a bare ampersand", "de", kWeb, "web_continue", [](std::string& t) { t += " & mehr"; }, "web"},
      {"a backslash-t in a confirmation", "de", kWeb, "web_uc_cancel_confirm",
       [](std::string& t) { t += "\\t"; }, "web"},
      {"an apostrophe in a confirmation", "de", kWeb, "web_ac_cancel_confirm",
       [](std::string& t) { t += "'"; }, "web"},
      {"an ASCII apostrophe in the French confirmation", "fr", kWeb, "web_iup_cancel_confirm",
       [](std::string& t) { replaced(t, "L’installation", "L'installation"); }, "web"},
      {"an unescaped apostrophe in the Italian confirmation", "it", kWeb, "web_ac_cancel_confirm",
       [](std::string& t) { replaced(t, "L\\'", "L'"); }, "web"},
      {"an Italian text with a blank dropped from its start", "it", kGeneral, "source_target_dir",
       [](std::string& t) { t.erase(0, 1); }, "edges"},
      {"an Italian usage text with the feedback options", "it", kGeneral, "usage30",
       [](std::string& t) {
         // Puts an extra option block in front of the general options heading by replacing the
         // heading with the block plus the heading, so the rest of the usage text stays as it was.
         replaced(t, " Opzioni generali:\n",
                  " Feedback:\n    --enable-feedback    Holvantis\n\n Opzioni generali:\n");
       },
       "usage-options"},
      {"an Italian address with the language segment", "it", kGeneral, "releases_no_avail",
       [](std::string& t) { replaced(t, "/en/", "/it/"); }, "addresses"},
      {"a double quote in a counter", "de", kWeb, "web_compcount3",
       [](std::string& t) { t += "\""; }, "web"},
      {"a counter piece changed", "de", kWeb, "web_compcount3",
       [](std::string& t) { replaced(t, "ausgewählt", "gewählt"); }, "web"},
      {"markup outside the web", "de", kGeneral, "install_error", [](std::string& t) { t += "<br>"; },
       "markup"},
      {"the display name with a full stop", "de", kGeneral, "Ziradizi", [](std::string& t) { t += "."; },
       "display-name"},
      {"a text copied from English", "de", kGeneral, "install_start",
       [](std::string& t) { t = "Starting installation of packages"; }, "translated"},
      {"a fixed row changed", "de", kGeneral, "user_canceled",
       [](std::string& t) { replaced(t, "unterbrochen", "abgebrochen"); }, "fixed"},
      {"a usage text without its program name", "de", kGeneral, "usage10",
       [](std::string& t) { replaced(t, "zedeviduv_ozozirovi", "installer"); }, "usage-first-line"},
      {"a usage text with two options swapped", "de", kGeneral, "usage30",
       [](std::string& t) {
         // The swap goes through a placeholder name. replaced takes the first match, so after a
         // direct rename both lines would carry the same option and the second step could hit the
         // line just changed and undo it.
         replaced(t, "    --truncate-log", "    --SEPARATE");
         replaced(t, "    --separate-logs", "    --truncate-log");
         replaced(t, "    --SEPARATE", "    --separate-logs");
       },
       "usage-options"},
      {"a usage text naming an unknown option", "de", kGeneral, "usage30",
       [](std::string& t) { replaced(t, "--debug ", "--debugging"); }, "usage-options"},
      {"a usage option line indented differently", "de", kGeneral, "usage30",
       [](std::string& t) { replaced(t, "    --no-daemon", "   --no-daemon"); }, "usage-indent"},
      {"a usage20 naming a second option", "de", kGeneral, "usage20",
       [](std::string& t) { t.insert(t.size() - 1, "--help\n"); }, "usage-system-only"},
  };
  for (const BadRow& c : cases) {
    SCOPED_TRACE(c.name);
    // The qualified name is needed because the variable being declared is already in scope in its
    // own initializer and would hide the function of the same name.
    const Language& language = translation_checker::language(c.language);
    // A fresh copy for each case, so the damage of one does not carry over into the findings of
    // the next.
    Tables tables = tablesOf(language);
    Row* row = rowOf(tables, c.part, c.key);
    // A key that the table lacks ends the whole test here, because the next line writes through
    // the pointer.
    ASSERT_NE(nullptr, row) << c.key;
    c.change(row->text);
    const std::vector<Finding> findings = check(language, english, tables, fixedRows());
    // The case asks that the intended rule is among the findings. Other rules may report the same
    // edit as well, since one change can break several of them.
    EXPECT_TRUE(rejects(findings, c.rule, c.key)) << describe(findings);
  }
}

TEST(TranslationRulesSelfTest, InventoryRejectsMisspeltMissingDoubledAndNewKeys) {
  const Language& german = language("de");
  const Tables english = englishTables();

  Tables misspelt = tablesOf(german);
  // Renaming the key is one edit with two effects: the table now has a key that English lacks, and
  // it lacks one that English has. Both are expected as separate findings below.
  rowOf(misspelt, kGeneral, "install_ok")->key = "instal_ok";
  std::vector<Finding> findings = check(german, english, misspelt, fixedRows());
  EXPECT_TRUE(rejects(findings, "inventory", "instal_ok")) << describe(findings);
  EXPECT_TRUE(rejects(findings, "inventory", "install_ok")) << describe(findings);

  Tables doubled = tablesOf(german);
  doubled.part[kWeb].push_back(*rowOf(doubled, kWeb, "web_continue"));
  findings = check(german, english, doubled, fixedRows());
  EXPECT_TRUE(rejects(findings, "inventory", "web_continue")) << describe(findings);

  Tables wrongPart = tablesOf(german);
  // The row is added to the general part and also stays in the web part. Nothing is missing from
  // the web part, so the finding must come from the key standing in the wrong place.
  wrongPart.part[kGeneral].push_back(*rowOf(wrongPart, kWeb, "web_continue"));
  findings = check(german, english, wrongPart, fixedRows());
  EXPECT_TRUE(rejects(findings, "inventory", "web_continue")) << describe(findings);

  Tables notCarried = tablesOf(german);
  // This key is one of those that stay English, so a table that carries a translation of it is
  // rejected although English has the key.
  notCarried.part[kWeb].push_back(Row{"web_customer_feedback", "Helfen Sie Holvantis"});
  findings = check(german, english, notCarried, fixedRows());
  EXPECT_TRUE(rejects(findings, "inventory", "web_customer_feedback")) << describe(findings);

  // A key that English gains after the tables were written.
  Tables grown = english;
  // Here the English side changes and the German tables stay as they are. It shows that a text
  // added to English is demanded of the translations without any list being edited.
  grown.part[kErrors].push_back(Row{"err_added_later", "Something new failed."});
  findings = check(german, grown, tablesOf(german), fixedRows());
  EXPECT_TRUE(rejects(findings, "inventory", "err_added_later")) << describe(findings);
}

}  // namespace
