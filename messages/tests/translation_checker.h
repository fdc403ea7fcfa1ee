#ifndef ZIRADIZI_MESSAGES_TESTS_TRANSLATION_CHECKER_H
#define ZIRADIZI_MESSAGES_TESTS_TRANSLATION_CHECKER_H

// The rule checker of the translation tables (test support only).
//
// Every translated text is compared with the English text of the same key in
// the same sub-table, as the compiled English tables hold it (for a key that
// English gives twice, its later row, the one the catalogue keeps). The rules
// are what the program's callers rely on: the same keys, clean characters,
// the same "%s" in the same order, the same blanks and line breaks where
// texts are joined, the same answer letters in console prompts, the same
// options, paths, names, numbers and addresses, markup only where English
// has it, texts that fit inside JavaScript strings, the usage text's option
// lines, and the rows whose exact form is fixed (fixed_rows.txt).
//
// What a language may do differently lives in its settings (Language) and
// in the exception table (one row per key and rule, with its reason); no
// rule is weakened for a whole language otherwise. A language joins the
// check by its entry in languages().

#include <string>
#include <vector>

#include "translations/message_table.h"

namespace translation_checker {

enum SubTable { kGeneral = 0, kWeb = 1, kErrors = 2 };
const char* const kSubTableNames[] = {"general", "web", "errors"};

struct Row {
  std::string key;
  std::string text;
};

// The rows of one language, per sub-table, in table order.
struct Tables {
  std::vector<Row> part[3];
};

Tables tablesOf(const MessageTable& general, const MessageTable& web, const MessageTable& errors);
Tables englishTables();

// How the blanks at the two ends of a text are compared with English (line
// breaks at the ends are always compared exactly):
//   exact         - the leading and trailing runs of blanks equal English's;
//   firstAndLast  - only whether the very first and very last character is a
//                   blank must agree with English;
//   script        - blanks are not compared, for a script that does not
//                   separate words by blanks.
enum class EdgeMode { exact, firstAndLast, script };

// How an apostrophe may stand in the four cancel confirmations, which go
// into a single-quoted JavaScript string: not at all, or always escaped by a
// backslash.
enum class ConfirmationApostrophe { none, escaped };

struct KeyReason {
  const char* key;
  const char* reason;
};

// An address of an English text that the language replaces by another.
struct AddressException {
  const char* key;
  const char* english;
  const char* translated;
};

struct Language {
  const char* code;  // "de"
  const char* locale;  // the name setLocale takes: "de_DE"
  const MessageTable* general;
  const MessageTable* web;
  const MessageTable* errors;
  EdgeMode edges;
  ConfirmationApostrophe confirmationApostrophe;
  const char* confirmationFirstLineBegins;  // "" for no demand
  // "(" + compcount1 + "3" + compcount2 + "10" + compcount3 + ")".
  const char* counterExample;
  std::vector<KeyReason> sameAsEnglish;       // texts allowed to equal English
  std::vector<AddressException> addresses;    // addresses the language replaces
  // Whether the words in front of the reserved example domain of the example
  // addresses may be the language's own.
  bool ownExampleWords;
  // The usage text's option groups that the language prints, by English
  // heading, in print order; empty for all of them.
  std::vector<std::string> optionGroups;
  std::vector<KeyReason> englishOnly;         // keys the language leaves in English
  // Single option entries that the usage text leaves out of the groups it
  // prints ("--show-installation-types").
  std::vector<std::string> omittedOptions = {};
};

// The checked languages.
const std::vector<Language>& languages();
const Language& language(const std::string& code);
Tables tablesOf(const Language& language);

// The text the catalogue shows for a key under the language (null: English):
// the last row of the language's errors, web or general table that has the
// key, else the last English row; false when English has no such key.
bool catalogueText(const Language* language, const std::string& key, std::string& text);

// Keys that no translation carries: the English-only texts the program reads,
// and the keys nothing reads.
const std::vector<std::string>& englishOnlyKeys();
const std::vector<std::string>& unreadKeys();

// A departure of one key of one language from one rule.
struct Exception {
  const char* language;
  const char* key;
  const char* rule;
  const char* reason;
};
const std::vector<Exception>& exceptions();

struct FixedRow {
  std::string language;
  std::string subTable;
  std::string key;
  std::string mode;  // "exact", "begins" or "holds"
  std::string text;
  int line = 0;
};

// Reads the fixed-rows file; a malformed line throws std::runtime_error.
std::vector<FixedRow> readFixedRows(const std::string& path);

struct Finding {
  std::string rule;
  std::string language;
  std::string subTable;
  std::string key;
  std::string english;
  std::string translated;
  std::string detail;
};

// Runs every rule over the translated tables of `language` (which need not
// be its compiled ones: the self-test feeds altered copies) and returns what
// the exception table does not lift (everything, without `applyExceptions`).
std::vector<Finding> check(const Language& language, const Tables& english,
                           const Tables& translated, const std::vector<FixedRow>& fixedRows,
                           bool applyExceptions = true);

// One line per finding, texts in the quoting convention of fixed_rows.txt.
std::string describe(const std::vector<Finding>& findings);
std::string quoted(const std::string& text);

// The strict reading of JavaScript single-quoted string content: backslash-n
// and backslash-apostrophe only; false for any other backslash, quote or
// line break.
bool decodeScriptString(const std::string& content, std::string& decoded);

}  // namespace translation_checker

#endif
