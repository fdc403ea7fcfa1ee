// The environment step and the per-product settings file of Options.

#include "services/settings_file.h"

#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <boost/format.hpp>

#include "components/param_manager.h"
#include "core/fileops.h"
#include "core/utils.h"
#include "log/log.h"
#include "messages/messages.h"
#include "self_upgrade/self_upgrade.h"
#include "services/command_line.h"
#include "services/options.h"

std::string componentSettingsPath(const std::string& home) {
  return home + "/.ziradizi/options.ini";
}

namespace {

// The parameter manager's view of the options' component settings.
class OptionsSettingsSource : public ParamManager::SettingsSource {
 public:
  const ParamManager::Settings& optionSettings() override {
    return Options::instance().componentSettings;
  }
  ParamManager::Settings readSettingsFile(std::istream& file) override {
    Options reader((std::string()));
    reader.readComponentSettings(file);
    return reader.componentSettings;
  }
};

}  // namespace

void installComponentSettingsSource() {
  static OptionsSettingsSource source;
  ParamManager::setSettingsSource(&source);
}

void Options::readEnvironment() {
  if (std::getenv("TARVO_INSTALLER_DEBUG") != nullptr) {
    debug = true;
  }
  if (const char* page = std::getenv("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE")) {
    webUiStartPage = page;
  }
  if (const char* cookie = std::getenv("ZIRADIZI_STATUS_COOKIE")) {
    statusCookie = cookie;
  }
  // An installer that another one started (a restart, the web interface of
  // "--service-mode") gets the proxy password here rather than in its
  // arguments, which every local user can read. It is the password that the
  // starting run used, its rc file's already read, so it wins over the rc
  // file's; the command line's, read after, wins over it. The variable
  // leaves the environment, its bytes overwritten in place first, so that
  // neither a command of this run nor /proc/PID/environ shows it there. The
  // password itself still reaches every command the run starts, by design:
  // the proxy's export puts "user:password" into HTTP_PROXY_AUTH
  // (setProxyEnvironment, host_services.h), and on the APT road the
  // configurator puts the login into "http_proxy".
  if (std::getenv(kProxyPasswordVariable) != nullptr) {
    proxy.password = take_env_secret(kProxyPasswordVariable);
  }
}

void Options::readComponentSettings(const std::string& home) {
  const std::string path = componentSettingsPath(home);
  // Its values become root's answers: only the user's own file, which
  // nobody else may change, is read.
  std::string text;
  const fileops::OwnFile read = fileops::read_own_file(path, text);
  // A missing file is the normal case and is not worth a log line.
  if (read == fileops::OwnFile::kMissing) return;
  LogStream(2) << "Read component settings from " << path << std::endl;
  if (read == fileops::OwnFile::kRefused) return;
  if (read == fileops::OwnFile::kUnreadable) {
    const int saved_errno = errno;
    LogStream(1) << "ERROR: "
                 << (boost::format(Messages::getMessage("err_fileread2")) % path %
                     std::strerror(saved_errno))
                        .str()
                 << std::endl;
    return;
  }
  std::istringstream in(text);
  readComponentSettings(in);
}

void Options::readComponentSettings(std::istream& in) {
  std::string product_id;
  for (;;) {
    const int c = in.get();
    if (!in.good()) {
      break;
    }
    if (std::isspace(c)) {
      continue;
    }
    if (c == '#') {  // a comment line
      std::string ignored;
      std::getline(in, ignored);
      continue;
    }
    if (c == '[') {
      std::string id;
      if (!std::getline(in, id, ']')) {
        break;
      }
      if (in.eof()) {  // no "]" before the end of the file: dropped
        break;
      }
      std::string rest_of_line;
      std::getline(in, rest_of_line);
      product_id = id;
      LogStream(2) << "read options.ini: prod_id=" << product_id << std::endl;
      continue;
    }
    in.unget();
    std::string name;
    std::string value;
    if (!readRcEntry(in, name, value, true)) {
      break;
    }
    // The file may hold passwords, and the reader cannot tell which entries
    // are secret: no value is logged.
    LogStream(2) << "read options.ini: '" << name << "' = '" << kMaskedSecret << "'" << std::endl;
    if (product_id.empty()) {
      throw error(3, 1, 1, 2)
          << "broken component options.ini file: [prod_id] must precede any name=val lines";
    }
    componentSettings[product_id][name] = value;
  }
}
