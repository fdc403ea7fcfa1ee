/*
 * Turns strings into forms that fit one output context each: HTML text, a JavaScript string
 * literal, an identifier, a list id or a URL. The escapers walk their input byte by byte and
 * return a new string, while the link check only tests a prefix. The functions share no state, so
 * their order of use is free, but each result suits its own context only.
 */
#ifndef ZIRADIZI_WEBUI_FRONTEND_PAGES_TEMP_SHARED_H
#define ZIRADIZI_WEBUI_FRONTEND_PAGES_TEMP_SHARED_H

// TEMP until web-core: minimal stand-ins for the shared page variables and
// the escaping functions, replaced by the shared headers after the merge.

#include <cctype>
#include <cstdio>
#include <map>
#include <string>

using PageVars = std::map<std::string, std::string>;

namespace pages_temp {

inline bool isReference(const std::string& s, std::size_t amp) {
  std::size_t i = amp + 1;
  if (i < s.size() && s[i] == '#') {
    ++i;
    bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    std::size_t start = i;
    while (i < s.size() && (hex ? std::isxdigit((unsigned char)s[i]) : std::isdigit((unsigned char)s[i]))) ++i;
    // At least one digit and the closing semicolon are required: "&#x27;" passes, "&#;" and
    // "&#x27" do not.
    return i > start && i < s.size() && s[i] == ';';
  }
  std::size_t start = i;
  while (i < s.size() && std::isalnum((unsigned char)s[i])) ++i;
  return i > start && i < s.size() && s[i] == ';';
}

}  // namespace pages_temp

inline std::string htmlEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    switch (c) {
      // An ampersand that already opens a reference stays as it is, so escaping twice changes
      // nothing more: "<" gives "&lt;", which a second pass keeps.
      case '&': out += pages_temp::isReference(s, i) ? "&" : "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

inline std::string jsEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  char buf[8];
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    if (c == '\\' || c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' || c < 0x20 || c == 0x7f) {
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else if (c == 0xe2 && i + 2 < s.size() && (unsigned char)s[i + 1] == 0x80 &&
               ((unsigned char)s[i + 2] == 0xa8 || (unsigned char)s[i + 2] == 0xa9)) {
      out += (unsigned char)s[i + 2] == 0xa8 ? "\\u2028" : "\\u2029";
      // The loop's own increment takes the first byte of the three-byte sequence; this skips the
      // other two.
      i += 2;
    } else {
      out += (char)c;
    }
  }
  return out;
}

inline std::string mangleIdentifier(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '_') {
      out += (char)c;
    } else {
      // "$" is itself escaped, as "$24", so different inputs cannot give the same result; "a-b"
      // becomes "a$2db".
      std::snprintf(buf, sizeof buf, "$%02x", c);
      out += buf;
    }
  }
  return out;
}

inline std::string hiddenListId(const std::string& s) {
  if (s.find_first_of(" \t\n\r\f\v\"'\\") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

inline std::string percentEncode(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += (char)c;
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

inline bool isSafeLink(const std::string& url) {
  auto starts = [&](const char* p) {
    std::string pre(p);
    if (url.size() < pre.size()) return false;
    for (std::size_t i = 0; i < pre.size(); ++i)
      if (std::tolower((unsigned char)url[i]) != pre[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://") || starts("ftp://");
}

#endif
