#ifndef ZIRADIZI_SERVICES_RC_FILE_H
#define ZIRADIZI_SERVICES_RC_FILE_H

// Helpers of the rc file ".ziradizirc" shared with the rest of the driver.
// The reader itself is Options::findRcFile, Options::readRcFile,
// Options::readRcEntry and Options::parseYesNo (rc_file.cpp).

#include <string>

// The value of an rc entry as it may be logged or shown: "PROXY_PASSWORD"
// and every key the rc file does not know (it may be a mistyped secret one)
// give "********", "ADDITIONAL_SOURCE" its definition with the fifth field
// (the password) masked; the values that hold one URL ("SOURCE",
// "PROXY_HOST", "FREEBSD_PORTS_INDEX_URL", and the URL of
// "ADDITIONAL_SOURCE") have its password masked as one value, blanks and
// all (maskUrlPasswordsInValue); every other entry its value unchanged.
std::string maskRcValue(const std::string& name, const std::string& value);

// An additional-source definition with its fifth field, and whatever
// follows it, replaced by "********"; unchanged when it has fewer than five
// fields. Fields are found as parse_csv_list finds them (double quotes may
// hold commas; empty fields do not count).
std::string maskSourcePassword(const std::string& definition);

// Logs at level 1 the "warn_deprecated_option" text filled with the option's
// or key's name; a text without "%s" is logged unchanged. Never throws.
void logDeprecatedOption(const std::string& name);

#endif
