// The command line of Options: the option table, the parse loop, and the
// options with their own rules ("--set-option", "--service-mode",
// "--set-user-interaction-mode").

#include "driver/command_line.h"

#include <getopt.h>

#include <cstdlib>
#include <sstream>

#include <boost/format.hpp>

#include "core/log/log.h"
#include "core/opsys.h"
#include "core/utils.h"
#include "driver/options.h"
#include "driver/rc_file.h"
#include "driver/reporter.h"
#include "messages/messages.h"
#include "textui/text_ui.h"

namespace {

// Codes of the options without a letter of their own.
enum : int {
  // These values begin above the ASCII range, so they cannot collide with the letters that
  // kLongOptions uses as codes or with the '?' that getopt_long returns on an error. A new code
  // must differ from the others and from those letters, because they are case labels of one switch
  // in parseCommandLine.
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

// With a null flag field, getopt_long returns the last column, and parseCommandLine switches on
// it; the first column also supplies the option name for calls and messages. Two rows may share a
// code, as "usage" and "help" do. getopt_long finds the end of the table by the zero row, which
// must stay last. A new row can make an abbreviation ambiguous, so check the prefix lengths in
// kSecretOptions when adding one, and add a row there if its argument is secret.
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
  // Spelled with the two leading dashes, unlike the names in kLongOptions, because it is compared
  // with raw command-line words.
  const char* name;
  // The length counts the dashes. It follows from the other names in kLongOptions: "--proxy-p"
  // could still be "--proxy-port", and "--set-" could still be "--set-user-interaction-mode", so
  // one more character is needed in each case.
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
  // The first '=' splits name from value, so "a=b=c" keeps "a=" and hides "b=c". Without any '='
  // nothing tells the name from the secret, and the whole argument is hidden.
  const std::string::size_type equals = argument.find('=');
  if (equals == std::string::npos) return kMaskedSecret;
  return argument.substr(0, equals + 1) + kMaskedSecret;
}

}  // namespace

// ---------------------------------------------------------------------------
// Masking.

std::vector<std::string> maskSecretArguments(const std::vector<std::string>& arguments) {
  // Works on a copy, so the words that are really parsed stay as given. The walk starts at 1
  // because word 0 is the program name.
  std::vector<std::string> masked = arguments;
  for (std::size_t i = 1; i < masked.size(); ++i) {
    // No stop at "--": it may itself be an option's argument, and masking a
    // word too many is harmless where a password left in the log is not.
    const std::string word = masked[i];
    // Without an '=' the position is npos, and substr(0, npos) below yields the whole word, so
    // both spellings "--option value" and "--option=value" leave the bare option in `option`.
    const std::string::size_type equals = word.find('=');
    const std::string option = word.substr(0, equals);
    for (const SecretOption& secret : kSecretOptions) {
      const std::string full(secret.name);
      // Accepts the abbreviations getopt_long accepts: "--proxy-pass" has 12 characters, which
      // lies between 10 and the 16 of the full name, and matches its beginning. A shorter prefix
      // is ambiguous, and getopt_long refuses it instead of taking an argument.
      if (option.size() < secret.uniquePrefix || option.size() > full.size() ||
          full.compare(0, option.size(), option) != 0) {
        continue;
      }
      if (equals != std::string::npos) {
        // Two '=' signs can matter here: in "--set-option=name=value" the first ends the option,
        // and maskedArgument looks for the second in "name=value", so the log keeps
        // "--set-option=name=" before the mask.
        masked[i] = word.substr(0, equals + 1) + maskedArgument(secret, word.substr(equals + 1));
      } else if (i + 1 < masked.size()) {
        // The next word is the option's argument even when it begins with dashes. Advancing i here
        // also keeps the loop from examining it as an option of its own. When the option is the
        // last word there is nothing to mask.
        ++i;
        masked[i] = maskedArgument(secret, masked[i]);
      }
      break;
    }
  }
  return masked;
}

// ---------------------------------------------------------------------------
// The parse loop.

void Options::parseCommandLine(int argc, char** argv) {
  // These two carry context from one option to the options after it, so a second parse must not
  // inherit them. Other fields are not reset here and keep what they held before the call.
  currentProductId_.clear();
  lastReleaseId_.clear();

  // getopt_long reorders the vector it is given: it gets a copy of the
  // pointers, so the caller's vector keeps the user's order. optind = 0 makes
  // it start over, also after an earlier parse in this process.
  std::vector<char*> words(argv, argv + argc);
  // getopt_long expects the null pointer that ends main's argv; argc does not count it. The vector
  // copies pointers, not text, so the caller's strings must outlive the parse.
  words.push_back(nullptr);
  optind = 0;
  // Lets getopt_long print its own diagnostic to standard error, naming the bad option, before the
  // exception below is thrown. optind, opterr and optarg are globals of the process, so two parses
  // must not run at the same time.
  opterr = 1;

  for (;;) {
    // getopt_long writes the index for long options and leaves it alone for short ones. Without
    // the reset in each round, "-h" after "--debug" would be reported under the name "debug".
    int index = -1;
    // Only "h" and "v" exist as short options. The other letters in the table are just return
    // codes: "-w" on the command line is an unknown option, which is why maskSecretArguments looks
    // for long spellings alone.
    const int code = getopt_long(argc, words.data(), "hv", kLongOptions, &index);
    if (code == -1) {
      break;
    }
    // The table gives the full name even when the user abbreviated it: "--show-rel" is passed on
    // as "show-releases". For the short form "-v" the name is "v".
    const std::string name =
        index >= 0 ? std::string(kLongOptions[index].name) : std::string(1, static_cast<char>(code));
    const std::string argument = optarg != nullptr ? std::string(optarg) : std::string();

    switch (code) {
      case 't':  // source-type
        // The option is accepted and its argument consumed, but nothing is stored.
        break;
      case 's':
        source = SourceUrl(argument);
        break;
      case 'g':
        target = argument;
        break;
      case 'Y':
        addAdditionalSource(argument, true);
        break;
      case 'L':
        useProductUpdates = false;
        break;
      case 'a':
        proxy.host = argument;
        break;
      case 'p':
        proxy.port = static_cast<int>(std::strtol(argument.c_str(), nullptr, 10));
        break;
      case 'u':
        proxy.user = argument;
        break;
      case 'w':
        proxy.password = argument;
        break;
      case 'q':
        setWorkMode(name, WM_QUERY_STATUS);
        // A static of Reporter, not a field of this object. The install options below assign it
        // too, so with several of them the last one on the command line decides.
        Reporter::status_prefix = "query_";
        break;
      case 'd':
        setCommand(name, CMD_CHECK_UPDATES);
        // The command brings the same selection as "--select-release-current", so the user need
        // not add that option. It applies to the product named so far; a "--select-product-id"
        // further right does not change it.
        selectRelease(ReleaseSelection::CURRENT, currentProductId_, std::string());
        break;
      case 'o':
        setCommand(name, CMD_SHOW_ALL_RELEASES);
        break;
      case 'l':
        setCommand(name, CMD_SHOW_OS_LIST);
        break;
      case 'r':
        setCommand(name, CMD_SHOW_RELEASES);
        selectRelease(ReleaseSelection::CURRENT, currentProductId_, std::string());
        break;
      case OPT_SHOW_INSTALLATION_TYPES:
        setCommand(name, CMD_SHOW_INSTALLATION_TYPES);
        break;
      case 'c':
        setCommand(name, CMD_SHOW_COMPONENTS);
        break;
      case OPT_SHOW_OPTIONS:
        // A modifier rather than a command: runCommandLineSteps reads it when it handles
        // CMD_SHOW_COMPONENTS, and then loads the parameters from the options before the report.
        showOptions = true;
        break;
      case 'H':
        setCommand(name, CMD_SHOW_PACKAGES);
        break;
      case 'W':
        setWorkMode(name, WM_SOURCE_TYPES);
        break;
      case 'Q':
        setWorkMode(name, WM_SOURCES);
        break;
      case OPT_ENABLE_FEEDBACK:
        setCommand(name, CMD_ENABLE_FEEDBACK);
        break;
      case OPT_DISABLE_FEEDBACK:
        setCommand(name, CMD_DISABLE_FEEDBACK);
        break;
      case 'm':
        setWorkMode(name, WM_MIRROR);
        // The release must stand to the left, and only "--select-release-id" sets it; the "latest"
        // and "current" selections do not. For "--select-release-id R --mirror-os A" the pair
        // stored is (R, A), while the reverse order throws.
        if (lastReleaseId_.empty()) {
          throw error(2, 1, 1, 2) << Messages::getMessage("err_mirror_order");
        }
        mirrorBuilds.emplace_back(lastReleaseId_, argument);
        break;
      case OPT_INSTALLATION_TYPE:
        setCommand(name, CMD_INSTALL);
        setSelectionMode(currentProductId_, ComponentSelection::INSTALLATION_TYPE);
        // Selections are kept per product, under an empty key until "--select-product-id" appears.
        // Repeating this option for one product replaces the preset, whereas the component names
        // below accumulate.
        componentSelections[currentProductId_].installationType = argument;
        break;
      case 'n':
        setCommand(name, CMD_INSTALL);
        setSelectionMode(currentProductId_, ComponentSelection::LISTED);
        componentSelections[currentProductId_].componentNames.push_back(argument);
        Reporter::status_prefix = "install_";
        break;
      case 'y':
        setCommand(name, CMD_INSTALL);
        setSelectionMode(currentProductId_, ComponentSelection::EVERYTHING);
        Reporter::status_prefix = "install_";
        break;
      case OPT_UPGRADE_INSTALLED:
        setCommand(name, CMD_INSTALL);
        setSelectionMode(currentProductId_, ComponentSelection::UPGRADE);
        break;
      case 'D':
        // Selects nothing by itself; it sets the product for the release, component and
        // "--set-option" options to its right. So "--select-product-id a --install-component x
        // --select-product-id b --install-component y" files x under a and y under b.
        currentProductId_ = argument;
        break;
      case OPT_SET_OPTION:
        setComponentOption(currentProductId_, argument);
        break;
      case 'i':
        selectRelease(ReleaseSelection::BY_ID, currentProductId_, argument);
        lastReleaseId_ = argument;
        break;
      case 'b':
        selectRelease(ReleaseSelection::LATEST, currentProductId_, std::string());
        break;
      case 'z':
        selectRelease(ReleaseSelection::CURRENT, currentProductId_, std::string());
        break;
      case 'x':
        Reporter::xml_output = true;
        break;
      case 'N':
        // The override options call Opsys at once instead of filling a field, so the call has
        // already been made if a later word makes the parse throw.
        Opsys::setOverrideOsName(argument);
        break;
      case 'M':
        Opsys::setOverrideVendor(argument);
        break;
      case 'V':
        Opsys::setOverrideVersion(argument);
        break;
      case 'A':
        Opsys::setOverrideArch(argument);
        break;
      case 'Z':
        Opsys::setOverrideEnvironment(argument);
        break;
      case 'O':
        installSystemOnly = true;
        break;
      case 'k':
        allowKernelInstall = true;
        break;
      case OPT_DISABLE_MAJOR_UPDATES:
        // runCommandLineSteps tests this after the packages are resolved. With an empty package
        // set the patches are still installed; with a non-empty one the run ends before the
        // installation.
        disableMajorUpdates = true;
        break;
      case 'j':
        upgradeSystemPackages = true;
        break;
      // Both are accepted without effect or message, and "--cvsup-host" still consumes its
      // argument. Removing their table rows would make them unknown options, which end the parse.
      case OPT_USE_EXISTING_PORTS:
      case 'K':  // cvsup-host
        break;
      case 'R':  // no-cvsup
      case 'U':  // supfile-or-url
        logDeprecatedOption(name);
        break;
      case OPT_WEB_INTERFACE:
        setWorkMode(name, WM_WEB_UI);
        break;
      case OPT_SSL_CERT:
        sslCertificate = argument;
        break;
      case OPT_WITHOUT_SSL:
        // Shares one flag with "--with-ssl", so the last of the two on the command line wins.
        withoutSsl = true;
        break;
      case OPT_CONSOLE_INTERFACE:
        setWorkMode(name, WM_TEXT_UI);
        break;
      case OPT_DISABLE_BROWSER:
        openBrowser = false;
        break;
      case OPT_WITH_SSL:
        withoutSsl = false;
        break;
      case OPT_SERVICE_MODE: {
        // A non-empty WEB_SECRET leaves the work mode as it is, but the start page below is still
        // applied. The argument is optional, so getopt_long takes it only in the form
        // "--service-mode=update"; in "--service-mode update" the second word is left over and
        // refused after the loop.
        const std::string secret = get_env("WEB_SECRET");
        if (secret.empty()) {
          setWorkMode(name, WM_LAUNCHER);
        } else {
          LogStream(2) << "DEBUG: ignore option --service-mode because environment variable "
                       << "WEB_SECRET" << " is allready contains value." << std::endl;
        }
        std::string page;
        if (argument == "update") {
          page = "update_components";
        } else if (argument == "components") {
          page = "components";
        }
        // Any other argument, or none, leaves the page empty, and then neither the field nor the
        // environment variable is touched.
        if (!page.empty()) {
          webUiStartPage = page;
          set_env("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE", page);
        }
        break;
      }
      case OPT_REINSTALL_PATCH:
        reinstallPatches = true;
        break;
      case OPT_SKIP_PATCH:
        skipPatches = true;
        break;
      case 'C':
        wizardNoClear = true;
        break;
      case 'T':
        truncateLog = true;
        break;
      case 'X':
        separateLogs = true;
        break;
      case 'E':
        noDaemon = true;
        break;
      case 'e':
        notifyEmail = argument;
        break;
      case 'v':
        setWorkMode(name, WM_VERSION);
        break;
      case OPT_PRINT_VERSION:
        setWorkMode(name, WM_BARE_VERSION);
        break;
      case OPT_SET_INTERACTION_MODE:
        setInteractionMode(name, argument);
        break;
      case OPT_SKIP_CLEANUP:
        skipCleanup = true;
        break;
      case OPT_DISABLE_SELF_UPGRADE:
        selfUpgrade = false;
        break;
      case 'h':
        setWorkMode(name, WM_USAGE);
        break;
      case 'G':
        debug = true;
        break;
      case 'I':
        checkDiskSpace = false;
        break;
      // getopt_long returns '?' for an unknown or ambiguous name, for a missing argument and for
      // an argument given to an option that takes none. Options to the left have already taken
      // effect when this throws.
      default:  // '?' and anything the table does not have
        throw error(2, 1, 1, 2) << Messages::getMessage("err_unkn_option");
    }
  }

  // By default getopt_long moves the words that are no options behind the options, so they lie
  // from optind to the end: "prog foo --debug bar" becomes "prog --debug foo bar" with optind 2.
  // The message must therefore be built from the reordered copy, not from argv.
  if (optind < argc) {
    error e;
    e << Messages::getMessage("err_unkn_arg");
    for (int i = optind; i < argc; ++i) {
      e << words[i] << "\n";
    }
    throw e;
  }
}

// ---------------------------------------------------------------------------
// Options with rules of their own.

void Options::setComponentOption(const std::string& product_id, const std::string& text) {
  // Without "--select-product-id" the setting is filed under "tarvo", whereas the component
  // selections keep the empty key.
  const std::string product = product_id.empty() ? std::string("tarvo") : product_id;
  std::istringstream in(text);
  std::string name;
  std::string value;
  // The rc file's own entry reader splits the text, so both sources share one syntax. A name set
  // twice for the same product keeps the later value.
  readRcEntry(in, name, value);
  componentSettings[product][name] = value;
}

// Assigns workMode directly instead of going through setWorkMode as the other mode options do. The
// match is exact and case-sensitive: "textui" throws, with the option's name and the argument in
// the text, before either field changes.
void Options::setInteractionMode(const std::string& option_name, const std::string& argument) {
  if (argument == "textUI") {
    workMode = WM_TEXT_UI;
  } else if (argument == "webUI") {
    workMode = WM_WEB_UI;
  } else {
    throw error(3, 1, 1, 2) << "Invalid argument for option --" << option_name << "=" << argument;
  }
  // Reached only after a valid argument, so the flag tells an explicitly chosen mode from one that
  // workMode got in another way.
  interactionModeGiven = true;
}
