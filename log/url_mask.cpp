#include "log/url_mask.h"

#include <cstddef>

namespace {

using size_type = std::string::size_type;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The characters that end a URL's authority.
bool ends_authority_part(char c) { return c == '/' || c == '?' || c == '#'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text[0, end) ends with `scheme` (lower case), in any case.
bool ends_with_scheme(const std::string& text, size_type end, const std::string& scheme) {
  if (end < scheme.size()) return false;
  const size_type from = end - scheme.size();
  for (size_type k = 0; k < scheme.size(); ++k) {
    if (lower(text[from + k]) != scheme[k]) return false;
  }
  return true;
}

// The schemes whose URLs the fetcher turns into mirror directory names.
bool ends_with_mirror_scheme(const std::string& text, size_type end) {
  return ends_with_scheme(text, end, "http") || ends_with_scheme(text, end, "https") ||
         ends_with_scheme(text, end, "ftp");
}

// Where user information starts when a URL (or a mirror directory name)
// begins at text[i], and whether '_' separates user and password there.
// npos when nothing begins at i.
size_type user_start(const std::string& text, size_type i, bool& mirror) {
  const size_type n = text.size();
  if (text[i] == ':' && i + 2 < n && text[i + 1] == '/' && text[i + 2] == '/') {
    mirror = false;
    return i + 3;
  }
  if (text[i] == '_' && i + 1 < n && text[i + 1] == '/' && ends_with_mirror_scheme(text, i)) {
    mirror = true;
    size_type user = i + 1;
    while (user < n && text[user] == '/') ++user;
    return user;
  }
  return std::string::npos;
}

// Whether text[from, to) can be a host with an optional port: a bracketed
// address, or a name, each followed by nothing or by a separator (':', or
// '_' in a mirror directory name) and digits only.
bool could_be_host_and_port(const std::string& text, size_type from, size_type to, bool mirror) {
  size_type separator = to;
  if (from < to && text[from] == '[') {
    size_type close = from;
    while (close < to && text[close] != ']') ++close;
    if (close == to) return false;
    if (close + 1 == to) return true;
    if (text[close + 1] != ':') return false;
    separator = close + 1;
  } else {
    for (size_type k = to; k > from; --k) {
      if (text[k - 1] == ':' || (mirror && text[k - 1] == '_')) {
        separator = k - 1;
        break;
      }
    }
    if (separator == to) return true;
  }
  for (size_type k = separator + 1; k < to; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  return true;
}

// The last '@' of text[from, to), npos for none.
size_type last_at(const std::string& text, size_type from, size_type to) {
  for (size_type k = to; k > from; --k) {
    if (text[k - 1] == '@') return k - 1;
  }
  return std::string::npos;
}

// Where the password of user information text[user, at) begins (just after
// its first separator), npos without one. A bracketed address at `user` is
// passed over: its ':' separate nothing.
size_type password_start(const std::string& text, size_type user, size_type at, bool mirror) {
  size_type j = user;
  if (!mirror && j < at && text[j] == '[') {
    size_type close = j + 1;
    while (close < at && text[close] != ']') ++close;
    if (close < at) j = close + 1;
  }
  while (j < at && text[j] != ':' && !(mirror && text[j] == '_')) ++j;
  return j < at ? j + 1 : std::string::npos;
}

// The reading of urlUserInformation over text[user, end), whose last '@' is
// `last` (npos for none): the authority up to its first '/', '?' or '#';
// its last '@' ends the user information when a host follows it, else the
// '/' is a raw password's and `last` ends it. Every scan but the password's
// stays inside the authority, and that one stops at the '@' returned.
UrlUserInformation read_user_information(const std::string& text, size_type user, size_type end,
                                         size_type last, bool mirror) {
  UrlUserInformation information;
  information.start = user;
  size_type authority = user;
  while (authority < end && !ends_authority_part(text[authority])) ++authority;
  size_type at = last_at(text, user, authority);
  const size_type host = at == std::string::npos ? user : at + 1;
  if (!could_be_host_and_port(text, host, authority, mirror)) at = last;
  if (at == std::string::npos) return information;
  information.at = at;
  information.password = password_start(text, user, at, mirror);
  return information;
}

// The masking; with `whole_value` the text is one word, whitespace and all.
std::string mask(const std::string& text, bool whole_value) {
  if (text.find('@') == std::string::npos) return text;
  const size_type n = text.size();
  std::string out;
  size_type copied = 0;
  bool masked = false;
  size_type start = 0;
  while (start < n) {
    size_type end = n;
    if (!whole_value) {
      while (start < n && is_blank(text[start])) ++start;
      end = start;
      while (end < n && !is_blank(text[end])) ++end;
    }
    const size_type last = last_at(text, start, end);
    // Each URL of the word in turn; the scan goes on after the user
    // information that one has.
    for (size_type i = start; last != std::string::npos && i < last; ++i) {
      bool mirror = false;
      const size_type user = user_start(text, i, mirror);
      if (user == std::string::npos) continue;
      const UrlUserInformation information =
          read_user_information(text, user, end, last >= user ? last : std::string::npos, mirror);
      if (!information.present()) continue;
      if (information.hasPassword()) {
        out.append(text, copied, information.password - copied);
        out += "***";
        copied = information.at;
        masked = true;
      }
      i = information.at;
    }
    start = end;
  }
  if (!masked) return text;
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace

std::string maskUrlPasswords(const std::string& text) { return mask(text, false); }

std::string maskUrlPasswordsInValue(const std::string& value) { return mask(value, true); }

std::string UrlUserInformation::user(const std::string& url) const {
  if (!present()) return std::string();
  return url.substr(start, (hasPassword() ? password - 1 : at) - start);
}

std::string UrlUserInformation::passwordOf(const std::string& url) const {
  return hasPassword() ? url.substr(password, at - password) : std::string();
}

std::string UrlUserInformation::without(const std::string& url) const {
  return present() ? url.substr(0, start) + url.substr(at + 1) : url;
}

UrlUserInformation urlUserInformation(const std::string& text, std::string::size_type start) {
  if (start > text.size()) return UrlUserInformation();
  return read_user_information(text, start, text.size(), last_at(text, start, text.size()), false);
}

UrlUserInformation urlUserInformation(const std::string& url) {
  const size_type scheme = url.find("://");
  if (scheme == std::string::npos) return UrlUserInformation();
  return urlUserInformation(url, scheme + 3);
}
