#ifndef ZIRADIZI_SERVICES_SETTINGS_FILE_H
#define ZIRADIZI_SERVICES_SETTINGS_FILE_H

// The per-product settings file "<home>/.ziradizi/options.ini". The reader is
// Options::readComponentSettings (settings_file.cpp); the writer belongs to
// the parameter manager and follows the same format:
//
//   [<product id>]\n
//   <name>=<quote_string(value)>\n     one line per setting
//   \n\n\n                             after each block
//
// products in ascending byte order. quote_string writes '\' and '"' with a
// backslash before them, printable bytes as they are and any other byte as
// "\xNN"; the reader turns every one of these back into the original byte.
// Blank lines and lines whose first non-blank character is '#' are skipped;
// text after "]" on a header line is dropped.

#include <string>

// "<home>/.ziradizi/options.ini".
std::string componentSettingsPath(const std::string& home);

// Hands the options' component settings (and the reader of this file's
// format, which the parameter manager uses to merge the old file when it
// saves) to the parameter manager. The start-up calls it first thing.
void installComponentSettingsSource();

#endif
