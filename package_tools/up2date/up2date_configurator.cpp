#include "package_tools/up2date/up2date_configurator.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <istream>
#include <sstream>

#include "core/checked_pointer"
#include "core/cleanup_failure.h"
#include "core/error.h"
#include "package_tools/up2date/install_up2date.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/opsys.h"
#include "core/shell_quote.h"
#include "core/utils.h"
#include "installers/installer.h"
#include "loader/source_manager.h"
#include "loader/source_tarvo.h"
#include "log/log.h"
#include "log/url_mask.h"
#include "messages/messages.h"

namespace {

const char kBlockComment[] =
    "\n"
    "## This is temporary appended by Ziradizi in order to \n"
    "## specify source of product's packages for up2date.\n";

// Whether a sources-file line's URL (its last word) carries a login.
bool holdsLogin(const std::string& line) {
  return urlUserInformation(line.substr(line.rfind(' ') + 1)).present();
}

std::string fileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sources file, which every local user may read, made anew with
// `text`, root's alone, and put in place in one rename: a reader who opened
// the old file before never reads the login through it.
void writeSourcesAnew(const std::string& text) {
  const std::string fresh = std::string(Up2dateConfigurator::kSourcesPath) + ".rknew";
  fileops::write_private_file(fresh, text, 0600);
  try {
    fileops::replace(fresh, Up2dateConfigurator::kSourcesPath);
  } catch (...) {
    ::unlink(fresh.c_str());
    throw;
  }
}

}  // namespace

std::string up2dateConfigureCommand(const std::string& script, bool userSiteFlag, bool container,
                                    bool debug) {
  std::string command = std::string("python -E ") + (userSiteFlag ? "-s " : "") + shell_operand(script);
  if (container) command += " skip-dummy-selinux";
  if (debug) command += " debug";
  return command;
}

std::string up2dateSourceLine(bool local, const std::string& releaseId, char kind,
                              const std::string& directoryUrl) {
  if (kind != 'b' && kind != 't') throw internal_error("Up2dateConfigurator", 60);
  const std::string line = std::string(local ? "dir" : "yum") + " " + releaseId +
                           (kind == 'b' ? "-dist" : "-thirdparty") + "-rpms " + directoryUrl;
  // Both come from the update source; a line end would add lines of its
  // own to up2date's sources.
  if (has_control_byte(releaseId) || has_control_byte(directoryUrl)) {
    throw error(1, 1, 1, 3) << "Unable to configure sources to up2date: a source line holds a "
                               "control character: "
                            << quote_string(maskUrlPasswords(line));
  }
  return line;
}

std::set<std::string> readUp2dateSourcesLines(std::istream& in) {
  std::set<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.insert(trim(line));
  return lines;
}

std::vector<std::string> up2dateNewLines(const std::set<std::string>& existing,
                                         const std::vector<std::string>& candidates) {
  std::vector<std::string> lines;
  for (const std::string& candidate : candidates) {
    std::string line = trim(candidate);
    if (existing.count(line) == 0) lines.push_back(std::move(line));
  }
  return lines;
}

std::string up2dateSourcesBlock(const std::vector<std::string>& lines) {
  if (lines.empty()) return std::string();
  std::string block = kBlockComment;
  for (const std::string& line : lines) block += line + "\n";
  return block;
}

// ---- The configurator

const char Up2dateConfigurator::kSourcesPath[] = "/etc/sysconfig/rhn/sources";
const char Up2dateConfigurator::kBackupPath[] = "/etc/sysconfig/rhn/sources.rkback";
const char Up2dateConfigurator::kCreatedMarkerPath[] = "/etc/sysconfig/rhn/sources.rkcreated";
const char Up2dateConfigurator::kScriptDirectoryPattern[] = "/tmp/ziradizi_up2date_XXXXXX";
const char Up2dateConfigurator::kScriptName[] = "ziradizi_up2date_configure.py";

Up2dateConfigurator::Up2dateConfigurator(const std::string& source, SourceManager* sourceManager,
                                         Repository* repository, const RunSettings& settings)
    // The location is normalised already: a local one is an absolute path.
    : local_(!source.empty() && source[0] == '/'),
      sourceManager_(sourceManager),
      repository_(repository),
      settings_(settings) {
  restoreSourcesFile();
}

void Up2dateConfigurator::doReconfigure() {
  restoreSourcesFile();
  doConfigureSystem();
}

InstallerPtr Up2dateConfigurator::createInstaller(ComponentManager* componentManager) {
  return makeInstaller<InstallUp2date>(repository_, componentManager, this, settings_);
}

Package* Up2dateConfigurator::findPackage(const std::string& /*name*/) { return nullptr; }

void Up2dateConfigurator::doConfigureSystem() {
  try {
    runConfigureScript();
    editSourcesFile();
  } catch (error& e) {
    // A failing script comes with no codes at all (the runner's check):
    // it counts as a system failure, which the report can name.
    e.pushMessage(4, 1, 1, 2) << message("err_up2date_configure_failed");
    throw;
  }
}

void Up2dateConfigurator::doRestoreSystem() { restoreSourcesFile(); }

void Up2dateConfigurator::restoreSourcesFile() {
  if (fileops::is_file(kBackupPath)) {
    // One rename: the sources file is never missing, whatever fails.
    fileops::replace(kBackupPath, kSourcesPath);
  } else if (fileops::exists(kCreatedMarkerPath)) {
    // There was no sources file before the run: the one it made goes.
    fileops::remove(kSourcesPath);
  }
  fileops::remove(kCreatedMarkerPath);
}

void Up2dateConfigurator::runConfigureScript() {
  // Root runs the script, and Python imports from the script's directory:
  // it lives in a new directory that nobody else can change, which goes
  // with it after the run.
  const fileops::PrivateDirectory directory(kScriptDirectoryPattern);
  const std::string script = directory.path() + "/" + kScriptName;
  fileops::write_private_file(script, std::string(up2dateConfigureScript, up2dateConfigureScriptSize));
  // "-s" keeps the user's site directory out; Python before 2.6, which
  // has none, refuses the option.
  const bool userSiteFlag = executeCommand("python -E -s -c ''", false, false, nullptr) == 0;
  const std::string command = up2dateConfigureCommand(
      script, userSiteFlag, Opsys().getEnvironment() == "zb", settings_.debug);
  executeCommand(command.c_str(), true, true, nullptr);
}

std::vector<std::string> Up2dateConfigurator::sourceLines() const {
  std::vector<std::string> lines;
  const checked_pointer<SourceManager> sources(sourceManager_);
  for (const auto& source : sources->sources) {
    const SourceTarvo* product = dynamic_cast<const SourceTarvo*>(source.get());
    // Update directories are never given to up2date.
    if (product == nullptr || product->getKind() == 'u') continue;
    lines.push_back(up2dateSourceLine(local_, product->getReleaseId(), product->getKind(),
                                      product->getDirectoryUrl()));
  }
  return lines;
}

void Up2dateConfigurator::editSourcesFile() {
  const std::vector<std::string> candidates = sourceLines();
  const bool existed = fileops::exists(kSourcesPath);
  std::set<std::string> existing;
  std::string original;
  if (existed) {
    fileops::remove(kBackupPath);
    fileops::copy_file_as_backup(kSourcesPath, kBackupPath);
    // Read once: the lines found are those of the text a new file keeps.
    original = fileContent(kSourcesPath);
    std::istringstream in(original);
    existing = readUp2dateSourcesLines(in);
  }
  const std::vector<std::string> lines = up2dateNewLines(existing, candidates);
  if (lines.empty()) return;
  try {
    if (!existed) fileops::create_empty_file(kCreatedMarkerPath);
    for (const std::string& line : lines) {
      // The file gets the real URL; the log masks its password.
      LogStream(1) << "add line '" << line << "' to up2date's sources\n";
    }
    const std::string block = up2dateSourcesBlock(lines);
    if (std::any_of(lines.begin(), lines.end(), holdsLogin)) {
      writeSourcesAnew(original + block);
    } else {
      FileHandle out(kSourcesPath, "a", true);
      out.write(block);
      out.close();
    }
  } catch (...) {
    // The holder restores only a configured configurator: the sources file
    // goes back here.
    try {
      restoreSourcesFile();
    } catch (...) {
      log_cleanup_failure("restoring up2date's sources file");
    }
    throw;
  }
}
