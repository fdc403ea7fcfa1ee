#ifndef ZIRADIZI_SERVICES_COMMAND_LINE_H
#define ZIRADIZI_SERVICES_COMMAND_LINE_H

// Helpers around the command line that other parts of the driver share.
// The parser itself is Options::parseCommandLine (command_line.cpp).

#include <string>
#include <vector>

// The text written in place of a secret in the log and the mail.
inline constexpr char kMaskedSecret[] = "********";

// A copy of an argument vector fit for the log: the value of
// "--proxy-password" (as the next word, after "=", or under any unique
// prefix from "--proxy-pa") becomes "********", and so does the value part
// of the "name=value" argument of "--set-option" (from "--set-o"; the name
// stays), wherever they stand (also after "--", which may be another
// option's argument); in every word the passwords of URLs are masked, each
// word as one value, blanks and all ("--source=http://u:***@host/",
// maskUrlPasswordsInValue of log/url_mask.h). The vector itself is left as
// it is.
std::vector<std::string> maskSecretArguments(const std::vector<std::string>& arguments);

// A copy of an argument vector without "--proxy-password" and its value, in
// each of the forms that maskSecretArguments knows: for the command line of
// an installer that this one starts, which every local user can read; the
// password goes to it in the environment (kProxyPasswordVariable of
// self_upgrade/self_upgrade.h).
std::vector<std::string> withoutProxyPassword(const std::vector<std::string>& arguments);

#endif
