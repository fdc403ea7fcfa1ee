// The command line of Options: the option table, the parse loop, and the
// options with their own rules ("--set-option", "--service-mode",
// "--set-user-interaction-mode").

#include "services/command_line.h"

#include <getopt.h>

#include <cstdlib>
#include <sstream>

#include <boost/format.hpp>

#include "core/opsys.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/url_mask.h"
#include "messages/messages.h"
#include "services/options.h"
#include "services/rc_file.h"
#include "services/reporter.h"
#include "sources/source_url.h"

namespace {

// Codes of the options without a letter of their own.
enum : int {
  OPT_SHOW_OPTIONS = 132,
  OPT_SHOW_INSTALLATION_TYPES = 150,
  OPT_ENABLE_FEEDBACK = 304,
  OPT_DISABLE_FEEDBACK = 305,
  OPT_INSTALLATION_TYPE = 149,
  OPT_UPGRADE_INSTALLED = 130,
  OPT_SET_OPTION = 131,
  OPT_DISABLE_MAJOR_UPDATES = 146,
  OPT_USE_EXISTING_PORTS = 129,
  OPT_WEB_INTERFACE = 133,
  OPT_SSL_CERT = 134,
  OPT_WITHOUT_SSL = 135,
  OPT_CONSOLE_INTERFACE = 136,
  OPT_DISABLE_BROWSER = 137,
  OPT_WITH_SSL = 144,
  OPT_SERVICE_MODE = 145,
  OPT_REINSTALL_PATCH = 256,
  OPT_SKIP_PATCH = 257,
  OPT_PRINT_VERSION = 147,
  OPT_SET_INTERACTION_MODE = 148,
  OPT_SKIP_CLEANUP = 288,
  OPT_DISABLE_SELF_UPGRADE = 289,
};

const struct option kLongOptions[] = {
    {"source-type", required_argument, nullptr, 't'},
    {"source", required_argument, nullptr, 's'},
    {"target", required_argument, nullptr, 'g'},
    {"add-source", required_argument, nullptr, 'Y'},
    {"disable-tarvo-sys-updates", no_argument, nullptr, 'L'},
    {"proxy-host", required_argument, nullptr, 'a'},
    {"proxy-port", required_argument, nullptr, 'p'},
    {"proxy-user", required_argument, nullptr, 'u'},
    {"proxy-password", required_argument, nullptr, 'w'},
    {"query-status", no_argument, nullptr, 'q'},
    {"check-updates", no_argument, nullptr, 'd'},
    {"show-all-releases", no_argument, nullptr, 'o'},
    {"show-os-list", no_argument, nullptr, 'l'},
    {"show-releases", no_argument, nullptr, 'r'},
    {"show-installation-types", no_argument, nullptr, OPT_SHOW_INSTALLATION_TYPES},
    {"show-components", no_argument, nullptr, 'c'},
    {"show-options", no_argument, nullptr, OPT_SHOW_OPTIONS},
    {"show-packages", no_argument, nullptr, 'H'},
    {"show-additional-source-types", no_argument, nullptr, 'W'},
    {"show-additional-sources", no_argument, nullptr, 'Q'},
    {"enable-feedback", no_argument, nullptr, OPT_ENABLE_FEEDBACK},
    {"disable-feedback", no_argument, nullptr, OPT_DISABLE_FEEDBACK},
    {"mirror-os", required_argument, nullptr, 'm'},
    {"installation-type", required_argument, nullptr, OPT_INSTALLATION_TYPE},
    {"install-component", required_argument, nullptr, 'n'},
    {"install-everything", no_argument, nullptr, 'y'},
    {"upgrade-installed-components", no_argument, nullptr, OPT_UPGRADE_INSTALLED},
    {"select-product-id", required_argument, nullptr, 'D'},
    {"set-option", required_argument, nullptr, OPT_SET_OPTION},
    {"select-release-id", required_argument, nullptr, 'i'},
    {"select-release-latest", no_argument, nullptr, 'b'},
    {"select-release-current", no_argument, nullptr, 'z'},
    {"enable-xml-output", no_argument, nullptr, 'x'},
    {"override-os-name", required_argument, nullptr, 'N'},
    {"override-os-vendor", required_argument, nullptr, 'M'},
    {"override-os-version", required_argument, nullptr, 'V'},
    {"override-os-arch", required_argument, nullptr, 'A'},
    {"override-environment", required_argument, nullptr, 'Z'},
    {"install-system-only", no_argument, nullptr, 'O'},
    {"allow-kernel-install", no_argument, nullptr, 'k'},
    {"disable-major-updates", no_argument, nullptr, OPT_DISABLE_MAJOR_UPDATES},
    {"upgrade-system-packages", no_argument, nullptr, 'j'},
    {"use-existing-ports", no_argument, nullptr, OPT_USE_EXISTING_PORTS},
    {"no-cvsup", no_argument, nullptr, 'R'},
    {"supfile-or-url", required_argument, nullptr, 'U'},
    {"cvsup-host", required_argument, nullptr, 'K'},
    {"web-interface", no_argument, nullptr, OPT_WEB_INTERFACE},
    {"ssl-cert", required_argument, nullptr, OPT_SSL_CERT},
    {"without-ssl", no_argument, nullptr, OPT_WITHOUT_SSL},
    {"console-interface", no_argument, nullptr, OPT_CONSOLE_INTERFACE},
    {"disable-browser", no_argument, nullptr, OPT_DISABLE_BROWSER},
    {"with-ssl", no_argument, nullptr, OPT_WITH_SSL},
    {"service-mode", optional_argument, nullptr, OPT_SERVICE_MODE},
    {"reinstall-patch", no_argument, nullptr, OPT_REINSTALL_PATCH},
    {"skip-patch", no_argument, nullptr, OPT_SKIP_PATCH},
    {"no-clear", no_argument, nullptr, 'C'},
    {"truncate-log", no_argument, nullptr, 'T'},
    {"separate-logs", no_argument, nullptr, 'X'},
    {"no-daemon", no_argument, nullptr, 'E'},
    {"notify-email", required_argument, nullptr, 'e'},
    {"version", no_argument, nullptr, 'v'},
    {"print-version-of-this-binary", no_argument, nullptr, OPT_PRINT_VERSION},
    {"set-user-interaction-mode", required_argument, nullptr, OPT_SET_INTERACTION_MODE},
    {"skip-cleanup", no_argument, nullptr, OPT_SKIP_CLEANUP},
    {"disable-self-upgrade", no_argument, nullptr, OPT_DISABLE_SELF_UPGRADE},
    {"usage", no_argument, nullptr, 'h'},
    {"help", no_argument, nullptr, 'h'},
    {"debug", no_argument, nullptr, 'G'},
    {"no-space-check", no_argument, nullptr, 'I'},
    {nullptr, 0, nullptr, 0},
};

// Options whose argument is secret, with the length of the shortest prefix
// that names each alone, and whether only the part after the argument's
// first '=' is secret ("--set-option name=value" keeps the name).
struct SecretOption {
  const char* name;
  std::string::size_type uniquePrefix;
  bool valueAfterEquals;
};
const SecretOption kSecretOptions[] = {
    {"--proxy-password", 10, false},  // "--proxy-pa"
    {"--set-option", 7, true},        // "--set-o"
};

// The argument of a secret option as the log may show it.
std::string maskedArgument(const SecretOption& option, const std::string& argument) {
  if (!option.valueAfterEquals) return kMaskedSecret;
  const std::string::size_type equals = argument.find('=');
  if (equals == std::string::npos) return kMaskedSecret;
  return argument.substr(0, equals + 1) + kMaskedSecret;
}

}  // namespace

// ---------------------------------------------------------------------------
// Masking.

namespace {

// A secret option in an argument vector: the word that names it, the word
// that holds its argument (the same word after "="; none when the vector
// ends first) and where "=" stands in the naming word.
struct SecretPlace {
  const SecretOption* option;
  std::size_t nameWord;
  std::size_t argumentWord;
  std::string::size_type equals;
};

std::vector<SecretPlace> findSecretOptions(const std::vector<std::string>& arguments) {
  std::vector<SecretPlace> places;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // No stop at "--": it may itself be an option's argument, and a word too
    // many is harmless where a password left in view is not.
    const std::string& word = arguments[i];
    const std::string::size_type equals = word.find('=');
    const std::string option = word.substr(0, equals);
    for (const SecretOption& secret : kSecretOptions) {
      const std::string full(secret.name);
      if (option.size() < secret.uniquePrefix || option.size() > full.size() ||
          full.compare(0, option.size(), option) != 0) {
        continue;
      }
      const std::size_t argument = equals != std::string::npos ? i : i + 1;
      places.push_back({&secret, i, argument < arguments.size() ? argument : i, equals});
      if (equals == std::string::npos && argument < arguments.size()) ++i;
      break;
    }
  }
  return places;
}

}  // namespace

std::vector<std::string> maskSecretArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> masked = arguments;
  for (const SecretPlace& place : findSecretOptions(arguments)) {
    std::string& word = masked[place.argumentWord];
    if (place.equals != std::string::npos) {
      word = word.substr(0, place.equals + 1) +
             maskedArgument(*place.option, word.substr(place.equals + 1));
    } else if (place.argumentWord != place.nameWord) {
      word = maskedArgument(*place.option, word);
    }
  }
  // A URL's password, in "--source" or any other word, is a secret too. A
  // word is one value: a blank in it ends no URL.
  for (std::string& word : masked) word = maskUrlPasswordsInValue(word);
  return masked;
}

std::vector<std::string> withoutProxyPassword(const std::vector<std::string>& arguments) {
  std::vector<bool> dropped(arguments.size(), false);
  for (const SecretPlace& place : findSecretOptions(arguments)) {
    if (std::string(place.option->name) != "--proxy-password") continue;
    dropped[place.nameWord] = true;
    dropped[place.argumentWord] = true;
  }
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!dropped[i]) kept.push_back(arguments[i]);
  }
  return kept;
}

// ---------------------------------------------------------------------------
// The parse loop: every option the table returns is applied at once, in the
// order given; the words that are not options are refused at the end.

namespace {

// One option as getopt_long returned it: its code, the long option's table
// name (the letter itself for "-h" and "-v") and its argument ("" without).
struct ScannedOption {
  int code = 0;
  std::string name;
  std::string argument;
};

// getopt_long over the argument vector. It reorders the vector it is given:
// it gets a copy of the pointers, so the caller's vector keeps the user's
// order. optind = 0 makes it start over, also after an earlier parse in this
// process; its own diagnostics go to standard error.
class OptionScanner {
 public:
  OptionScanner(int argc, char** argv) : argc_(argc), words_(argv, argv + argc) {
    words_.push_back(nullptr);
    optind = 0;
    opterr = 1;
  }

  // The next option; false when the options are exhausted.
  bool next(ScannedOption& option) {
    int index = -1;
    const int code = getopt_long(argc_, words_.data(), "hv", kLongOptions, &index);
    if (code == -1) return false;
    option.code = code;
    option.name =
        index >= 0 ? std::string(kLongOptions[index].name) : std::string(1, static_cast<char>(code));
    option.argument = optarg != nullptr ? std::string(optarg) : std::string();
    return true;
  }

  // After the last option: the words that are not options, which
  // getopt_long has moved to the end.
  int firstRemainingWord() const { return optind; }
  int wordCount() const { return argc_; }
  const char* word(int i) const { return words_[static_cast<std::size_t>(i)]; }

 private:
  int argc_;
  std::vector<char*> words_;
};

// What the options act on: the record, and the parse's own state that
// selections depend on.
struct ParseContext {
  Options& options;
  std::string& productId;      // of the last "--select-product-id"
  std::string& lastReleaseId;  // of the last "--select-release-id"
};

// Each group below applies the options of one area and returns false for a
// code that is not its own.

// The update source, the target directory, additional sources and the proxy.
bool applySourceOption(ParseContext& context, const ScannedOption& option) {
  Options& options = context.options;
  switch (option.code) {
    case 't':  // source-type
      return true;
    case 's':
      // Refused before SourceUrl logs it: the log would show its password.
      refuseBlankInUserInformation(option.argument);
      options.source = SourceUrl(option.argument);
      return true;
    case 'g':
      // An empty directory, with the '/' that the file fetcher appends,
      // would be "/".
      if (option.argument.empty()) {
        throw error(2, 1, 1, 2) << boost::format(Messages::getMessage("err_option_empty")) % "--target";
      }
      options.target = option.argument;
      return true;
    case 'Y':
      options.addAdditionalSource(option.argument, true);
      return true;
    case 'L':
      options.useProductUpdates = false;
      return true;
    case 'a':
      // A proxy may be given as a URL, with a login of its own: the same
      // refusal, before anything shows it.
      refuseBlankInUserInformation(option.argument);
      options.proxy.host = option.argument;
      return true;
    case 'p':
      options.proxy.port = static_cast<int>(std::strtol(option.argument.c_str(), nullptr, 10));
      return true;
    case 'u':
      options.proxy.user = option.argument;
      return true;
    case 'w':
      options.proxy.password = option.argument;
      return true;
    default:
      return false;
  }
}

// The commands of the command-line run mode (and "--show-options", which
// goes with "--show-components").
bool applyCommandOption(ParseContext& context, const ScannedOption& option) {
  Options& options = context.options;
  switch (option.code) {
    case 'd':
      options.setCommand(option.name, Options::CMD_CHECK_UPDATES);
      options.selectRelease(Options::ReleaseSelection::CURRENT, context.productId, std::string());
      return true;
    case 'o':
      options.setCommand(option.name, Options::CMD_SHOW_ALL_RELEASES);
      return true;
    case 'l':
      options.setCommand(option.name, Options::CMD_SHOW_OS_LIST);
      return true;
    case 'r':
      options.setCommand(option.name, Options::CMD_SHOW_RELEASES);
      options.selectRelease(Options::ReleaseSelection::CURRENT, context.productId, std::string());
      return true;
    case OPT_SHOW_INSTALLATION_TYPES:
      options.setCommand(option.name, Options::CMD_SHOW_INSTALLATION_TYPES);
      return true;
    case 'c':
      options.setCommand(option.name, Options::CMD_SHOW_COMPONENTS);
      return true;
    case OPT_SHOW_OPTIONS:
      options.showOptions = true;
      return true;
    case 'H':
      options.setCommand(option.name, Options::CMD_SHOW_PACKAGES);
      return true;
    case OPT_ENABLE_FEEDBACK:
      options.setCommand(option.name, Options::CMD_ENABLE_FEEDBACK);
      return true;
    case OPT_DISABLE_FEEDBACK:
      options.setCommand(option.name, Options::CMD_DISABLE_FEEDBACK);
      return true;
    default:
      return false;
  }
}

// "--service-mode": the web-interface launcher, unless this process is the
// web interface a launcher started (WEB_SECRET set); the start page either
// way.
void applyServiceMode(Options& options, const ScannedOption& option) {
  const std::string secret = get_env("WEB_SECRET");
  if (secret.empty()) {
    options.setWorkMode(option.name, Options::WM_LAUNCHER);
  } else {
    LogStream(2) << "DEBUG: ignore option --service-mode because environment variable "
                 << "WEB_SECRET" << " is allready contains value." << std::endl;
  }
  std::string page;
  if (option.argument == "update") {
    page = "update_components";
  } else if (option.argument == "components") {
    page = "components";
  }
  if (!page.empty()) {
    options.webUiStartPage = page;
    set_env("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE", page);
  }
}

// The run modes other than the command line's own.
bool applyWorkModeOption(ParseContext& context, const ScannedOption& option) {
  Options& options = context.options;
  switch (option.code) {
    case 'q':
      options.setWorkMode(option.name, Options::WM_QUERY_STATUS);
      Reporter::status_prefix = "query_";
      return true;
    case 'W':
      options.setWorkMode(option.name, Options::WM_SOURCE_TYPES);
      return true;
    case 'Q':
      options.setWorkMode(option.name, Options::WM_SOURCES);
      return true;
    case 'm':
      options.setWorkMode(option.name, Options::WM_MIRROR);
      if (context.lastReleaseId.empty()) {
        throw error(2, 1, 1, 2) << Messages::getMessage("err_mirror_order");
      }
      options.mirrorBuilds.emplace_back(context.lastReleaseId, option.argument);
      return true;
    case OPT_WEB_INTERFACE:
      options.setWorkMode(option.name, Options::WM_WEB_UI);
      return true;
    case OPT_CONSOLE_INTERFACE:
      options.setWorkMode(option.name, Options::WM_TEXT_UI);
      return true;
    case OPT_SERVICE_MODE:
      applyServiceMode(options, option);
      return true;
    case 'v':
      options.setWorkMode(option.name, Options::WM_VERSION);
      return true;
    case OPT_PRINT_VERSION:
      options.setWorkMode(option.name, Options::WM_BARE_VERSION);
      return true;
    case OPT_SET_INTERACTION_MODE:
      options.setInteractionMode(option.name, option.argument);
      return true;
    case 'h':
      options.setWorkMode(option.name, Options::WM_USAGE);
      return true;
    default:
      return false;
  }
}

// The release and component selections, for the current product id.
bool applySelectionOption(ParseContext& context, const ScannedOption& option) {
  Options& options = context.options;
  const std::string& product = context.productId;
  switch (option.code) {
    case OPT_INSTALLATION_TYPE:
      options.setCommand(option.name, Options::CMD_INSTALL);
      options.setSelectionMode(product, Options::ComponentSelection::INSTALLATION_TYPE);
      options.componentSelections[product].installationType = option.argument;
      return true;
    case 'n':
      options.setCommand(option.name, Options::CMD_INSTALL);
      options.setSelectionMode(product, Options::ComponentSelection::LISTED);
      options.componentSelections[product].componentNames.push_back(option.argument);
      Reporter::status_prefix = "install_";
      return true;
    case 'y':
      options.setCommand(option.name, Options::CMD_INSTALL);
      options.setSelectionMode(product, Options::ComponentSelection::EVERYTHING);
      Reporter::status_prefix = "install_";
      return true;
    case OPT_UPGRADE_INSTALLED:
      options.setCommand(option.name, Options::CMD_INSTALL);
      options.setSelectionMode(product, Options::ComponentSelection::UPGRADE);
      return true;
    case 'D':
      context.productId = option.argument;
      return true;
    case OPT_SET_OPTION:
      options.setComponentOption(product, option.argument);
      return true;
    case 'i':
      options.selectRelease(Options::ReleaseSelection::BY_ID, product, option.argument);
      context.lastReleaseId = option.argument;
      return true;
    case 'b':
      options.selectRelease(Options::ReleaseSelection::LATEST, product, std::string());
      return true;
    case 'z':
      options.selectRelease(Options::ReleaseSelection::CURRENT, product, std::string());
      return true;
    default:
      return false;
  }
}

// The overrides of the detected operating system.
bool applySystemOverride(const ScannedOption& option) {
  switch (option.code) {
    case 'N':
      Opsys::setOverrideOsName(option.argument);
      return true;
    case 'M':
      Opsys::setOverrideVendor(option.argument);
      return true;
    case 'V':
      Opsys::setOverrideVersion(option.argument);
      return true;
    case 'A':
      Opsys::setOverrideArch(option.argument);
      return true;
    case 'Z':
      Opsys::setOverrideEnvironment(option.argument);
      return true;
    default:
      return false;
  }
}

// How the installation runs: its packages, patches, clean-up, self-upgrade
// and disk-space check.
bool applyInstallOption(ParseContext& context, const ScannedOption& option) {
  Options& options = context.options;
  switch (option.code) {
    case 'O':
      options.installSystemOnly = true;
      return true;
    case 'k':
      options.allowKernelInstall = true;
      return true;
    case OPT_DISABLE_MAJOR_UPDATES:
      options.disableMajorUpdates = true;
      return true;
    case 'j':
      options.upgradeSystemPackages = true;
      return true;
    case OPT_REINSTALL_PATCH:
      options.reinstallPatches = true;
      return true;
    case OPT_SKIP_PATCH:
      options.skipPatches = true;
      return true;
    case OPT_SKIP_CLEANUP:
      options.skipCleanup = true;
      return true;
    case OPT_DISABLE_SELF_UPGRADE:
      options.selfUpgrade = false;
      return true;
    case 'I':
      options.checkDiskSpace = false;
      return true;
    default:
      return false;
  }
}

// How the run presents itself: the XML status document, the web
// interface's certificate and browser, the wizard's screen.
bool applyInterfaceOption(ParseContext& context, const ScannedOption& option) {
  Options& options = context.options;
  switch (option.code) {
    case 'x':
      Reporter::xml_output = true;
      return true;
    case OPT_SSL_CERT:
      options.sslCertificate = option.argument;
      return true;
    case OPT_WITHOUT_SSL:
      options.withoutSsl = true;
      return true;
    case OPT_DISABLE_BROWSER:
      options.openBrowser = false;
      return true;
    case OPT_WITH_SSL:
      options.withoutSsl = false;
      return true;
    case 'C':
      wizardNoClear = true;
      return true;
    default:
      return false;
  }
}

// The log, the detaching and the notification mail.
bool applyRunOption(ParseContext& context, const ScannedOption& option) {
  Options& options = context.options;
  switch (option.code) {
    case 'T':
      options.truncateLog = true;
      return true;
    case 'X':
      options.separateLogs = true;
      return true;
    case 'E':
      options.noDaemon = true;
      return true;
    case 'e':
      options.notifyEmail = option.argument;
      return true;
    case 'G':
      options.debug = true;
      return true;
    default:
      return false;
  }
}

// Options kept for old scripts: accepted without effect, two of them with
// a deprecation warning.
bool applyObsoleteOption(const ScannedOption& option) {
  switch (option.code) {
    case OPT_USE_EXISTING_PORTS:
    case 'K':  // cvsup-host
      return true;
    case 'R':  // no-cvsup
    case 'U':  // supfile-or-url
      logDeprecatedOption(option.name);
      return true;
    default:
      return false;
  }
}

// Applies one option to the record at once. A code the table does not have
// (also the '?' of an unknown option or a missing argument, after
// getopt_long's own diagnostic) is "err_unkn_option".
void applyOption(ParseContext& context, const ScannedOption& option) {
  const bool applied =
      applySourceOption(context, option) || applyCommandOption(context, option) ||
      applyWorkModeOption(context, option) || applySelectionOption(context, option) ||
      applySystemOverride(option) || applyInstallOption(context, option) ||
      applyInterfaceOption(context, option) || applyRunOption(context, option) ||
      applyObsoleteOption(option);
  if (!applied) throw error(2, 1, 1, 2) << Messages::getMessage("err_unkn_option");
}

// Words left after the options: one error naming each of them, one a line.
void refuseRemainingWords(const OptionScanner& scanner) {
  if (scanner.firstRemainingWord() >= scanner.wordCount()) return;
  error e;
  e << Messages::getMessage("err_unkn_arg");
  for (int i = scanner.firstRemainingWord(); i < scanner.wordCount(); ++i) {
    // A URL typed without its option may hold a password with a blank.
    e << maskUrlPasswordsInValue(scanner.word(i)) << "\n";
  }
  throw e;
}

}  // namespace

void Options::parseCommandLine(int argc, char** argv) {
  currentProductId_.clear();
  lastReleaseId_.clear();
  ParseContext context{*this, currentProductId_, lastReleaseId_};

  OptionScanner scanner(argc, argv);
  ScannedOption option;
  while (scanner.next(option)) {
    applyOption(context, option);
  }
  refuseRemainingWords(scanner);
}

// ---------------------------------------------------------------------------
// Options with rules of their own.

void Options::setComponentOption(const std::string& product_id, const std::string& text) {
  const std::string product = product_id.empty() ? std::string("tarvo") : product_id;
  std::istringstream in(text);
  std::string name;
  std::string value;
  readRcEntry(in, name, value);
  componentSettings[product][name] = value;
  commandLineSettings[product][name] = value;
}

void Options::setInteractionMode(const std::string& option_name, const std::string& argument) {
  if (argument == "textUI") {
    workMode = WM_TEXT_UI;
  } else if (argument == "webUI") {
    workMode = WM_WEB_UI;
  } else {
    throw error(3, 1, 1, 2) << "Invalid argument for option --" << option_name << "=" << argument;
  }
  interactionModeGiven = true;
}
