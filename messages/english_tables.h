#ifndef ZIRADIZI_MESSAGES_ENGLISH_TABLES_H
#define ZIRADIZI_MESSAGES_ENGLISH_TABLES_H

#include "translations/message_table.h"

// The three English parts of the catalogue. Every catalogue inserts them in
// this order before any translation is laid over them.
extern const MessageTable english_general;
extern const MessageTable english_web;
extern const MessageTable english_errors;

#endif
