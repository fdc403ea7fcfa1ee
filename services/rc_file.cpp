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
#include "log/url_mask.h"
#include "messages/messages.h"
#include "services/command_line.h"
#include "services/options.h"
#include "sources/source_url.h"

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

error line_error(const char* key, const std::string& entry) {
  error e(2, 1, 1, 2);
  e << boost::format(Messages::getMessage(key)) % entry;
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

// One key of the rc file and what it sets; a key without an action is
// accepted for old rc files and has no effect.
struct RcKey {
  const char* name;
  void (*apply)(Options& options, const std::string& name, const std::string& value);
};

template <bool Options::*Field>
void setYesNo(Options& options, const std::string& name, const std::string& value) {
  options.*Field = Options::parseYesNo(name, value);
}

template <std::string Options::*Field>
void setText(Options& options, const std::string&, const std::string& value) {
  options.*Field = value;
}

using Entry = const std::string&;

const RcKey kRcKeys[] = {
    {"SOURCE_TYPE", nullptr},
    {"SOURCE",
     [](Options& o, Entry, Entry value) {
       refuseBlankInUserInformation(value);
       o.source = SourceUrl(value);
     }},
    {"USE_TARVO_UPDATES", setYesNo<&Options::useProductUpdates>},
    {"ADDITIONAL_SOURCE",
     [](Options& o, Entry, Entry value) { o.addAdditionalSource(value, false); }},
    {"FREEBSD_PORTS_URL", nullptr},
    {"FREEBSD_PORTS_INDEX_URL",
     [](Options& o, Entry, Entry value) {
       refuseBlankInUserInformation(value);
       o.freebsdPortsIndexUrl = value;
     }},
    {"FREEBSD_MASTER_SITE", nullptr},
    {"FREEBSD_PKG_SITES", setText<&Options::freebsdPkgSites>},
    {"PORTUPGRADE_ARGS", setText<&Options::portupgradeArgs>},
    {"TARGET",
     [](Options& o, Entry name, Entry value) {
       // A quoted empty value passes the grammar; as a download directory
       // it would mean "/".
       if (value.empty()) throw line_error("err_rc_value", name);
       o.target = value;
     }},
    {"PROXY_HOST",
     [](Options& o, Entry, Entry value) {
       refuseBlankInUserInformation(value);
       o.proxy.host = value;
     }},
    {"PROXY_PORT",
     [](Options& o, Entry, Entry value) {
       o.proxy.port = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
     }},
    {"PROXY_USER", [](Options& o, Entry, Entry value) { o.proxy.user = value; }},
    {"PROXY_PASSWORD", [](Options& o, Entry, Entry value) { o.proxy.password = value; }},
    {"ALLOW_KERNEL_INSTALL", setYesNo<&Options::allowKernelInstall>},
    {"UPGRADE_SYSTEM_PACKAGES", setYesNo<&Options::upgradeSystemPackages>},
    {"DO_CVSUP", [](Options&, Entry name, Entry) { logDeprecatedOption(name); }},
    {"SUPFILE_OR_URL", [](Options&, Entry name, Entry) { logDeprecatedOption(name); }},
    {"CVSUP_HOST", nullptr},
    {"NOTIFY_EMAIL", setText<&Options::notifyEmail>},
    {"HOLD_PACKAGES",
     [](Options& o, Entry, Entry value) {
       try {
         for (const std::string& item : parse_csv_list(value)) {
           o.holdPackages.push_back(item);
         }
       } catch (error& e) {
         e.pushMessage(2, 1, 1, 2) << Messages::getMessage("err_holdpkgs_list");
         throw;
       }
     }},
    {"CLEAR_SCREEN",
     [](Options&, Entry name, Entry value) { wizardNoClear = !Options::parseYesNo(name, value); }},
    {"TRUNCATE_LOG", setYesNo<&Options::truncateLog>},
    {"SEPARATE_LOGS", setYesNo<&Options::separateLogs>},
    {"SEND_EXECUTION_SUMMARY", nullptr},
    {"ALLOW_TO_USE_UP2DATE", setYesNo<&Options::allowUp2date>},
    {"ALLOW_TO_USE_ZBAGENT", setYesNo<&Options::allowZbAgent>},
    {"USE_EXISTING_PORTS",
     [](Options&, Entry name, Entry value) { Options::parseYesNo(name, value); }},
    {"DEBUG", setYesNo<&Options::debug>},
    {"USE_YUM", setYesNo<&Options::useYum>},
    {"CHECK_DISK_SPACE", setYesNo<&Options::checkDiskSpace>},
    {"OVERRIDE_OS_NAME", [](Options&, Entry, Entry value) { Opsys::setOverrideOsName(value); }},
    {"OVERRIDE_OS_VENDOR", [](Options&, Entry, Entry value) { Opsys::setOverrideVendor(value); }},
    {"OVERRIDE_OS_VERSION", [](Options&, Entry, Entry value) { Opsys::setOverrideVersion(value); }},
    {"OVERRIDE_OS_ARCH", [](Options&, Entry, Entry value) { Opsys::setOverrideArch(value); }},
    {"OVERRIDE_ENVIRONMENT",
     [](Options&, Entry, Entry value) { Opsys::setOverrideEnvironment(value); }},
};

// The key of that name, compared exactly; null for a name the rc file does
// not know.
const RcKey* findRcKey(const std::string& name) {
  for (const RcKey& key : kRcKeys) {
    if (name == key.name) {
      return &key;
    }
  }
  return nullptr;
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
  // A key the rc file does not know may be a mistyped secret one.
  if (name == "PROXY_PASSWORD" || findRcKey(name) == nullptr) {
    return kMaskedSecret;
  }
  // The values that hold one URL each, a blank in it or not.
  if (name == "SOURCE" || name == "PROXY_HOST" || name == "FREEBSD_PORTS_INDEX_URL") {
    return maskUrlPasswordsInValue(value);
  }
  if (name == "ADDITIONAL_SOURCE") {
    return maskUrlPasswordsInValue(maskSourcePassword(value));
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
      // Named as written, up to a blank, "=" or "#" (a line that begins
      // with "=" by that sign): the value, which may be a password, is not
      // shown.
      std::string::size_type end = pos;
      while (end < n && !is_blank(line[end]) && line[end] != '=' && line[end] != '#') {
        ++end;
      }
      if (end == pos) {
        ++end;
      }
      throw line_error("err_rc_name_letter", line.substr(pos, end - pos));
    }
    const std::string::size_type name_start = pos;
    ++pos;
    while (pos < n && (std::isalnum(static_cast<unsigned char>(line[pos])) || line[pos] == '_')) {
      ++pos;
    }
    const std::string entry_name = line.substr(name_start, pos - name_start);
    // A malformed entry is named, never quoted whole: what follows its name
    // (a value after ":" instead of "=", or one that begins with "#") may be
    // a password.
    while (pos < n && is_blank(line[pos])) {
      ++pos;
    }
    if (pos == n || line[pos] == '#') {
      throw line_error("err_rc_line", entry_name);
    }
    if (line[pos] != '=') {
      throw line_error("err_rc_eqsign", entry_name);
    }
    ++pos;
    while (pos < n && is_blank(line[pos])) {
      ++pos;
    }
    if (pos == n || line[pos] == '#') {
      throw line_error("err_rc_value", entry_name);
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
                hex_digit_value(line[pos + 2]) >= 0 && hex_digit_value(line[pos + 3]) >= 0) {
              entry_value += static_cast<char>(hex_digit_value(line[pos + 2]) * 16 +
                                                hex_digit_value(line[pos + 3]));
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
  const RcKey* key = findRcKey(name);
  if (key == nullptr) {
    // Only a warning; the value is not shown, as it may be a mistyped secret.
    LogStream(0) << (boost::format(Messages::getMessage("err_rc_unknown_param")) % name).str()
                 << std::endl;
  } else if (key->apply != nullptr) {
    key->apply(*this, name, value);
  }
}
