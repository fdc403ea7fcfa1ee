#ifndef ZIRADIZI_SOURCES_SOURCE_URL_H
#define ZIRADIZI_SOURCES_SOURCE_URL_H

// SourceUrl: a location the user typed (the update source, a mirror, the
// location of a new installer) turned into one canonical text, either an
// absolute local path or a network URL.
//
// After construction the text is
//  - empty (empty input, or a network input with nothing after "://");
//  - a local path: absolute, with a trailing '/' for a directory, when the
//    path existed at construction time; a path that did not exist stays
//    exactly as typed;
//  - a network URL containing "://", ending with '/' unless its path part
//    ends with ".inf3" (it then names a catalogue file).
// Classification is by the scheme (locationScheme, in any case: "FILE://" is
// local, "HTTP://" is http), then by '/' or a drive letter at the start; the
// file system is asked only when the text is neither clearly local nor
// clearly remote. The scheme of http, https and ftp URLs is written in lower
// case; a URL of any other scheme stays as typed, and the downloader refuses
// it (downloadSchemeRefusalText).

#include <ostream>
#include <string>

class LogStream;

// The maker's update server: the default update source of the options, the
// source whose 404 answers call for support, and the default of the
// wizard's source page and the web preferences.
inline constexpr char kDefaultUpdateSource[] = "http://updates.holvantis.example/";

class SourceUrl {
 public:
  // The empty location.
  SourceUrl();
  // Normalises `location`; logs the original (level 2) and, unless the input
  // is empty, the branch taken (level 3) and the result (level 2). Never
  // throws for ordinary input.
  explicit SourceUrl(const std::string& location);
  explicit SourceUrl(const char* location);

  // Not empty and the first character is '/'.
  bool isLocal() const;
  // The part after the last '/'; the whole text without '/'; "" when the text
  // ends with '/'.
  std::string getFileName() const;
  // The part before the last '/', followed by '/'; "/" without any '/'.
  std::string getDirectory() const;

  const std::string& str() const { return url_; }
  const char* c_str() const { return url_.c_str(); }
  bool empty() const { return url_.empty(); }
  operator const std::string&() const { return url_; }  // NOLINT

  bool operator==(const SourceUrl& other) const { return url_ == other.url_; }
  bool operator!=(const SourceUrl& other) const { return url_ != other.url_; }

 private:
  std::string url_;
};

std::ostream& operator<<(std::ostream& out, const SourceUrl& url);
void log_print(LogStream& stream, const SourceUrl& url);

// The scheme of a location, in lower case: the text before its first "://"
// when that text is a scheme (a letter, then letters, digits, '+', '-' or
// '.'), in any case; empty for a location without one ("host/dir", a path,
// "a b://c").
std::string locationScheme(const std::string& location);

// Whether the downloader fetches URLs of this lower-case scheme: http, https
// and ftp, the schemes that update sources and mirrors are served by. The
// other schemes that libcurl knows would let a location send chosen bytes to
// a local service (gopher, dict, telnet, smtp, ...) or copy local files
// (file, which SourceUrl takes as a local path instead).
bool isDownloadScheme(const std::string& scheme);

// The refusal of a URL that the downloader does not fetch, one whose scheme
// is none of the download schemes: "err_url_scheme", naming the URL with its
// password masked and its scheme. Empty for a URL of a download scheme, and
// for one without a scheme (libcurl then guesses one, and fetches it only
// when it is a download scheme).
std::string downloadSchemeRefusalText(const std::string& url);

// A URL whose user name or password holds a blank or a control character
// (a byte up to 0x20, or 0x7f) can never be fetched, and the log and the
// reports, which end a URL at a blank, would show its password. Where the
// administrator gives a location (the options, the rc file, the wizard's
// and the web interface's source fields), it is refused before it is used
// or logged.
//
// A location is read as SourceUrl reads it: a local one has no user
// information; a network one has the user information that
// urlUserInformation (log/url_mask.h) reads from just after its first
// "://" (from its start without one): "http://host/a b@c" and
// "http://127.0.0.1:9/my dir/a@b/" are not refused, "http://u:pa/ss x@h/"
// is, shown as "http://u:***@h/".
bool hasBlankInUserInformation(const std::string& location);

// The login that a location holds, taken out of it: the location without
// its user information (urlUserInformation), and the user name and
// password, percent-decoded, as the downloader sends them. A local
// location (one that begins with '/'), or one without user information,
// comes back unchanged, without a login.
struct LocationLogin {
  std::string location;
  bool hasLogin = false;
  std::string user;
  std::string password;
};
LocationLogin locationLogin(const std::string& location);

// The location with the password of its URL masked as a value given whole
// (maskUrlPasswordsInValue); one without a scheme is masked as the URL that
// it becomes ("u:***@host/").
std::string maskLocationPassword(const std::string& location);

// The refusal of such a location, naming it with its password masked
// ("err_url_userinfo_blank"); empty for any other location.
std::string blankInUserInformationText(const std::string& location);

// Throws that refusal as an error (2, 1, 1, 2); does nothing for any other
// location.
void refuseBlankInUserInformation(const std::string& location);

#endif
