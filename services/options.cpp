/*
 * Builds and keeps the record of the user's choices together with the rules that hold it
 * consistent. The process-wide object is made on first use from the saved arguments, so
 * saveArguments has to run before the first instance call. A full build sets defaults, runs the
 * readers from the most general input to the most specific, and ends with check. The setters
 * refuse contradictory choices as they arrive, while check judges combinations of fields that are
 * known only after all input is read.
 */
#include "services/options.h"

#include <unistd.h>

#include <cstdlib>

#include <boost/algorithm/string/replace.hpp>
#include <boost/format.hpp>

#include "core/fileops.h"
#include "core/shell_quote.h"
#include "core/split.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/url_mask.h"
#include "messages/messages.h"
#include "services/command_line.h"
#include "services/rc_file.h"
#include "sources/source_url.h"
#include "webserver/certificate/certificate.h"

namespace {

// Owned here: null until the first build, and freed only by resetInstance.
Options* process_options = nullptr;
std::vector<std::string> saved_arguments;

}  // namespace

bool wizardNoClear = false;

// ---------------------------------------------------------------------------
// Records.

Options::ReleaseSelection::ReleaseSelection(const std::string& product_id, int selection_kind,
                                            const std::string& release_id)
    : productId(product_id), kind(selection_kind), releaseId(release_id) {
  if (kind == BY_ID && releaseId.empty()) {
    throw internal_error("Options", 92);
  }
}

// ---------------------------------------------------------------------------
// The process-wide object.

void Options::saveArguments(int argc, char** argv) {
  saved_arguments.clear();
  // Stops at a null entry even before argc is reached, and a null argv gives an empty list.
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    saved_arguments.emplace_back(argv[i]);
  }
}

void Options::saveArguments(const std::vector<std::string>& arguments) {
  saved_arguments = arguments;
}

const std::vector<std::string>& Options::savedArguments() { return saved_arguments; }

Options& Options::instance() {
  if (process_options != nullptr) {
    return *process_options;
  }
  return instance(get_home_dir());
}

Options& Options::instance(const std::string& home) {
  // Once the object exists the home argument is ignored; another directory takes effect only after
  // resetInstance.
  if (process_options != nullptr) {
    return *process_options;
  }
  // getopt_long wants writable pointers; the strings themselves stay ours.
  std::vector<std::string> words = saved_arguments;
  // These pointers lead into the buffers of words, so words must not be resized or reassigned
  // while argv is in use.
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  // An argument vector ends with a null pointer that argc does not count, hence words.size() as
  // the count below.
  argv.push_back(nullptr);
  try {
    process_options = new Options(static_cast<int>(words.size()), argv.data(), home);
  } catch (const error&) {
    // The pointer is still null here, because a throwing constructor assigns nothing. Storing a
    // defaults-only object lets code on the failure path, such as the notification mail, call
    // instance again without meeting the same error.
    process_options = new Options(home);
    throw;
  }
  return *process_options;
}

bool Options::hasInstance() { return process_options != nullptr; }

void Options::resetInstance() {
  // References obtained from instance dangle after this.
  delete process_options;
  process_options = nullptr;
}

std::string commandLineText() {
  std::string text;
  for (const std::string& word : maskSecretArguments(saved_arguments)) {
    text += quote_value(word);
    text += ' ';
  }
  return text;
}

// ---------------------------------------------------------------------------
// Construction.

Options::Options() : Options(get_home_dir()) {}

Options::Options(const std::string& home) { setDefaults(home); }

Options::Options(int argc, char** argv) { build(argc, argv, get_home_dir()); }

Options::Options(int argc, char** argv, const std::string& home) { build(argc, argv, home); }

void Options::build(int argc, char** argv, const std::string& home) {
  // Has to come first: the flags and modes have no initializers in the class, and the readers and
  // setters test the values they find.
  setDefaults(home);
  // Stored before the readers run, because check needs it for the certificate advice.
  programPath_ = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "";
  try {
    readRcFile(home);
  } catch (error& e) {
    // Adds a message to the caught error and rethrows the same object, so the reader's own message
    // is kept as well.
    e.pushMessage(2, 1, 1, 2) << Messages::getMessage("err_rc_syntax");
    throw;
  }
  readEnvironment();
  readComponentSettings(home);
  parseCommandLine(argc, argv);
  check();
}

// Gives plain fields their first value and empties the containers, so it can also reset a filled
// record. A new field without an initializer in the class needs a line here, or it is read
// uninitialized. programPath_ is left alone; build sets it right afterwards.
void Options::setDefaults(const std::string& home) {
  componentSettings.clear();
  commandLineSettings.clear();
  workMode = WM_TEXT_UI;
  command = CMD_NONE;
  releaseSelections.clear();
  componentSelections.clear();
  source = SourceUrl(kDefaultUpdateSource);
  useProductUpdates = true;
  additionalSources.clear();
  freebsdPortsIndexUrl.clear();
  freebsdPkgSites.clear();
  portupgradeArgs.clear();
  target = home;
  // Avoids a doubled slash: "/root" and "/root/" both give "/root/holvantis".
  if (!ends_with(target, "/")) {
    target += '/';
  }
  target += "holvantis";
  proxy = Downloader::Proxy();
  truncateLog = false;
  separateLogs = false;
  notifyEmail.clear();
  debug = false;
  checkDiskSpace = true;
  noDaemon = false;
  webUiStartPage.clear();
  skipCleanup = false;
  selfUpgrade = true;
  holdPackages.clear();
  allowKernelInstall = false;
  disableMajorUpdates = false;
  installSystemOnly = false;
  allowUp2date = true;
  allowZbAgent = true;
  upgradeSystemPackages = false;
  showOptions = false;
  useYum = false;
  sslCertificate.clear();
  withoutSsl = false;
  openBrowser = true;
  mirrorBuilds.clear();
  reinstallPatches = false;
  skipPatches = false;
  statusCookie.clear();
  interactionModeGiven = false;
  home_ = home;
  commandOptionName_.clear();
  workModeOptionName_.clear();
  currentProductId_.clear();
  lastReleaseId_.clear();
}

// ---------------------------------------------------------------------------
// Queries.

bool Options::isProdIDSelected(const std::string& product_id) const {
  bool selected = false;
  for (const ReleaseSelection& selection : releaseSelections) {
    // An exact, case-sensitive match; the kind of the selection plays no part.
    if (selection.productId == product_id) {
      selected = true;
      break;
    }
  }
  LogStream(3) << "Options::isProdIDSelected: " << product_id << " " << (selected ? "true" : "false")
               << std::endl;
  return selected;
}

// ---------------------------------------------------------------------------
// Run mode, command and selections.

void Options::setCommand(const std::string& option_name, int c) {
  workMode = WM_COMMAND_LINE;
  // Tested before the conflict check, which would reject this pair. Command 8 followed by 7
  // becomes 7, and 7 followed by 8 stays 7; commandOptionName_ keeps the name of the option that
  // came first.
  if ((c == CMD_SHOW_PACKAGES && command == CMD_INSTALL) ||
      (c == CMD_INSTALL && command == CMD_SHOW_PACKAGES)) {
    command = CMD_SHOW_PACKAGES;
    return;
  }
  // Repeating the same command passes, and the later option name is then the one remembered for
  // the error text.
  if (command != CMD_NONE && command != c) {
    throw error(2, 1, 1, 2) << boost::format(Messages::getMessage("err_cmd_override")) %
                                   option_name % commandOptionName_;
  }
  command = c;
  commandOptionName_ = option_name;
}

void Options::setWorkMode(const std::string& option_name, int m) {
  // Repeated mirroring returns before the conflict check and keeps the first option's name.
  if (m == WM_MIRROR && workMode == WM_MIRROR) {
    return;
  }
  // WM_TEXT_UI doubles as the mark for "no mode set yet", so giving any other mode except
  // mirroring twice is refused, even when both are the same.
  if (workMode != WM_TEXT_UI) {
    throw error(2, 1, 1, 2) << boost::format(Messages::getMessage("err_cmd_override")) %
                                   option_name % workModeOptionName_;
  }
  workMode = m;
  workModeOptionName_ = option_name;
}

void Options::selectRelease(int kind, const std::string& product_id,
                            const std::string& release_id) {
  if (kind == ReleaseSelection::BY_ID) {
    // Checked here so that the error carries this function's own line number instead of the
    // constructor's.
    if (release_id.empty()) {
      throw internal_error("Options", 96);
    }
    releaseSelections.emplace_back(product_id, kind, release_id);
    return;
  }
  // A release id passed with the other kinds is dropped, which keeps releaseId empty unless the
  // kind is BY_ID. The product default applies only here; a BY_ID selection stores the product as
  // given, even when empty.
  releaseSelections.emplace_back(product_id.empty() ? std::string("tarvo") : product_id, kind,
                                 std::string());
}

void Options::setSelectionMode(const std::string& product_id, int mode) {
  // The first mention of a product creates its entry with mode NONE.
  ComponentSelection& entry = componentSelections[product_id];
  // Looks at the old mode only: UPGRADE followed by EVERYTHING is accepted, while EVERYTHING
  // followed by anything, itself included, is an error.
  if (entry.mode == ComponentSelection::EVERYTHING) {
    throw error(2, 1, 1, 2) << Messages::getMessage("err_comp_sel");
  }
  entry.mode = mode;
}

// ---------------------------------------------------------------------------
// Consistency checks.

void Options::check() {
  if (showOptions && command != CMD_SHOW_COMPONENTS) {
    throw error(3, 1, 1, 2) << "Option --show-options have effect only with --show-components\n";
  }
  if (workMode == WM_WEB_UI && ::geteuid() == 0) {
    // A given certificate is tested before withoutSsl, so its file must exist even when both are
    // set. The default path below the home directory is used only when neither is set.
    if (!sslCertificate.empty()) {
      if (!fileops::exists(sslCertificate)) {
        throw error(2, 2, 1, 2) << boost::format(Messages::getMessage("err_misfile")) %
                                       sslCertificate;
      }
    } else if (!withoutSsl) {
      try {
        const std::string path = certificatePathUnder(home_);
        // The result is written back to sslCertificate, so later readers of the record find the
        // path there whether it was given or chosen here.
        sslCertificate = certificateExists(path) ? useExistingCertificate(path)
                                                 : generateSelfSignedCertificate(path);
      } catch (error& e) {
        e.pushMessage(2, 2, 1, 2) << secureConnectionAdvice(programPath_);
        throw;
      }
    }
  }
  // Judged after all readers have finished, so the order in which the two flags were set does not
  // matter.
  if (reinstallPatches && skipPatches) {
    throw error(3, 1, 1, 2) << "Options --reinstall-patch and --skip-patch are mutually exclusive\n";
  }
}

std::string secureConnectionAdvice(const std::string& program) {
  // Quoted because the name lands inside commands that the user may copy into a shell.
  const std::string name = shell_operand(program.empty() ? "zedeviduv_ozozirovi" : program);
  std::string text = Messages::getMessage("err_ssl_strong_recomended");
  // Both words are tried whatever the language; one that does not occur leaves the text unchanged.
  for (const char* placeholder : {"installer_file_name", "bestandsnaam_van_installer"}) {
    boost::replace_all(text, placeholder, name);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Additional sources.

void Options::addAdditionalSource(const std::string& definition, bool from_command_line) {
  // Filled and checked completely before the list is touched, so a refused definition leaves
  // additionalSources as it was.
  AdditionalSource source_entry;
  try {
    const std::vector<std::string> fields = parse_csv_list(definition);
    // Login and password come as a pair, so four fields are refused just like two or six.
    if (fields.size() != 3 && fields.size() != 5) {
      throw error(2, 1, 1, 2) << Messages::getMessage("err_bad_src_nargs");
    }
    source_entry.type = fields[0];
    source_entry.priority = string_to_int(fields[1]);
    source_entry.url = fields[2];
    refuseBlankInUserInformation(source_entry.url);
    if (fields.size() == 5) {
      source_entry.login = fields[3];
      source_entry.password = fields[4];
    }
    if (source_entry.priority < 1 || source_entry.priority > 999) {
      throw error(2, 1, 1, 2) << Messages::getMessage("err_src_priority");
    }
    // Replaces the variable's name, stored as the password above, with its value. An empty fifth
    // field skips the lookup and leaves the password empty; a variable that is defined but empty
    // is accepted.
    if (from_command_line && fields.size() == 5 && !fields[4].empty()) {
      const char* value = std::getenv(fields[4].c_str());
      if (value == nullptr) {
        throw error() << "Can't get password from environment variable " << fields[4]
                      << " - variable is not defined";
      }
      source_entry.password = value;
    }
  } catch (error& e) {
    // From the rc file the fifth field is the password itself; the URL's
    // password may hold a blank.
    const std::string shown =
        maskUrlPasswordsInValue(from_command_line ? definition : maskSourcePassword(definition));
    e.pushMessage(2, 1, 1, 2) << boost::format(Messages::getMessage("err_src_args")) % shown;
    throw;
  }
  for (AdditionalSource& existing : additionalSources) {
    if (existing.url == source_entry.url) {
      // The replacement takes the old entry's place in the list, with all its fields. As the rc
      // file is read before the command line, a command-line source with the same URL text wins.
      existing = source_entry;
      return;
    }
  }
  additionalSources.push_back(source_entry);
}
