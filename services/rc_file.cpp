// The rc file ".ziradizirc": where it is found, the entry grammar shared
// with "--set-option" and the settings file, and what each key sets.

#include "services/rc_file.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include <boost/format.hpp>

#include "core/fileops.h"
#include "core/opsys.h"
#include "core/split.h"
#include "core/utils.h"
#include "log/log.h"
#include "messages/messages.h"
#include "services/command_line.h"
#include "services/options.h"

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

error line_error(const char* key, const std::string& line) {
  error e(2, 1, 1, 2);
  e << boost::format(Messages::getMessage(key)) % line;
  return e;
}

// A catalogue text filled with one value; a text without "%s" (or one that
// boost::format cannot read) comes back unchanged.
std::string format_leniently(const std::string& text, const std::string& value) {
  try {
    boost::format format(text);
    format.exceptions(boost::io::no_error_bits);
    format % value;
    return format.str();
  } catch (const std::exception&) {
    return text;
  }
}

}  // namespace

void logDeprecatedOption(const std::string& name) {
  const std::string text = format_leniently(Messages::getMessage("warn_deprecated_option"), name);
  LogStream line(1);
  line << text;
  if (!ends_with(text, "\n")) {  // one line end, whether the text has its own or not
    line << std::endl;
  }
}

// ---------------------------------------------------------------------------
// Masking.

std::string maskSourcePassword(const std::string& definition) {
  const std::string::size_type n = definition.size();
  std::string::size_type pos = 0;
  int items = 0;
  while (pos < n) {
    while (pos < n && is_blank(definition[pos])) {
      ++pos;
    }
    if (pos >= n) {
      break;
    }
    if (definition[pos] == ',') {  // an empty item does not count
      ++pos;
      continue;
    }
    if (++items == 5) {
      return definition.substr(0, pos) + kMaskedSecret;
    }
    if (definition[pos] == '"') {
      ++pos;
      while (pos < n) {
        if (definition[pos] == '\\' && pos + 1 < n && definition[pos + 1] == '"') {
          pos += 2;
        } else if (definition[pos++] == '"') {
          break;
        }
      }
    }
    while (pos < n && definition[pos] != ',') {
      ++pos;
    }
    if (pos < n) {
      ++pos;
    }
  }
  return definition;
}

std::string maskRcValue(const std::string& name, const std::string& value) {
  if (name == "PROXY_PASSWORD") {
    return kMaskedSecret;
  }
  if (name == "ADDITIONAL_SOURCE") {
    return maskSourcePassword(value);
  }
  return value;
}

// ---------------------------------------------------------------------------
// Location.

std::string Options::findRcFile(const std::string& home) {
  std::string config_dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) {
    const std::string value = xdg;
    config_dir = (!value.empty() && value[0] == '/') ? value : home + "/" + value;
  } else {
    config_dir = home + "/.config";
  }
  for (const std::string& candidate : {config_dir + "/.ziradizirc", home + "/.ziradizirc"}) {
    if (fileops::is_file(candidate)) {
      return candidate;
    }
  }
  return std::string();
}

// ---------------------------------------------------------------------------
// Reading.

void Options::readRcFile(const std::string& home) {
  LogStream(1) << "Try to find rcfile..." << std::endl;
  const std::string path = findRcFile(home);
  if (path.empty()) {
    LogStream(1) << "Ziradizi rcfile not found." << std::endl;
    return;
  }
  LogStream(1) << "Ziradizi found rcfile at " << path << std::endl;
  // The rc file chooses sources and options for root: only the user's own
  // file, which nobody else may change, is obeyed.
  std::string text;
  switch (fileops::read_own_file(path, text)) {
    case fileops::OwnFile::kRead:
      break;
    case fileops::OwnFile::kRefused:
      return;
    case fileops::OwnFile::kMissing:
    case fileops::OwnFile::kUnreadable:
      throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_rcfile_open")) % path;
  }
  std::istringstream in(text);
  std::string name;
  std::string value;
  while (readRcEntry(in, name, value)) {
    LogStream(2) << "Option from rc file:: '" << name << "' = '" << maskRcValue(name, value) << "'"
                 << std::endl;
    applyRcEntry(name, value);
  }
}

bool Options::readRcEntry(std::istream& in, std::string& name, std::string& value,
                          bool decode_hex_escapes) {
  name.clear();
  value.clear();
  std::string line;
  for (;;) {
    if (!in.good() || !std::getline(in, line)) {
      return false;
    }
    std::string::size_type pos = 0;
    const std::string::size_type n = line.size();
    while (pos < n && is_blank(line[pos])) {
      ++pos;
    }
    if (pos == n || line[pos] == '#') {
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(line[pos]))) {
      throw error(2, 1, 1, 2) << Messages::getMessage("err_rc_param");
    }
    const std::string::size_type name_start = pos;
    ++pos;
    while (pos < n && (std::isalnum(static_cast<unsigned char>(line[pos])) || line[pos] == '_')) {
      ++pos;
    }
    const std::string entry_name = line.substr(name_start, pos - name_start);
    while (pos < n && is_blank(line[pos])) {
      ++pos;
    }
    if (pos == n || line[pos] == '#') {
      throw line_error("err_rc_line", line);
    }
    if (line[pos] != '=') {
      throw line_error("err_rc_eqsign", line);
    }
    ++pos;
    while (pos < n && is_blank(line[pos])) {
      ++pos;
    }
    if (pos == n || line[pos] == '#') {
      throw line_error("err_rc_value", line);
    }

    std::string entry_value;
    for (;;) {
      // One word, or several joined where a quoted part ends without a blank.
      if (line[pos] == '"') {
        ++pos;
        bool closed = false;
        while (pos < n) {
          const char c = line[pos];
          if (c == '"') {
            ++pos;
            closed = true;
            break;
          }
          if (c == '\\' && pos + 1 < n) {
            if (decode_hex_escapes && line[pos + 1] == 'x' && pos + 3 < n &&
                hex_value(line[pos + 2]) >= 0 && hex_value(line[pos + 3]) >= 0) {
              entry_value += static_cast<char>(hex_value(line[pos + 2]) * 16 +
                                                hex_value(line[pos + 3]));
              pos += 4;
            } else {
              entry_value += line[pos + 1];
              pos += 2;
            }
            continue;
          }
          if (c == '\\') {  // a backslash at the very end: the quote stays open
            ++pos;
            continue;
          }
          entry_value += c;
          ++pos;
        }
        if (!closed) {
          throw error(0, 1, 1, 0) << Messages::getMessage("err_noquote_closed");
        }
        if (pos < n && !is_blank(line[pos]) && line[pos] != '#') {
          continue;  // the next part joins this word
        }
      } else {
        while (pos < n && !is_blank(line[pos]) && line[pos] != '#') {
          entry_value += line[pos++];
        }
      }
      // Blanks between words are kept; blanks before the end or a comment
      // are dropped.
      const std::string::size_type blanks_start = pos;
      while (pos < n && is_blank(line[pos])) {
        ++pos;
      }
      if (pos == n || line[pos] == '#') {
        break;
      }
      entry_value.append(line, blanks_start, pos - blanks_start);
    }
    name = entry_name;
    value = entry_value;
    return true;
  }
}

bool Options::parseYesNo(const std::string& name, const std::string& value) {
  if (value == "yes" || value == "YES") {
    return true;
  }
  if (value == "no" || value == "NO") {
    return false;
  }
  throw error(2, 1, 1, 2) << boost::format(Messages::getMessage("err_bool_val")) % value % name;
}

// ---------------------------------------------------------------------------
// Keys.

void Options::applyRcEntry(const std::string& name, const std::string& value) {
  if (name == "SOURCE_TYPE" || name == "FREEBSD_PORTS_URL" || name == "FREEBSD_MASTER_SITE" ||
      name == "CVSUP_HOST" || name == "SEND_EXECUTION_SUMMARY") {
    // Accepted for old rc files; no effect.
  } else if (name == "SOURCE") {
    source = SourceUrl(value);
  } else if (name == "USE_TARVO_UPDATES") {
    useProductUpdates = parseYesNo(name, value);
  } else if (name == "ADDITIONAL_SOURCE") {
    addAdditionalSource(value, false);
  } else if (name == "FREEBSD_PORTS_INDEX_URL") {
    freebsdPortsIndexUrl = value;
  } else if (name == "FREEBSD_PKG_SITES") {
    freebsdPkgSites = value;
  } else if (name == "PORTUPGRADE_ARGS") {
    portupgradeArgs = value;
  } else if (name == "TARGET") {
    target = value;
  } else if (name == "PROXY_HOST") {
    proxy.host = value;
  } else if (name == "PROXY_PORT") {
    proxy.port = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
  } else if (name == "PROXY_USER") {
    proxy.user = value;
  } else if (name == "PROXY_PASSWORD") {
    proxy.password = value;
  } else if (name == "ALLOW_KERNEL_INSTALL") {
    allowKernelInstall = parseYesNo(name, value);
  } else if (name == "UPGRADE_SYSTEM_PACKAGES") {
    upgradeSystemPackages = parseYesNo(name, value);
  } else if (name == "DO_CVSUP" || name == "SUPFILE_OR_URL") {
    logDeprecatedOption(name);
  } else if (name == "NOTIFY_EMAIL") {
    notifyEmail = value;
  } else if (name == "HOLD_PACKAGES") {
    try {
      for (const std::string& item : parse_csv_list(value)) {
        holdPackages.push_back(item);
      }
    } catch (error& e) {
      e.pushMessage(2, 1, 1, 2) << Messages::getMessage("err_holdpkgs_list");
      throw;
    }
  } else if (name == "CLEAR_SCREEN") {
    wizardNoClear = !parseYesNo(name, value);
  } else if (name == "TRUNCATE_LOG") {
    truncateLog = parseYesNo(name, value);
  } else if (name == "SEPARATE_LOGS") {
    separateLogs = parseYesNo(name, value);
  } else if (name == "ALLOW_TO_USE_UP2DATE") {
    allowUp2date = parseYesNo(name, value);
  } else if (name == "ALLOW_TO_USE_ZBAGENT") {
    allowZbAgent = parseYesNo(name, value);
  } else if (name == "USE_EXISTING_PORTS") {
    parseYesNo(name, value);
  } else if (name == "DEBUG") {
    debug = parseYesNo(name, value);
  } else if (name == "USE_YUM") {
    useYum = parseYesNo(name, value);
  } else if (name == "CHECK_DISK_SPACE") {
    checkDiskSpace = parseYesNo(name, value);
  } else if (name == "OVERRIDE_OS_NAME") {
    Opsys::setOverrideOsName(value);
  } else if (name == "OVERRIDE_OS_VENDOR") {
    Opsys::setOverrideVendor(value);
  } else if (name == "OVERRIDE_OS_VERSION") {
    Opsys::setOverrideVersion(value);
  } else if (name == "OVERRIDE_OS_ARCH") {
    Opsys::setOverrideArch(value);
  } else if (name == "OVERRIDE_ENVIRONMENT") {
    Opsys::setOverrideEnvironment(value);
  } else {
    LogStream(0) << Messages::getMessage("err_rc_param") << "'" << name << "' = '" << value << "'"
                 << std::endl;
  }
}
