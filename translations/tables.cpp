#include "translations/tables.h"

// The translations have no texts yet: every table is empty, so every
// language reads in English until its texts are added here.
#define ZIRADIZI_EMPTY_LANGUAGE(lang)                      \
  const MessageTable lang##_general_texts{nullptr, 0};     \
  const MessageTable lang##_web_texts{nullptr, 0};         \
  const MessageTable lang##_errors_texts{nullptr, 0};

ZIRADIZI_EMPTY_LANGUAGE(de_DE)
ZIRADIZI_EMPTY_LANGUAGE(es_ES)
ZIRADIZI_EMPTY_LANGUAGE(fr_FR)
ZIRADIZI_EMPTY_LANGUAGE(it_IT)
ZIRADIZI_EMPTY_LANGUAGE(ja_JP)
ZIRADIZI_EMPTY_LANGUAGE(nl_NL)
ZIRADIZI_EMPTY_LANGUAGE(ru_RU)
ZIRADIZI_EMPTY_LANGUAGE(zh_CN)
ZIRADIZI_EMPTY_LANGUAGE(zh_TW)
