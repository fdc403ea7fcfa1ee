#include "sources/source_url.h"

#include "sources/downloader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <vector>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/fileops.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/url_mask.h"
#include "messages/messages.h"

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string current_directory() {
  std::vector<char> buffer(PATH_MAX + 1);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      return std::string();
    }
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// An existing path becomes absolute, and a directory gains a final '/'. A
// path that does not exist stays exactly as typed.
std::string normalise_local(const std::string& path) {
  if (!fileops::exists(path)) {
    return path;
  }
  std::string result = path;
  if (result.empty() || result[0] != '/') {
    std::string cwd = current_directory();
    if (!ends_with(cwd, "/")) {
      cwd += '/';
    }
    result = cwd + result;
  }
  if (fileops::is_directory(result)) {
    fileops::ensure_trailing(result, '/');
  }
  return result;
}

// "http://" when there is no scheme; nothing after "://" gives the empty
// text; a path ending in ".inf3" names a catalogue file and stays; anything
// else ends with '/'.
std::string normalise_network(const std::string& text) {
  std::string result = text;
  if (result.find("://") == std::string::npos) {
    result = "http://" + result;
  }
  const std::string::size_type path_start = result.find("://") + 3;
  if (path_start == result.size()) {
    return std::string();
  }
  if (result.find('/', path_start) != std::string::npos && ends_with(result, ".inf3")) {
    return result;
  }
  fileops::ensure_trailing(result, '/');
  return result;
}

// Whether the constructor below takes `text` for a local path. The file
// system is asked without fileops::exists, which logs the text: it may hold
// the password that the caller is about to refuse.
bool is_local_location(const std::string& text) {
  const std::string scheme = locationScheme(text);
  if (text.empty() || scheme == "file") return true;
  if (isDownloadScheme(scheme)) return false;
  struct stat status;
  return text[0] == '/' || (text.size() > 2 && text[1] == ':' && text[2] == '\\') ||
         ::stat(text.c_str(), &status) == 0;
}

// Where the user information of a network location would start: after its
// first "://", or at its start when it has none (the constructor puts
// "http://" before it).
std::string::size_type user_information_start(const std::string& text) {
  const std::string::size_type scheme_end = text.find("://");
  return scheme_end == std::string::npos ? 0 : scheme_end + 3;
}

}  // namespace

SourceUrl::SourceUrl() = default;

SourceUrl::SourceUrl(const char* location) : SourceUrl(std::string(location ? location : "")) {}

SourceUrl::SourceUrl(const std::string& location) {
  // One piece, so that an empty input is logged as nothing after the text
  // (and the log masks a password written into the URL).
  LogStream(2) << ("SourceUrl: original source url is " + location) << std::endl;
  if (location.empty()) {
    return;
  }
  std::string text = location;
  const std::string scheme = locationScheme(text);
  if (scheme == "file") {
    text.erase(0, 7);
    LogStream(3) << "DEBUG: SourceUrl: process as local source, 'file://' proto specified.\n";
    url_ = normalise_local(text);
  } else if (!isDownloadScheme(scheme)) {
    if (text[0] == '/') {
      LogStream(3) << "DEBUG: SourceUrl: process as local, '/' at begin is unix path.\n";
      url_ = normalise_local(text);
    } else if (text.size() > 2 && text[1] == ':' && text[2] == '\\') {
      LogStream(3) << "DEBUG: SourceUrl: process as local, <drive> letter and ':\\\\' at begin, "
                      "seems windows path.\n";
      url_ = normalise_local(text);
    } else if (fileops::exists(text)) {
      LogStream(3) << "DEBUG: SourceUrl: process as local because 'url' exist in filesystem.\n";
      url_ = normalise_local(text);
    } else {
      LogStream(3) << "DEBUG: SourceUrl: process as network with hope on success.\n";
      url_ = normalise_network(text);
    }
  } else {
    LogStream(3) << "DEBUG: SourceUrl: process as network source, '" << scheme
                 << "://' proto specified.\n";
    // The scheme in lower case, as every later comparison expects it.
    text.replace(0, scheme.size(), scheme);
    url_ = normalise_network(text);
  }
  LogStream(2) << "SourceUrl: fixed url is " << url_ << std::endl;
}

bool SourceUrl::isLocal() const { return !url_.empty() && url_[0] == '/'; }

std::string SourceUrl::getFileName() const {
  const std::string::size_type slash = url_.rfind('/');
  return slash == std::string::npos ? url_ : url_.substr(slash + 1);
}

std::string SourceUrl::getDirectory() const {
  const std::string::size_type slash = url_.rfind('/');
  return slash == std::string::npos ? std::string("/") : url_.substr(0, slash) + "/";
}

std::ostream& operator<<(std::ostream& out, const SourceUrl& url) { return out << url.str(); }

void log_print(LogStream& stream, const SourceUrl& url) { stream << url.str(); }

std::string locationScheme(const std::string& location) {
  const std::string::size_type end = location.find("://");
  if (end == std::string::npos || end == 0) return std::string();
  std::string scheme = location.substr(0, end);
  if (!is_ascii_letter(scheme[0])) return std::string();
  for (char& c : scheme) {
    if (!is_ascii_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
      return std::string();
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

bool isDownloadScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp";
}

std::string downloadSchemeRefusalText(const std::string& url) {
  const std::string scheme = locationScheme(url);
  if (scheme.empty() || isDownloadScheme(scheme)) return std::string();
  return (boost::format(Messages::getMessage("err_url_scheme")) % maskUrlPasswords(url) % scheme).str();
}

bool hasBlankInUserInformation(const std::string& location) {
  if (is_local_location(location)) return false;
  const UrlUserInformation information =
      urlUserInformation(location, user_information_start(location));
  if (!information.present()) return false;
  return std::any_of(location.begin() + static_cast<std::ptrdiff_t>(information.start),
                     location.begin() + static_cast<std::ptrdiff_t>(information.at),
                     is_blank_or_control);
}

LocationLogin locationLogin(const std::string& location) {
  LocationLogin login;
  login.location = location;
  if (location.empty() || location[0] == '/') return login;
  const UrlUserInformation information = urlUserInformation(location);
  if (!information.present()) return login;
  login.hasLogin = true;
  login.user = percent_decode(information.user(location));
  login.password = percent_decode(information.passwordOf(location));
  login.location = information.without(location);
  return login;
}

std::string maskLocationPassword(const std::string& location) {
  if (location.find("://") != std::string::npos || is_local_location(location)) {
    return maskUrlPasswordsInValue(location);
  }
  // The scheme that the constructor would put before it, taken off again.
  return maskUrlPasswordsInValue("http://" + location).substr(7);
}

std::string blankInUserInformationText(const std::string& location) {
  if (!hasBlankInUserInformation(location)) return std::string();
  return (boost::format(Messages::getMessage("err_url_userinfo_blank")) %
          maskLocationPassword(location))
      .str();
}

void refuseBlankInUserInformation(const std::string& location) {
  const std::string text = blankInUserInformationText(location);
  if (!text.empty()) throw error(2, 1, 1, 2) << text;
}
