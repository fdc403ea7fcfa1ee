#ifndef ZIRADIZI_TRANSLATIONS_TABLES_H
#define ZIRADIZI_TRANSLATIONS_TABLES_H

#include "translations/message_table.h"

// The texts of the nine translations, three parts per language (general, web,
// errors). The catalogue lays them over the English texts in that order; a
// key that a table lacks keeps its English text.
#define ZIRADIZI_DECLARE_LANGUAGE(lang)    \
  extern const MessageTable lang##_general_texts; \
  extern const MessageTable lang##_web_texts;     \
  extern const MessageTable lang##_errors_texts;

ZIRADIZI_DECLARE_LANGUAGE(de_DE)
ZIRADIZI_DECLARE_LANGUAGE(es_ES)
ZIRADIZI_DECLARE_LANGUAGE(fr_FR)
ZIRADIZI_DECLARE_LANGUAGE(it_IT)
ZIRADIZI_DECLARE_LANGUAGE(ja_JP)
ZIRADIZI_DECLARE_LANGUAGE(nl_NL)
ZIRADIZI_DECLARE_LANGUAGE(ru_RU)
ZIRADIZI_DECLARE_LANGUAGE(zh_CN)
ZIRADIZI_DECLARE_LANGUAGE(zh_TW)

#undef ZIRADIZI_DECLARE_LANGUAGE

#endif
