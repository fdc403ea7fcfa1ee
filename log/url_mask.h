#ifndef ZIRADIZI_LOG_URL_MASK_H
#define ZIRADIZI_LOG_URL_MASK_H

// The masking of URL passwords in texts that leave the process: the log's
// sinks, the error reports, the console reports, the status answer and the
// web interface's error answers all pass their text through this one
// function, so a password typed into a URL is shown as "***" everywhere.
//
// Where user information starts:
//   - after each "://" (any scheme), with ':' between user and password;
//   - after "http_/", "https_/" or "ftp_/" (any case, followed by any
//     number of '/'): the name the fetcher gives a URL's mirror directory,
//     where ':' became '_' and "//" collapsed ("http_/zz_S3cret@host_9/"),
//     with '_' or ':' between user and password.
// The user information runs to the LAST '@' before the next whitespace
// character (or the text's end). It holds a password when its first
// separator comes before any '/', '?' or '#' of it; the password is then
// everything from just after that separator to that '@' ("***" in its
// place). A password typed with a raw '/', '#' or '@' is thus masked whole,
// and a blank ends the URL, so an '@' further on the line (a mail address)
// takes nothing with it. A little more than the password may go with a URL
// that has an '@' in its path ("http://h:8080/a@b" reads "http://h:***@b"):
// harmless, where a password left whole is not.
//
// A masked text comes back unchanged ("***" stays "***"); a text without
// '@' is returned as it is. Linear in the text's length.

#include <string>

std::string maskUrlPasswords(const std::string& text);

#endif
