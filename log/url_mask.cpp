#include "log/url_mask.h"

#include <cstddef>

namespace {

using size_type = std::string::size_type;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The characters after which a host or a path begins: the user information
// has no password when one of them comes before its first separator.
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

// Where the password of a URL whose user information starts at `user` and
// ends at the '@' at `at` begins (just after its separator): npos when it
// has none. A bracketed address at `user` is skipped, as its ':' separate
// no password.
size_type password_start(const std::string& text, size_type user, size_type at, bool mirror) {
  size_type j = user;
  if (!mirror && j < at && text[j] == '[') {
    size_type close = j + 1;
    while (close < at && text[close] != ']' && !ends_authority_part(text[close])) ++close;
    if (close < at && text[close] == ']') j = close + 1;
  }
  // The first separator, unless a host or path character comes first.
  while (j < at && text[j] != ':' && !(mirror && text[j] == '_') && !ends_authority_part(text[j])) {
    ++j;
  }
  if (j >= at || ends_authority_part(text[j])) return std::string::npos;
  return j + 1;
}

// Whether the password text[password, at) must be masked to the end of its
// word: it holds a '/', '?' or '#' and the text before the first of them
// reads as an authority of its own (user information up to an '@' of its
// own, then a host and maybe a port of digits), so that the '@' at `at`
// stands in the path.
bool masks_to_word_end(const std::string& text, size_type user, size_type password, size_type at,
                       bool mirror) {
  size_type path = password;
  while (path < at && !ends_authority_part(text[path])) ++path;
  if (path == at) return false;
  size_type host = user;
  for (size_type k = path; k > user; --k) {
    if (text[k - 1] == '@') {
      host = k;
      break;
    }
  }
  return could_be_host_and_port(text, host, path, mirror);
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
    // The word's last '@' ends the user information of any URL in it.
    size_type after_at = end;
    while (after_at > start && text[after_at - 1] != '@') --after_at;
    if (after_at > start) {
      const size_type at = after_at - 1;
      for (size_type i = start; i < at; ++i) {
        bool mirror = false;
        const size_type user = user_start(text, i, mirror);
        if (user == std::string::npos) continue;
        // The scans stop before the next URL's start at the latest, as each
        // start holds a '/': the whole loop stays linear.
        const size_type password = password_start(text, user, at, mirror);
        if (password == std::string::npos) continue;
        out.append(text, copied, password - copied);
        out += "***";
        copied = masks_to_word_end(text, user, password, at, mirror) ? end : at;
        masked = true;
        break;
      }
    }
    start = end;
  }
  if (!masked) return text;
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace

bool readsAsUrlHost(const std::string& text) {
  return could_be_host_and_port(text, 0, text.size(), false);
}

std::string maskUrlPasswords(const std::string& text) { return mask(text, false); }

std::string maskUrlPasswordsInValue(const std::string& value) { return mask(value, true); }
