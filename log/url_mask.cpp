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

}  // namespace

std::string maskUrlPasswords(const std::string& text) {
  if (text.find('@') == std::string::npos) return text;
  const size_type n = text.size();
  std::string out;
  size_type copied = 0;
  bool masked = false;
  size_type start = 0;
  while (start < n) {
    while (start < n && is_blank(text[start])) ++start;
    size_type end = start;
    while (end < n && !is_blank(text[end])) ++end;
    // The word's last '@' ends the user information of any URL in it.
    size_type after_at = end;
    while (after_at > start && text[after_at - 1] != '@') --after_at;
    if (after_at > start) {
      const size_type at = after_at - 1;
      for (size_type i = start; i < at; ++i) {
        bool mirror = false;
        const size_type user = user_start(text, i, mirror);
        if (user == std::string::npos) continue;
        // The first separator, unless a host or path character comes first.
        // The scan stops before the next URL's start at the latest, as each
        // start holds a ':' or a '/': the whole loop stays linear.
        size_type j = user;
        while (j < at && text[j] != ':' && !(mirror && text[j] == '_') &&
               !ends_authority_part(text[j])) {
          ++j;
        }
        if (j < at && !ends_authority_part(text[j])) {
          out.append(text, copied, j + 1 - copied);
          out += "***";
          copied = at;
          masked = true;
          break;
        }
      }
    }
    start = end;
  }
  if (!masked) return text;
  out.append(text, copied, std::string::npos);
  return out;
}
