#ifndef ZIRADIZI_CORE_SHELL_QUOTE_H
#define ZIRADIZI_CORE_SHELL_QUOTE_H

// Quoting of one word for a POSIX shell command line.
//
// Every command this program runs passes through "/bin/sh -c", so a value
// taken from the options, an rc file, a catalogue or a download must be
// quoted before it is put into a command line; otherwise a blank splits it
// and a ';', '$' or '`' in it runs code as root.

#include <string>

// The text as one shell word whose value is exactly the text:
//   - a non-empty text made only of letters, digits and "@%+,./:_-" stays as
//     it is (nothing in it means anything to the shell);
//   - anything else is put between single quotes, and each single quote in it
//     becomes '\'' (close the quotes, an escaped quote, reopen them);
//   - the empty text becomes ''.
// Bytes 128 to 255 and control characters are quoted, never dropped. A NUL
// byte cannot be part of a command line at all: callers must not pass one.
std::string shell_quote(const std::string& text);

// The text as an operand after a command name (never in command position,
// so '=' cannot start an assignment there): a non-empty text made only of
// letters, digits and "@%+=:,./_-" stays as it is, anything else is
// `shell_quote`d. Package file and package names go into the rpm and sh
// command lines this way, which keeps the usual names unquoted.
std::string shell_operand(const std::string& text);

#endif
