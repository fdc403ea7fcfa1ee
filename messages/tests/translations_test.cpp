// The translated tables as the catalogue serves them: which text each key
// reads after a switch, what a switch leaves behind, how the values fill the
// translated texts, and that nothing reads a key the tables leave out.
#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "log/log.h"
#include "messages/english_tables.h"
#include "messages/messages.h"
#include "messages/tests/catalogue_fixture.h"
#include "messages/tests/translation_checker.h"
#include "translations/tables.h"

namespace {

using translation_checker::Language;

// The text a table gives a key: its last row, or none.
bool lastRow(const MessageTable& table, const std::string& key, std::string& text) {
  // The scan runs to the end without a break, so if a key has two rows the later text overwrites
  // the earlier one. The text is copied by its stored length, not up to a terminator, and `text`
  // keeps its former content when no row matches.
  bool found = false;
  for (std::size_t i = 0; i < table.size; ++i) {
    if (key == table.entries[i].key) {
      text.assign(table.entries[i].text, table.entries[i].length);
      found = true;
    }
  }
  return found;
}

// T(k) for a language (null: English).
std::string expectedText(const Language* language, const std::string& key) {
  // A missing key is recorded as a failure without ending the test, so a loop over many keys goes
  // on with whatever text the lookup left here.
  std::string text;
  EXPECT_TRUE(translation_checker::catalogueText(language, key, text)) << "no English text for " << key;
  return text;
}

// The set merges the keys of the three English tables, so a key that has several rows is compared
// once per switch.
std::set<std::string> englishKeys() {
  std::set<std::string> keys;
  for (const MessageTable* table : {&english_general, &english_web, &english_errors}) {
    for (std::size_t i = 0; i < table->size; ++i) keys.insert(table->entries[i].key);
  }
  return keys;
}

using TranslationsTest = catalogue_test::CatalogueTest;

TEST_F(TranslationsTest, SwitchingByNameReadsTheLanguageWhereItHasARow) {
  struct Case {
    const char* given;
    const char* code;
    const char* locale;
    // A std::string, because the Spanish expectation is read from its table at run time while the
    // other three are written out.
    std::string rcParam;
  };
  std::string spanishRcParam;
  ASSERT_TRUE(lastRow(es_ES_errors_texts, "err_rc_param", spanishRcParam));
  const Case cases[] = {
      {"de_DE", "de", "de_DE.UTF-8", "Parameternamen müssen mit Buchstaben beginnen."},
      {"es-ES", "es", "es_ES.UTF-8", spanishRcParam},
      {"fr_FR", "fr", "fr_FR.UTF-8", "le nom des paramètres doit commencer par une lettre."},
      {"it_IT", "it", "it_IT.UTF-8", "Parametro sconosciuto nel file rc: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Language& language = translation_checker::language(c.code);
    Messages::setLocale(c.given);
    // Taken after the switch, so anything the switch itself logs is left out and only the lookups
    // below are compared.
    const std::string mailBefore = Log::getMailText();
    EXPECT_EQ(c.locale, Messages::getLocale());
    std::string row;
    ASSERT_TRUE(lastRow(*language.web, "web_continue", row));
    EXPECT_EQ(row, Messages::getMessage("web_continue"));
    // Guards the check before it: if the row held the English text, a fallback to English would
    // pass for a translation.
    EXPECT_NE(expectedText(nullptr, "web_continue"), Messages::getMessage("web_continue"));
    // This key and the next are expected in English in all four languages, which covers the
    // fallback beside keys that have a row.
    EXPECT_EQ(expectedText(nullptr, "web_customer_feedback"), Messages::getMessage("web_customer_feedback"));
    EXPECT_EQ(expectedText(nullptr, "ask_customer_feedback"), Messages::getMessage("ask_customer_feedback"));
    EXPECT_EQ(c.rcParam, Messages::getMessage("err_rc_param"));
    ASSERT_TRUE(lastRow(*language.errors, "err_deps_too_deep", row));
    EXPECT_EQ(row, Messages::getMessage("err_deps_too_deep"));
    EXPECT_EQ("", Messages::getMessage("web_compcount1"));
    EXPECT_EQ("", Messages::getMessage("web_components_deps_intro2"));
    // Empty texts are present keys: looking them up warns of nothing.
    EXPECT_EQ(mailBefore, Log::getMailText());
  }
  Messages::setLocale("it_IT");
  // The two Italian texts differ only in "di" and "dei", so serving one key's text for the other
  // would show.
  EXPECT_EQ("Installer di Prodotti Holvantis", Messages::getMessage("web_caption"));
  EXPECT_EQ("Installer dei Prodotti Holvantis", Messages::getMessage("Ziradizi"));
}

// After each switch every English key reads its text in the new language
// where the language has a row, else English; nothing of the language before
// stays, and the way back to English leaves no translated text.
TEST_F(TranslationsTest, EverySwitchRebuildsTheWholeCatalogue) {
  const std::set<std::string> keys = englishKeys();
  // German comes twice, first as the opening switch and then after Italian, so the same result is
  // required from a different predecessor. The empty code stands for English and comes last, to
  // test the way back.
  const char* const chain[] = {"de", "fr", "it", "de", ""};
  for (const char* code : chain) {
    const std::string name = *code ? translation_checker::language(code).locale : "en_US";
    SCOPED_TRACE(name);
    const Language* language = *code ? &translation_checker::language(code) : nullptr;
    Messages::setLocale(name);
    std::size_t wrong = 0;
    for (const std::string& key : keys) {
      const std::string& text = Messages::getMessage(key.c_str());
      // The counter rises only for a wrong text, because && skips it otherwise. With eight wrong
      // keys the first five are printed, and the check after the loop still reports a count of 8.
      if (text != expectedText(language, key) && ++wrong <= 5) {
        ADD_FAILURE() << key << " reads " << translation_checker::quoted(text);
      }
    }
    EXPECT_EQ(0u, wrong);
  }
}

// The values fill the translated texts in the English order; every formatter
// check is on.
TEST_F(TranslationsTest, ValuesFillTheTranslatedTextsInTheirOrder) {
  struct Case {
    const char* locale;
    const char* key;
    std::vector<std::string> values;
    std::string expected;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "components_page_num_selected", {"3", "10"}, "3 von 10 Komponenten ausgewählt"},
      {"es_ES.UTF-8", "components_page_num_selected", {"3", "10"}, "3 de 10 componentes seleccionados"},
      {"fr_FR.UTF-8", "components_page_num_selected", {"3", "10"}, "3 sur 10 composants sélectionnés"},
      {"it_IT.UTF-8", "components_page_num_selected", {"3", "10"}, "3 di 10 componenti selezionati"},
      {"de_DE.UTF-8", "err_pkg_downgrade", {"foo", "1.0", "2.0"},
       "Das Paket 'foo' kann nicht auf die Version 1.0 herabgestuft werden:\n"
       "  Die Version 2.0 ist momentan installiert."},
      {"es_ES.UTF-8", "err_pkg_downgrade", {"foo", "1.0", "2.0"},
       "No se ha podido degradar el paquete 'foo' a la versión 1.0:\n  tiene instalada la versión 2.0."},
      {"fr_FR.UTF-8", "err_pkg_downgrade", {"foo", "1.0", "2.0"},
       "Impossible de rétrograder le pack 'foo' vers la version 1.0 :\n"
       "  la version 2.0 est actuellement installée."},
      {"it_IT.UTF-8", "err_pkg_downgrade", {"foo", "1.0", "2.0"},
       "Impossibile eseguire il downgrade del pacchetto 'foo' alla versione 1.0:\n"
       "la versione 2.0 è attualmente installata."},
      {"de_DE.UTF-8", "err_lock_failed", {"/tmp/x", "Permission denied"},
       "Datei /tmp/x: Permission denied kann nicht gesperrt werden"},
      {"es_ES.UTF-8", "err_lock_failed", {"/tmp/x", "Permission denied"},
       "No se puede bloquear el archivo /tmp/x: Permission denied"},
      {"fr_FR.UTF-8", "err_lock_failed", {"/tmp/x", "Permission denied"},
       "Impossible de verrouiller le fichier /tmp/x : Permission denied"},
      {"it_IT.UTF-8", "err_lock_failed", {"/tmp/x", "Permission denied"},
       "Impossibile bloccare il file /tmp/x: Permission denied"},
      {"it_IT.UTF-8", "err_deps_install_build", {"libfoo", "bar"},
       "Non è stato possibile risolvere la dipendenza per \"libfoo\" richiesta dal pacchetto \"bar\"."},
      {"it_IT.UTF-8", "err_inf3_root", {"products.inf3"},
       "Un elemento root XML non è stato trovato nel file products.inf3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.key);
    // Each case builds a catalogue of its own for its locale, so the cases need no
    // Messages::setLocale call and do not depend on their order.
    Messages::messages_rep catalogue(c.locale);
    boost::format format(catalogue.getMessage(c.key));
    // With all error bits set, a value too many throws when it is fed and a value too few throws
    // in str(). A translation that drops or adds a placeholder therefore fails the test instead of
    // yielding a plausible text.
    format.exceptions(boost::io::all_error_bits);
    for (const std::string& value : c.values) format % value;
    EXPECT_EQ(c.expected, format.str());
  }
}

// No code or page template outside the catalogue, the tables and the tests
// names a key that the translations leave out because nothing reads it: a
// reader added later must first have the key translated.
TEST(TranslationsGuardTest, NothingReadsTheKeysThatNoTableCarries) {
  namespace fs = std::filesystem;
  const std::vector<std::string>& unread = translation_checker::unreadKeys();
  const std::set<std::string> extensions = {".cpp", ".h", ".hpp", ".inc", ".html", ".htm",
                                            ".xhtml", ".js", ".tmpl", ".tpl"};
  std::size_t scanned = 0;
  for (auto entry = fs::recursive_directory_iterator(ZIRADIZI_SOURCE_DIR);
       entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path& path = entry->path();
    const std::string name = path.filename().string();
    if (entry->is_directory()) {
      // Hidden directories, directories named "tests" and build trees are skipped at any depth,
      // but "messages" and "translations" only directly below the source root, since their whole
      // paths are compared. A directory called "messages" further down is still scanned.
      const bool skipped = name[0] == '.' || name == "tests" || fs::exists(path / "CMakeCache.txt") ||
                           path == fs::path(ZIRADIZI_SOURCE_DIR) / "messages" ||
                           path == fs::path(ZIRADIZI_SOURCE_DIR) / "translations";
      // This has to happen before the loop's ++entry, which would otherwise descend into the
      // directory.
      if (skipped) entry.disable_recursion_pending();
      continue;
    }
    if (!extensions.count(path.extension().string())) continue;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++scanned;
    // A key counts as read only in double quotes or in braces. The delimiters keep a key from
    // matching inside a longer name: for a key "abc", the text "abcd" in quotes is no hit.
    for (const std::string& key : unread) {
      EXPECT_EQ(std::string::npos, text.find("\"" + key + "\"")) << key << " in " << path.string();
      EXPECT_EQ(std::string::npos, text.find("{" + key + "}")) << key << " in " << path.string();
    }
  }
  // Without a minimum the test would pass on a nearly empty tree, having checked nothing. Exactly
  // 100 files is still too few.
  EXPECT_LT(100u, scanned) << "the source tree below " << ZIRADIZI_SOURCE_DIR << " was not found";
}

}  // namespace
