/*
 * Holds one process-wide catalogue of texts for the current locale and answers lookups by key. The
 * static functions of Messages forward to a messages_rep, which is built either by the first
 * lookup, from the environment's locale, or by setLocale, from a given name. Building fills in the
 * English tables and then lays a translation over them, so keys without a translation still have a
 * text. Each catalogue's mutex guards its texts but not the pointer to the current catalogue.
 * Lookups return references into the catalogue, so they must not be used after setLocale has
 * replaced it.
 */
#include "messages/messages.h"

#include <cassert>
#include <locale>
#include <mutex>
#include <stdexcept>

#include "log/log.h"
#include "messages/english_tables.h"
#include "translations/tables.h"

namespace {

// The current catalogue. Created by the first lookup on the main thread and
// replaced only by setLocale; never destroyed at exit, so that late lookups
// from static destructors still work.
Messages::messages_rep* current = nullptr;

// For these names the English tables are the whole catalogue: the constructor stops without a
// warning and keeps the name as given, so getLocale can return "POSIX".
const char* const kEnglishNames[] = {"C", "POSIX", "en_US", "en_US.UTF-8"};

}  // namespace

// ---------------------------------------------------------------------------
// Messages

void Messages::createIfNeeded() {
  // After setLocale has installed a catalogue, the environment is no longer consulted.
  if (current != nullptr) return;
  std::string name;
  try {
    // The locale the environment names (LC_ALL, then LC_*, then LANG), used
    // only for its name: it is never installed as the global locale.
    name = std::locale("").name();
    LogStream(2) << "Environment locale name is '" << name << "'" << std::endl;
  } catch (const std::runtime_error&) {
    LogStream(1) << "Can't create locale object, check your locale settings.\n"
                    "Ziradizi will use en_US locale."
                 << std::endl;
    // An empty name matches neither an English name nor a translation row, so the constructor logs
    // its warning and settles on "en_US".
    name.clear();
  }
  current = new messages_rep(name);
}

const std::string& Messages::getMessage(const char* key) {
  createIfNeeded();
  return current->getMessage(key);
}

const std::string& Messages::getLocale() {
  createIfNeeded();
  return current->getLocale();
}

// Turns the given name into the form the translation rows use, then swaps catalogues. For example,
// "de-DE" becomes "de-DE.UTF-8", is reported in that form, and then becomes "de_DE.UTF-8", which
// selects German. With a non-null line the report goes to the caller instead of the log.
void Messages::setLocale(const std::string& given, std::string* line) {
  std::string name = given;
  // A name that already has a '.' keeps its own encoding, and since rows are compared whole, one
  // with an encoding other than UTF-8 selects no translation.
  if (!name.empty() && name.find('.') == std::string::npos) name += ".UTF-8";
  const std::string told = "Messages::setLocale: try to create object for locale: " + name;
  // One piece, so that an empty name shows as nothing rather than "~empty".
  if (line != nullptr) *line = told;
  else LogStream(2) << told << std::endl;
  // A language tag as browsers send it: de-DE.
  if (name.size() > 3 && name[2] == '-') name[2] = '_';

  // The previous catalogue stays current until the new one is complete.
  messages_rep* replacement = new messages_rep(name);
  // The pointer is switched before the old catalogue is deleted, so it is never left pointing at a
  // destroyed object. If construction throws, the old catalogue remains in use. On a first call
  // previous is null, and deleting null does nothing.
  messages_rep* previous = current;
  current = replacement;
  delete previous;
}

// The codes carry no encoding because setLocale appends ".UTF-8": "ja_JP" becomes "ja_JP.UTF-8",
// the name its row has in overlayFor. A language added here also needs a row there and its three
// fill methods, or choosing it yields English.
std::vector<std::pair<std::string, std::string> > Messages::getLanguages() {
  return {
      {"en_US", "English"},  {"de_DE", "German"},   {"es_ES", "Spanish"},
      {"fr_FR", "French"},   {"it_IT", "Italian"},  {"ja_JP", "Japanese"},
      {"nl_NL", "Dutch"},    {"ru_RU", "Russian"},  {"zh_CN", "Chinese"},
      {"zh_TW", "Chinese TW"},
  };
}

// ---------------------------------------------------------------------------
// Messages::messages_rep

Messages::messages_rep::messages_rep(const std::string& locale_name) : locale_(locale_name) {
  // English must go in first: apply overwrites existing keys, so filling it after a translation
  // would undo the translation.
  fill_en_US_general();
  fill_en_US_web();
  fill_en_US_errors();

  for (const char* english : kEnglishNames) {
    if (locale_ == english) return;
  }
  // The row holds pointers to member functions, which are called on the catalogue under
  // construction.
  if (const Overlay* overlay = overlayFor(locale_)) {
    (this->*overlay->general)();
    (this->*overlay->web)();
    (this->*overlay->errors)();
    return;
  }
  LogStream(1) << "Warning: Locale " + locale_ + " is not supported, used en_US." << std::endl;
  // Set after the warning, which names the locale asked for. From here on getLocale reports the
  // language of the texts really held. An environment name of plain "de_DE" ends here too, since
  // only setLocale appends the encoding.
  locale_ = "en_US";
}

// Finds the translation whose name equals the given one in full, encoding included, or returns
// null when there is none.
const Messages::messages_rep::Overlay* Messages::messages_rep::overlayFor(
    const std::string& locale_name) {
  struct Row {
    const char* name;
    Overlay overlay;
  };
  // Static storage keeps the rows alive after the return, as the caller receives a pointer into
  // them.
  static const Row rows[] = {
      {"de_DE.UTF-8", {&messages_rep::fill_de_DE_general, &messages_rep::fill_de_DE_web,
                       &messages_rep::fill_de_DE_errors}},
      {"es_ES.UTF-8", {&messages_rep::fill_es_ES_general, &messages_rep::fill_es_ES_web,
                       &messages_rep::fill_es_ES_errors}},
      {"fr_FR.UTF-8", {&messages_rep::fill_fr_FR_general, &messages_rep::fill_fr_FR_web,
                       &messages_rep::fill_fr_FR_errors}},
      {"it_IT.UTF-8", {&messages_rep::fill_it_IT_general, &messages_rep::fill_it_IT_web,
                       &messages_rep::fill_it_IT_errors}},
      {"ja_JP.UTF-8", {&messages_rep::fill_ja_JP_general, &messages_rep::fill_ja_JP_web,
                       &messages_rep::fill_ja_JP_errors}},
      {"nl_NL.UTF-8", {&messages_rep::fill_nl_NL_general, &messages_rep::fill_nl_NL_web,
                       &messages_rep::fill_nl_NL_errors}},
      {"ru_RU.UTF-8", {&messages_rep::fill_ru_RU_general, &messages_rep::fill_ru_RU_web,
                       &messages_rep::fill_ru_RU_errors}},
      {"zh_CN.UTF-8", {&messages_rep::fill_zh_CN_general, &messages_rep::fill_zh_CN_web,
                       &messages_rep::fill_zh_CN_errors}},
      {"zh_TW.UTF-8", {&messages_rep::fill_zh_TW_general, &messages_rep::fill_zh_TW_web,
                       &messages_rep::fill_zh_TW_errors}},
  };
  for (const Row& row : rows) {
    if (locale_name == row.name) return &row.overlay;
  }
  return nullptr;
}

// Known keys need only the shared lock, so lookups can run side by side. A missing key is stored
// with a placeholder text, "some_key" giving "some_key_(non_localized)", so later lookups find it
// and the warning is logged once per key and catalogue. The reference outlives the lock, which
// requires a container that does not move its elements when others are inserted.
const std::string& Messages::messages_rep::getMessage(const char* key) {
  assert(key != nullptr && "catalogue lookup with a null key");
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    auto it = texts_.find(std::string_view(key));
    if (it != texts_.end()) return it->second;
  }
  const std::string* text;
  bool inserted;
  {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    // Another thread may have added the key between the two locks. try_emplace then keeps that
    // text and reports no insertion, so the warning is not repeated.
    auto result = texts_.try_emplace(key, std::string(key) + "_(non_localized)");
    text = &result.first->second;
    inserted = result.second;
  }
  // Logged after the lock is released, so that writing the log does not hold up other lookups.
  if (inserted) LogStream(1) << "Warning: unlocalized key " << key << std::endl;
  return *text;
}

// Copies a table into the catalogue under one exclusive lock, replacing the texts of keys already
// present and leaving other keys untouched.
void Messages::messages_rep::apply(const MessageTable& table) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  for (std::size_t i = 0; i < table.size; ++i) {
    const MessageEntry& entry = table.entries[i];
    // The text is copied by its stored length, not up to a terminating zero, so that length must
    // match the text.
    texts_.insert_or_assign(std::string(entry.key), std::string(entry.text, entry.length));
  }
}

// These wrappers tie a table to a method without arguments, the same shape the translation methods
// have in an Overlay row.
void Messages::messages_rep::fill_en_US_general() { apply(english_general); }
void Messages::messages_rep::fill_en_US_web() { apply(english_web); }
void Messages::messages_rep::fill_en_US_errors() { apply(english_errors); }

// Defines the three fill methods of one language by pasting its code into the names: de_DE gives
// fill_de_DE_web, which applies de_DE_web_texts. A table missing under such a name stops the
// build.
#define ZIRADIZI_FILL_LANGUAGE(lang)                                                  \
  void Messages::messages_rep::fill_##lang##_general() { apply(lang##_general_texts); } \
  void Messages::messages_rep::fill_##lang##_web() { apply(lang##_web_texts); }         \
  void Messages::messages_rep::fill_##lang##_errors() { apply(lang##_errors_texts); }

// Every language with a row in overlayFor needs its line here, because the row takes the addresses
// of these methods.
ZIRADIZI_FILL_LANGUAGE(de_DE)
ZIRADIZI_FILL_LANGUAGE(es_ES)
ZIRADIZI_FILL_LANGUAGE(fr_FR)
ZIRADIZI_FILL_LANGUAGE(it_IT)
ZIRADIZI_FILL_LANGUAGE(ja_JP)
ZIRADIZI_FILL_LANGUAGE(nl_NL)
ZIRADIZI_FILL_LANGUAGE(ru_RU)
ZIRADIZI_FILL_LANGUAGE(zh_CN)
ZIRADIZI_FILL_LANGUAGE(zh_TW)

#undef ZIRADIZI_FILL_LANGUAGE
