#ifndef ZIRADIZI_CORE_UTILS_H
#define ZIRADIZI_CORE_UTILS_H

// Small string, environment and timing helpers shared by all subsystems.
//
// Character classes are those of the POSIX locale (the program never switches
// the character-class locale): white space is " \f\n\r\t\v", printable bytes
// are 32 to 126, and bytes 128 to 255 are neither.

#include <cstdint>
#include <string>

// ---- Trimming and case.

// A copy without leading and trailing white space.
std::string trim(const std::string& text);
// Trims a NUL-terminated text in place (the rest is moved to the front). A
// null pointer is left alone.
void trim(char* text);
// Removes one final '\n' in place.
void strip_newline(char* text);
// Lower-cases A to Z in place; every other byte stays.
void to_lower(std::string& text);

// ---- Tests on text.

// True when `text` ends with `suffix` (always for an empty suffix).
bool ends_with(const std::string& text, const std::string& suffix);
// True when the text holds a control byte: one below 0x20 (a line end, a
// tab, a NUL) or 0x7F.
bool has_control_byte(const std::string& text);
// True for a blank (0x20) or a control byte (below 0x20, or 0x7F): the
// bytes that split or end a word (a package name, a URL's user name or
// password, a word of a file that splits its lines at blanks).
bool is_blank_or_control(char c);
// The text up to, not including, its second '.'; the whole text when it has
// fewer than two ("10.4.3" gives "10.4").
std::string major_minor(const std::string& text);

// ---- Quoting.

// The text as a double-quoted JSON string of HTML for the web interface:
// blanks become "&nbsp;", line feeds "<br>" plus the JSON escape \n, carriage
// returns vanish, &, < and > become entities, '"' and '\' are escaped, and
// other control bytes become \u00XX.
std::string json_html_string(const std::string& text);
// The text as HTML page text: &, < and > become entities, each line feed
// becomes "<br />" and a line feed, carriage returns vanish. No quotes.
std::string text_to_html(const std::string& text);
// The double-quoted value form of the settings files: '\' and '"' escaped
// with a backslash, printable bytes as they are, every other byte as \xHH
// (lower-case hex). Not a shell quoting.
std::string quote_string(const std::string& text);
// The same as quote_string (the name the options code uses).
std::string quote_value(const std::string& text);
// The text with every byte but the ASCII letters and digits and the bytes
// of `keptPunctuation` written as `marker` and the byte's two hex digits
// (upper-case when `upperHex`).
std::string hex_escape(const std::string& text, const char* keptPunctuation, char marker, bool upperHex);
// The text percent-encoded for a part of a URL (a query-string value, the
// user information): every byte but the unreserved [A-Za-z0-9-._~] as %XX
// (upper-case hex).
std::string percent_encode(const std::string& text);
// The value of a hex digit of either case; -1 for any other byte.
int hex_digit_value(char c);
// The text with each '%' followed by two hex digits as the byte they stand
// for; any other '%' stays as it is.
std::string percent_decode(const std::string& text);

// ---- Numbers.

// A strict decimal parse into a 32-bit int. Every byte must be a digit, '+'
// or '-' (wherever they stand); the number is then read as strtol reads it,
// stopping where it cannot go on ("1-2" gives 1, "", "+" and "--" give 0).
// Another byte, or a value outside the int32 range, raises "err_non_digit"
// with all codes 0 (a catcher fills them).
std::int32_t string_to_int(const std::string& text);

// ---- Files.

// Whether the text file has a line equal to `line`, both trimmed. Lines
// longer than 4095 bytes are compared as pieces of up to 4095 bytes, and
// only the first 4095 bytes of `line` count. Raises "err_fileread1" when the
// file cannot be opened and "err_fileread2" when it cannot be closed.
bool file_contains_line(const std::string& path, const std::string& line);

// ---- Environment.

// The variable's value; "" when unset.
std::string get_env(const std::string& name);
// Sets (or replaces) the variable; the result of setenv (0 on success).
int set_env(const std::string& name, const std::string& value);
// Removes the variable; the result of unsetenv (0 on success).
int unset_env(const std::string& name);
// The value of the environment variable `name` ("" when unset), which then
// leaves the environment: its bytes become NULs in place first, so that a
// value this process was started with can no longer be read in
// /proc/<pid>/environ either (the kernel shows the start-up block, which
// unsetenv alone leaves as it is). The entry then reads "name=" there, an
// empty value followed by NULs, which show no character of the value.
std::string take_env_secret(const std::string& name);

// ---- Time and console.

// Suspends the calling thread for `ms` milliseconds; a signal caught in the
// meantime ends the sleep early.
void sleep_ms(int ms);
// Suspends the calling thread for `seconds` whole seconds; a signal caught
// in the meantime ends the sleep early.
void msleep(int seconds);
// Writes one character to standard output and flushes it.
void put_char(char c);

#endif
