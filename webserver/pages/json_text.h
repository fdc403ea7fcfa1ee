#ifndef ZIRADIZI_WEBSERVER_PAGES_JSON_TEXT_H
#define ZIRADIZI_WEBSERVER_PAGES_JSON_TEXT_H

// Strict JSON string literals for the progress feed. The page script reads
// the feed with Prototype's evalJSON, which is JSON.parse in today's
// browsers: one raw control character in a string stops the page silently.

#include <string>

// Appends `text` to `out` as the content of a JSON string literal (without
// the quotes): `"` and `\` escaped, line feed as \n, every other control
// character (below 0x20) as \u00XX, U+2028 and U+2029 as \u2028 and \u2029.
// Other bytes, UTF-8 sequences included, are copied unchanged.
void appendJsonEscaped(std::string& out, const std::string& text);

// `text` as a complete JSON string literal, quotes included.
std::string jsonString(const std::string& text);

// The back end writes the console delta as a JSON string literal of its
// own, with only `\"`, `\\` and `\n` escaped and every other character raw.
// Appends to `out` the strict literal holding the same characters: the
// literal is decoded (the standard JSON escapes, \uXXXX with surrogate
// pairs included, are understood; an escape that JSON does not know stands
// for the character after the backslash) and encoded again with
// appendJsonEscaped. A text that is not enclosed in double quotes is taken
// as the characters themselves.
void appendReencodedLiteral(std::string& out, const std::string& literal);

#endif
