#ifndef ZIRADIZI_MESSAGES_MESSAGES_H
#define ZIRADIZI_MESSAGES_MESSAGES_H

// The message catalogue: every user-visible text is looked up here by key.
//
// The catalogue holds the English text of every key and, for one of the nine
// supported translations, lays that language's texts over them. It is built
// from the environment locale on first use and can be switched by name.
// A caller fills a text's "%s" placeholders through boost::format.
//
// References returned by getMessage and getLocale stay valid until the next
// setLocale (also across lookups that add missing keys). setLocale must not
// run while another thread looks texts up or holds such a reference.

#include <cstddef>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "translations/message_table.h"

class Messages {
 public:
  class messages_rep;

  static const std::string& getMessage(const char* key);
  static const std::string& getLocale();
  // Accepts "de_DE", "de-DE" or "de_DE.UTF-8"; see messages.cpp for the rules.
  // The switch is logged at level 2; with `line`, that line is put there
  // instead, for a caller that bounds its log.
  static void setLocale(const std::string& name, std::string* line = nullptr);
  static std::vector<std::pair<std::string, std::string> > getLanguages();
  static void createIfNeeded();
};

// The text of `key` in the running language: Messages::getMessage, by the
// short name the reports and errors use.
inline const std::string& message(const char* key) { return Messages::getMessage(key); }

// One catalogue, built for one locale name.
class Messages::messages_rep {
 public:
  explicit messages_rep(const std::string& locale_name);
  messages_rep(const messages_rep&) = delete;
  messages_rep& operator=(const messages_rep&) = delete;

  // The text of a key. A missing key logs a warning once and gets the text
  // "<key>_(non_localized)".
  const std::string& getMessage(const char* key);
  const std::string& getLocale() const { return locale_; }

  // Sets the text of every entry, in table order: replaces the text of a
  // known key or adds the key.
  void apply(const MessageTable& table);

  // Which translation lays over English for a locale name: the exact names
  // "de_DE.UTF-8" ... "zh_TW.UTF-8" select one; any other name selects none.
  using FillFunction = void (messages_rep::*)();
  struct Overlay {
    FillFunction general;
    FillFunction web;
    FillFunction errors;
  };
  static const Overlay* overlayFor(const std::string& locale_name);

  void fill_en_US_general();
  void fill_en_US_web();
  void fill_en_US_errors();

  void fill_de_DE_general();
  void fill_de_DE_web();
  void fill_de_DE_errors();
  void fill_es_ES_general();
  void fill_es_ES_web();
  void fill_es_ES_errors();
  void fill_fr_FR_general();
  void fill_fr_FR_web();
  void fill_fr_FR_errors();
  void fill_it_IT_general();
  void fill_it_IT_web();
  void fill_it_IT_errors();
  void fill_ja_JP_general();
  void fill_ja_JP_web();
  void fill_ja_JP_errors();
  void fill_nl_NL_general();
  void fill_nl_NL_web();
  void fill_nl_NL_errors();
  void fill_ru_RU_general();
  void fill_ru_RU_web();
  void fill_ru_RU_errors();
  void fill_zh_CN_general();
  void fill_zh_CN_web();
  void fill_zh_CN_errors();
  void fill_zh_TW_general();
  void fill_zh_TW_web();
  void fill_zh_TW_errors();

 private:
  // Transparent comparison so that a lookup by a C string allocates nothing.
  std::map<std::string, std::string, std::less<> > texts_;
  std::string locale_;
  // Lookups read the map under a shared lock; storing a missing key writes it
  // under the exclusive lock. Map nodes never move, so references stay valid.
  std::shared_mutex mutex_;
};

#endif
