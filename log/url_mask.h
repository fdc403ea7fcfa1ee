#ifndef ZIRADIZI_LOG_URL_MASK_H
#define ZIRADIZI_LOG_URL_MASK_H

// The masking of URL passwords in texts that leave the process: the log's
// sinks, the error reports, the console reports, the status answer and the
// web interface's error answers all pass their text through this one
// function, so a password typed into a URL is shown as "***" everywhere.
//
// Where user information starts:
//   - after each "://" (any scheme), with ':' between user and password;
//     a bracketed address ("[::1]") there is a host, never a user name;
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
// takes nothing with it.
//
// Where that stretch holds a '/', '?' or '#', the text up to the first of
// them may also read as an authority of its own: a host, with a port of
// digits ("http://h:8080/a@b"), or after an earlier '@' ("http://u:pw@h/
// f,a@b"). The '@' then stands in the path and what follows it is no host
// of the URL's: everything from the separator to the end of the word goes
// ("http://h:***", "http://u:***"), so that a masked text never names a
// host that the URL did not. Where that reading is no valid authority
// ("http://u:S3cr/et@h/", the port would be "S3cr"), the '/' belongs to
// the password and the host after the '@' stays.
//
// A masked text comes back unchanged ("***" stays "***"); a text without
// '@' is returned as it is. Linear in the text's length.

#include <string>

std::string maskUrlPasswords(const std::string& text);

// Whether the text can be the host part of a URL's authority as the
// masking reads it: a bracketed address or a name, either followed by
// nothing or by ':' and digits only ("h", "127.0.0.1:9", "[::1]:80"; not
// "u:pa"). Where an '@' of a URL comes after a '/', '?' or '#', the text
// before that character decides whether the '@' stands in the path (it
// reads as a host) or ends a password that holds the '/' (it does not).
bool readsAsUrlHost(const std::string& text);

// The same masking over one value that the administrator gave as a whole
// (an argument, an rc file's value, a field of a form): whitespace inside it
// does not end a URL, so a password typed with a blank ("http://u:pa ss@h/")
// is masked whole ("http://u:***@h/").
std::string maskUrlPasswordsInValue(const std::string& value);

#endif
