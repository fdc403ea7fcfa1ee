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
//     with '_' or ':' between user and password (and between host and port).
// Where it ends, within the word (the text up to the next whitespace
// character, or the whole value), is what urlUserInformation below reads;
// the password ("***" in its place) follows its first separator. A password
// typed with a raw '@' ("http://u:p@ss@h/"), or with a raw '/', '?' or '#'
// where the text before that character cannot be a host ("http://u:S3cr/
// et@h/"), is masked whole; an '@' that stands in a URL's path
// ("http://h:8080/a@b", "http://u:pw@h/f,a@b") ends no user information,
// and a blank ends the URL, so an '@' further on the line (a mail address)
// takes nothing with it.
//
// A masked text comes back unchanged ("***" stays "***"); a text without
// '@' is returned as it is. Linear in the text's length.

#include <string>

std::string maskUrlPasswords(const std::string& text);

// The same masking over one value that the administrator gave as a whole
// (an argument, an rc file's value, a field of a form): whitespace inside it
// does not end a URL, so a password typed with a blank ("http://u:pa ss@h/")
// is masked whole ("http://u:***@h/").
std::string maskUrlPasswordsInValue(const std::string& value);

// The user information of a URL: the one reading of every part of the
// program that looks for a URL's login (the masking above, the refusal of a
// blank in a location's login, the login that APT and zypper get apart from
// the URL, the repository files that must stay root's, the directory name of
// an additional source):
//   - the authority begins at `start` (just after the "://") and ends at the
//     first '/', '?' or '#' after it, or at the text's end;
//   - the user information runs from `start` to the last '@' of the
//     authority, when what follows that '@' (the whole authority without
//     one) reads as a host (a name or a bracketed address) with an optional
//     ':' and a port of digits: "http://127.0.0.1:9/my dir/a@b/" has none,
//     its '@' stands in the path;
//   - where it does not ("http://u:pa/ss@h/x/": the port would be "pa"), the
//     '/', '?' or '#' is taken for a part of a password typed raw, and the
//     user information runs to the text's last '@' ("u:pa/ss"), so that such
//     a URL is never shown, or handed on, with its password;
//   - the password follows its first ':', none without one; the ':' of a
//     bracketed address at its start ("[::1]") separates nothing.
struct UrlUserInformation {
  static constexpr std::string::size_type npos = std::string::npos;
  std::string::size_type start = npos;     // the authority's start
  std::string::size_type at = npos;        // the closing '@'; npos: no user information
  std::string::size_type password = npos;  // just after the ':'; npos: no password

  bool present() const { return at != npos; }
  bool hasPassword() const { return password != npos; }
  // The parts of `url` (the text read), as they stand (percent-encoded).
  std::string user(const std::string& url) const;
  std::string passwordOf(const std::string& url) const;
  // `url` without the user information and its '@'.
  std::string without(const std::string& url) const;
};
UrlUserInformation urlUserInformation(const std::string& text, std::string::size_type start);
// The same for a URL whose authority begins just after the text's first
// "://"; no user information without one.
UrlUserInformation urlUserInformation(const std::string& url);

#endif
