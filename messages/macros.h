#ifndef ZIRADIZI_MESSAGES_MACROS_H
#define ZIRADIZI_MESSAGES_MACROS_H

// Macros in texts of the build descriptions (parameter defaults, the release
// details link): a macro name in square brackets is replaced by its value.
//
// The one macro is LOCALE: the catalogue's current locale (Messages::
// getLocale) cut before its first '.', with the '_' at index 2 turned into
// '-' when the cut text is longer than 3 characters, so "de_DE.UTF-8" gives
// "de-DE" and "POSIX" stays "POSIX". Its value is taken anew at each
// expansion.

#include <string>

// Replaces, in place, each "[<macro>]" by the macro's value. The scan goes
// from '[' to the next ']'; a name that is no macro is left as written,
// brackets included, and the scan goes on from its ']'. Inserted values are
// not scanned again.
void expandMacros(std::string& text);

// The value of LOCALE for a given locale name.
std::string localeMacroValue(const std::string& locale);

#endif
