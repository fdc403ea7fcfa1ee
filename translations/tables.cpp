#include "translations/tables.h"

// The languages whose texts are not written yet: their tables are empty, so
// they read in English. The filled tables have a source unit per part
// (de_DE_general.cpp ...).
#define ZIRADIZI_EMPTY_LANGUAGE(lang)                      \
  const MessageTable lang##_general_texts{nullptr, 0};     \
  const MessageTable lang##_web_texts{nullptr, 0};         \
  const MessageTable lang##_errors_texts{nullptr, 0};

ZIRADIZI_EMPTY_LANGUAGE(ja_JP)
ZIRADIZI_EMPTY_LANGUAGE(nl_NL)
ZIRADIZI_EMPTY_LANGUAGE(ru_RU)
ZIRADIZI_EMPTY_LANGUAGE(zh_CN)
ZIRADIZI_EMPTY_LANGUAGE(zh_TW)
