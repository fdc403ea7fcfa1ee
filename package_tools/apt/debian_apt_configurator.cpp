/*
 * Points APT at the package sources of a product and takes the change back later.
 * doConfigureSystem sets the proxy, then writeAptSources turns the source manager's records into
 * "deb" lines plus an optional login file, and after "apt-get update" the output of "apt-cache
 * policy" is checked for the running release. The lines go into a drop-in file when there is no
 * sources list, otherwise to the end of the list after a backup. Three flags record what was
 * really written, and doRestoreSystem and undoOwnSources act on them alone. APT commands run
 * through a replaceable runner, while the parsing functions work on plain text.
 */
#include "package_tools/apt/debian_apt_configurator.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <boost/format.hpp>

#include "core/checked_pointer"
#include "core/cleanup_failure.h"
#include "core/error.h"
#include "package_tools/apt/install_deb.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/system_cmd.h"
#include "core/utils.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/deb_package.h"
#include "sources/source_url.h"

namespace {

// The comment lines that open the product lines, in the list and in the
// drop-in file alike.
const char kBlockComment[] =
    "## This is temporary appended by Ziradizi for \n"
    "## specify source of product's packages for APT.\n";

// Whether the text can stand as one word of APT's login file, which splits
// its words at blanks and ends its lines at line ends.
bool isLoginWord(const std::string& text) {
  return !text.empty() && std::none_of(text.begin(), text.end(), is_blank_or_control);
}

// The lines of the file, each trimmed, read in the pieces file_contains_line
// compares; its open and close failures are that function's.
std::set<std::string> trimmedLines(const std::string& path) {
  std::set<std::string> lines;
  // One fgets call yields at most 4095 characters, so a longer line enters the set as several
  // entries. writeSourceLines cuts its own lines to the same length before it looks them up.
  FileHandle in(path, "r", false);
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, in.get()) != nullptr) lines.insert(trim(std::string(buffer)));
  in.close();
  return lines;
}

}  // namespace

// ---- Command runners

AptCommandRunner::~AptCommandRunner() = default;

int AptCommandRunner::execute(const std::string& command, bool show, bool check,
                              std::ostringstream* capture) {
  return executeCommand(command.c_str(), show, check, capture);
}

// The command's output reaches the callback while the command is still open; an exception from the
// callback therefore skips the explicit close.
void AptCommandRunner::readLines(const std::string& command, bool check,
                                 const std::function<void(const std::string&)>& piece) {
  SystemCmd cmd(command, SystemCmd::READ, check);
  forEachAptPiece(cmd.file, piece);
  cmd.close();
}

std::vector<std::string> AptCommandRunner::output(const std::string& program,
                                                  const std::string& arguments) {
  return getCommandOutput(program, arguments);
}

// One runner shared by the whole process, used by each configurator that is constructed without
// its own. It is static, so the raw pointer kept in runner_ stays valid after the constructor
// returns.
AptCommandRunner& AptCommandRunner::standard() {
  static AptCommandRunner runner;
  return runner;
}

// A piece is a line with its line end still attached, or a part of at most 4095 characters of a
// longer line. Callers must trim what they compare exactly.
void forEachAptPiece(FILE* stream, const std::function<void(const std::string&)>& piece) {
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, stream) != nullptr) piece(buffer);
}

// ---- Source lines and the proxy

std::string aptSourceLine(const std::string& location, const std::string& vendor,
                          const std::string& aptRepository, const std::string& aptSource,
                          const std::string& baseDir) {
  // A line break would add lines of its own to APT's sources.
  if ((aptRepository.empty() && aptSource.empty()) || has_control_byte(aptRepository) ||
      has_control_byte(aptSource) || has_control_byte(baseDir) || has_control_byte(location)) {
    throw error(1, 1, 1, 3) << boost::format(message("err_apt_source_line")) %
                                   ("apt_repository=" + quote_string(aptRepository) +
                                    " apt_source=" + quote_string(aptSource));
  }
  const bool local = !location.empty() && location[0] == '/';
  const std::string::size_type lastSlash = location.rfind('/');
  std::string line;
  if (!aptSource.empty()) {
    line = local ? "deb file://" : "deb ";
    // The last part of the location is taken as the catalogue file and dropped: "/srv/pool/x.xml"
    // gives "/srv/pool/". A location without a slash gives "/".
    std::string dir = lastSlash == std::string::npos ? "/" : location.substr(0, lastSlash) + "/";
    LogStream(3) << "DEBUG: getSourceLine: src 1 = " << dir << std::endl;
    const std::string fileName =
        lastSlash == std::string::npos ? location : location.substr(lastSlash + 1);
    // A catalogue file in a directory named like the repository's own
    // top directory: that part of the path is not repeated.
    const std::string::size_type slash = aptSource.find('/');
    if (!fileName.empty() && slash != std::string::npos) {
      const std::string::size_type blank = aptSource.find(' ', slash + 1);
      const std::string stopBefore = aptSource.substr(
          slash + 1, blank == std::string::npos ? std::string::npos : blank - slash - 1);
      LogStream(3) << "DEBUG: getSourceLine: variable stop_before=" << stopBefore << std::endl;
      const std::string::size_type cut = dir.find(stopBefore);
      if (cut != std::string::npos) dir.erase(cut);
    }
    line += dir;
    if (!baseDir.empty()) line += baseDir + "/";
    line += aptSource;
  } else {
    LogStream(2) << "Warning: deprecated attribute from config used: apt_repository" << std::endl;
    const std::string distribution = vendor == "Ubuntu" ? "ubuntu" : "debian";
    if (local) {
      line = "deb file://" + location.substr(0, lastSlash) + "/" + distribution + " " +
             aptRepository + "/";
    } else {
      std::string base = location;
      fileops::ensure_trailing(base, '/');
      line = "deb " + base + distribution + " " + aptRepository + "/";
    }
  }
  LogStream(2) << "Calculated source line is '" << line << "'" << std::endl;
  return line;
}

// Builds the text of the login file, one "machine" entry per distinct URI of the source lines.
// Empty text means that no login is needed, and writeAptSources then writes no file.
std::string aptLoginFile(const std::vector<std::string>& lines, const LocationLogin& login,
                         const std::string& shownLocation) {
  if (!login.hasLogin || (login.user.empty() && login.password.empty())) return std::string();
  // A password may be missing but a user may not, so a password alone is an error too. The message
  // shows the location with its password masked, because it may end up in a log.
  if (!isLoginWord(login.user) || (!login.password.empty() && !isLoginWord(login.password))) {
    throw error(2, 1, 1, 2) << boost::format(message("err_apt_login")) %
                                   maskLocationPassword(shownLocation);
  }
  std::set<std::string> written;
  std::string text;
  for (const std::string& line : lines) {
    if (line.compare(0, 4, "deb ") != 0) continue;
    // The URI runs from behind "deb " to the next blank, or to the end of the line when there is
    // none.
    const std::string uri = line.substr(4, line.find(' ', 4) - 4);
    // Local sources need no login, and a URI that is not a single word would break the entry
    // apart, so both are passed over.
    if (uri.find("://") == std::string::npos || uri.compare(0, 7, "file://") == 0 ||
        !isLoginWord(uri)) {
      continue;
    }
    // Several lines often share a URI and differ in the distribution only; the first one writes
    // the entry.
    if (!written.insert(uri).second) continue;
    text += "machine " + uri + " login " + login.user;
    if (!login.password.empty()) text += " password " + login.password;
    text += "\n";
  }
  return text;
}

// Gives the value for http_proxy, or empty text without a proxy host, which setHttpProxy takes as
// nothing to set. A user without a password still gets the colon, as in "user:@".
std::string aptHttpProxy(const Downloader::Proxy& proxy) {
  if (proxy.host.empty()) return std::string();
  std::string value = "http://";
  // Encoded, so that an '@', ':' or '/' of a password cannot make APT send
  // the credentials to another host.
  if (!proxy.user.empty()) {
    value += percent_encode(proxy.user) + ":" + percent_encode(proxy.password) + "@";
  }
  return value + proxy.host + ":" + std::to_string(proxy.port);
}

// ---- apt-cache policy

AptPolicyReader::AptPolicyReader(const std::string& vendor, const std::string& version)
    : release_(major_minor(version)), expression_("release.+v=(.+),(.*)", true) {
  // Debian versions have been major.point since release 7, while the
  // archive announces its newest point release: the major number decides.
  const std::string head = version.substr(0, version.find('.'));
  // The limit of nine digits keeps std::stoi within the range of int. "12.5" sets the major number
  // to "12"; "testing" or "6.0" leaves it empty, and then just the fuller comparison in piece
  // counts.
  if (vendor == "Debian" && !head.empty() && head.size() < 10 &&
      head.find_first_not_of("0123456789") == std::string::npos && std::stoi(head) >= 7) {
    major_ = head;
  }
  LogStream(3) << "DEBUG: checkSourceForCurrentRelease: find source for OS release " << version
               << " (search for match without patch level- " << release_ << ")" << std::endl;
}

// Takes one piece of the policy output and adds to the result; nothing is ever taken back, so the
// order of the pieces does not matter. Sections are collected from each release line, whether or
// not its version fits this system.
void AptPolicyReader::piece(const std::string& text) {
  if (!result_.cdromSeen && text.find("cdrom://") != std::string::npos) result_.cdromSeen = true;
  if (!expression_.matchSub(text)) return;
  const std::string version = expression_.getMatch(1);
  LogStream(3) << "DEBUG: checkSourceForCurrentRelease: " << version << std::endl;
  // The first group is greedy and runs to the last comma, so it holds the version and further
  // fields, as in "12.5,o=Debian,c=main". Hence the comparison of beginnings. On Debian 12.1 this
  // line fits through the major number "12" with a dot behind it, while "120" would not.
  if (version.compare(0, release_.size(), release_) == 0) {
    result_.found = true;
  } else if (!major_.empty() && version.compare(0, major_.size(), major_) == 0 &&
             (version.size() == major_.size() ||
              std::strchr(".,-", version[major_.size()]) != nullptr)) {
    result_.found = true;
  }
  // The section is the release field's "c=" entry: APT may list more
  // entries after it (",b=amd64").
  const std::string field = text.substr(text.find(expression_.getMatch(0)) + 7);
  std::string::size_type start = 0;
  while (start <= field.size()) {
    std::string::size_type comma = field.find(',', start);
    if (comma == std::string::npos) comma = field.size();
    // Trimming removes the line end from the last entry, so that "c=main" is stored as "main" even
    // when nothing follows it.
    const std::string entry = trim(field.substr(start, comma - start));
    if (entry.compare(0, 2, "c=") == 0) {
      const std::string section = entry.substr(2);
      LogStream(3) << "DEBUG: checkSourceForCurrentRelease: add found section '" << section
                   << "' \n";
      result_.sections.insert(section);
      break;
    }
    start = comma + 1;
  }
}

// A missing release is an error, since no system package could be installed from such sources. A
// missing section is just logged at level 0, and vendors other than these two have no sections to
// miss.
void reportAptPolicyRelease(const AptPolicyRelease& release, const std::string& vendor,
                            const std::string& version) {
  if (!release.found) {
    throw error() << "Not found source for system packages (release " << version
                  << ") in APT software sources configuration";
  }
  std::vector<const char*> wanted;
  if (vendor == "Ubuntu") wanted = {"universe", "multiverse"};
  if (vendor == "Debian") wanted = {"contrib", "non-free"};
  for (const char* section : wanted) {
    if (release.sections.count(section) == 0) {
      LogStream(0) << "Warning: not connected '" << section << "' repository section\n";
    }
  }
}

// The first candidate line decides. APT prints "(none)" for a package it knows but cannot install;
// that and a missing line both give empty text, which findPackage reads as not found.
std::string aptPolicyCandidate(const std::vector<std::string>& lines) {
  Regexp expression("Candidate: (.+)", true);
  for (const std::string& line : lines) {
    if (!expression.matchSub(line)) continue;
    const std::string candidate = expression.getMatch(1);
    return candidate == "(none)" ? std::string() : candidate;
  }
  return std::string();
}

// ---- The configurator

DebianAPTConfigurator::DebianAPTConfigurator(const std::string& source,
                                             ComponentManager* /*componentManager*/,
                                             SourceManager* sourceManager, Repository* repository,
                                             const RunSettings& settings,
                                             const std::string& aptDirectory,
                                             AptCommandRunner* runner)
    : settings_(settings),
      sourceManager_(sourceManager),
      source_(source),
      login_(locationLogin(source_.str())),
      repository_(repository),
      aptDirectory_(aptDirectory),
      runner_(runner != nullptr ? runner : &AptCommandRunner::standard()) {}

void DebianAPTConfigurator::doReconfigure() {
  restoreSourcesList();
  writeAptSources();
  runAptGetUpdate(true);
}

InstallerPtr DebianAPTConfigurator::createInstaller(ComponentManager* componentManager) {
  return makeInstaller<InstallDeb>(repository_, componentManager, this, settings_,
                                   InstallDeb::kAptGetPath, InstallDeb::kAnswersDirectoryPattern,
                                   runner_);
}

std::string DebianAPTConfigurator::getSourceLine(const std::string& aptRepository,
                                                 const std::string& aptSource,
                                                 const std::string& baseDir) const {
  return aptSourceLine(login_.location, Opsys().getVendor(), aptRepository, aptSource, baseDir);
}

void DebianAPTConfigurator::checkSourceForCurrentRelease() {
  const Opsys os;
  AptPolicyReader reader(os.getVendor(), os.getVersion());
  runner_->readLines("apt-cache policy", false,
                     [&reader](const std::string& text) { reader.piece(text); });
  // Noted before the report, which may throw, so the finding survives a failed check. It is never
  // reset to false here.
  if (reader.result().cdromSeen) cdromSourceSeen_ = true;
  reportAptPolicyRelease(reader.result(), os.getVendor(), os.getVersion());
}

// Returns a new package that the caller owns, or null when APT has no candidate. The C locale is
// forced because APT translates its output, and aptPolicyCandidate looks for the English word
// "Candidate".
Package* DebianAPTConfigurator::findPackage(const std::string& name) {
  // Set only when needed: the web installation thread may build a child's
  // environment at the same time.
  if (get_env("LC_ALL") != "C") set_env("LC_ALL", "C");
  if (get_env("LANG") != "C") set_env("LANG", "C");
  try {
    // The "--" ends the options, so a name that starts with a dash is still read as a package
    // name.
    const std::string candidate = aptPolicyCandidate(
        runner_->output("apt-cache", "policy -- " + shell_operand(name) + " 2>/dev/null"));
    if (candidate.empty()) {
      LogStream(2) << "Package " << name << " not found in apt-cache" << std::endl;
      return nullptr;
    }
    std::unique_ptr<Package> package(new DebPackage(name, candidate));
    package->setFilename("package_from_apt_cache");
    package->setType('u');
    LogStream(2) << "Package " << name << " with version '" << candidate
                 << "' is available from apt" << std::endl;
    return package.release();
  } catch (const error&) {
    // Replaces the lookup's own error with one that names the package; exceptions of other types
    // pass through unchanged.
    throw error(4, 1, 1, 2) << boost::format(message("err_deb_info_apt_cache")) % name;
  }
}

// The order matters: the proxy must be in the environment before "apt-get update" inherits it, and
// the policy check needs the package lists which that update fetches. writeAptSources stands
// outside the try block because it cleans up after its own failures.
void DebianAPTConfigurator::doConfigureSystem() {
  setHttpProxy();
  writeAptSources();
  try {
    runAptGetUpdate(true);
    checkSourceForCurrentRelease();
  } catch (...) {
    // The holder restores only a configured configurator: what this call
    // wrote is undone here, or the product sources would stay in APT.
    undoOwnSources();
    throw;
  }
}

// Takes back what the flags say was written. With the drop-in file, removing it is all; a changed
// sources list is restored and the package lists are fetched again without it.
void DebianAPTConfigurator::doRestoreSystem() {
  LogStream(3) << "~DebianAPTConfigurator: apt_conf_d_used=" << (apt_conf_d_used_ ? "true" : "false")
               << "\n"
               << std::endl;
  // The login first: a secret is never left behind a later failure.
  if (loginFileWritten_) removeLoginFile();
  if (apt_conf_d_used_) {
    fileops::remove(dropIn());
  } else if (sourcesListChanged_) {
    restoreSourcesList();
    runAptGetUpdate(false);
  }
}

// Runs while another exception is being handled, so its own failures are logged and do not replace
// that one.
void DebianAPTConfigurator::undoOwnSources() noexcept {
  try {
    if (loginFileWritten_) removeLoginFile();
    if (apt_conf_d_used_) {
      fileops::remove(dropIn());
    } else if (sourcesListChanged_) {
      restoreSourcesList();
      // Cleared before the update: the list is already back, and a failing update must not make
      // doRestoreSystem restore it a second time.
      sourcesListChanged_ = false;
      runAptGetUpdate(false);
    }
  } catch (...) {
    log_cleanup_failure("undoing the change of the APT sources");
  }
}

// Does nothing without a backup, and the rename uses the backup up, so repeated calls do no harm.
void DebianAPTConfigurator::restoreSourcesList() {
  // Only a file is a backup; anything else there fails the next backup.
  if (!fileops::is_file(backup())) return;
  // One rename: the list is never missing, whatever fails.
  fileops::replace(backup(), sourcesList());
}

void DebianAPTConfigurator::writeLoginFile(const std::string& text) {
  LogStream(1) << "write the login of the product sources to " << loginFile() << std::endl;
  // A file cut short, which may hold a part of the password, goes.
  fileops::write_private_file(loginFile(), text, 0600);
  loginFileWritten_ = true;
}

void DebianAPTConfigurator::removeLoginFile() {
  fileops::remove(loginFile());
  loginFileWritten_ = false;
}

// Starts from the original list, also after a run that was interrupted, so lines left by that run
// are not taken for the system's own. All lines and the login text are computed before anything
// new is written; a bad record thus fails with no new sources in place.
void DebianAPTConfigurator::writeAptSources() {
  restoreSourcesList();
  // A login file that an interrupted run left holds a password that no line
  // of this run may need.
  removeLoginFile();

  std::vector<std::string> lines;
  const checked_pointer<SourceManager> sources(sourceManager_);
  for (const SourceManager::AptSource& record : sources->getAptSources()) {
    lines.push_back(getSourceLine(record.aptRepository, record.aptSource, record.baseDir));
  }
  const std::string login = aptLoginFile(lines, login_, source_.str());
  // One of the two places must exist: the list to append to, or the directory that takes the
  // drop-in file.
  if (!fileops::exists(sourcesList()) && !fileops::exists(dropInDirectory())) {
    throw error() << "Can't configure APT sources";
  }

  // The login before the lines that need it, and gone again with them.
  if (!login.empty()) writeLoginFile(login);
  try {
    writeSourceLines(lines);
  } catch (...) {
    try {
      if (loginFileWritten_) removeLoginFile();
    } catch (...) {
      log_cleanup_failure("removing the APT login file");
    }
    // Rethrows the error of writeSourceLines, even if removing the login file failed in between
    // and was logged.
    throw;
  }
}

void DebianAPTConfigurator::writeSourceLines(const std::vector<std::string>& lines) {
  if (!fileops::exists(sourcesList())) {
    std::string text = kBlockComment;
    for (const std::string& line : lines) {
      LogStream(1) << "add line '" << line << "' to source list" << std::endl;
      text += line + "\n";
    }
    try {
      FileHandle out(dropIn(), "w", true);
      out.write(text);
      // Closed inside the try block, since buffered text may fail to reach the disk only at this
      // point. Such a failure removes the file like a failed write.
      out.close();
    } catch (...) {
      try {
        fileops::remove(dropIn());
      } catch (...) {
        log_cleanup_failure("removing the half-written APT sources file");
      }
      throw;
    }
    apt_conf_d_used_ = true;
    return;
  }

  // The list has just been restored by writeAptSources, so a flag from an earlier configuration no
  // longer holds. It becomes true again only after the whole block is appended.
  sourcesListChanged_ = false;
  const std::set<std::string> present = trimmedLines(sourcesList());
  std::vector<std::string> missing;
  for (const std::string& line : lines) {
    // The cut matches the pieces of trimmedLines: of a line of 5000 characters the set holds the
    // first 4095 as one entry, and that entry is compared. The full line is what gets written.
    if (present.count(trim(line.substr(0, 4095))) == 0) missing.push_back(line);
  }
  if (missing.empty()) {
    LogStream(1) << "all source lines is already in source list, sources.list is not modified"
                 << std::endl;
    return;
  }

  try {
    fileops::remove(backup());
    // The list comes back from the backup with its own permissions.
    fileops::copy_file_as_backup(sourcesList(), backup());
  } catch (error& e) {
    // Adds a message to the caught error and rethrows that same object, so the cause stays in its
    // text. Nothing has been appended yet at this point.
    e.pushMessage(4, 1, 1, 2) << boost::format(message("err_srclist_backup")) % sourcesList();
    throw;
  }

  // The leading line end keeps the block apart from a last line that has none; otherwise the first
  // comment would be glued to that line.
  std::string text = std::string("\n") + kBlockComment;
  for (const std::string& line : missing) {
    LogStream(1) << "add line '" << line << "' to source.list" << std::endl;
    text += line + "\n";
  }
  try {
    FileHandle out(sourcesList(), "a", true);
    out.write(text);
    out.close();
  } catch (...) {
    // Half a block is no block: the list goes back to what it was.
    try {
      fileops::replace(backup(), sourcesList());
    } catch (...) {
      log_cleanup_failure("restoring the APT sources list");
    }
    throw;
  }
  sourcesListChanged_ = true;
}

// An update that ends with an error status is only logged, because one unreachable source need not
// spoil the others. Only a failure to run the command throws.
void DebianAPTConfigurator::runAptGetUpdate(bool show) {
  LogStream(0) << message("process_apt_get_update") << std::endl;
  int status = 0;
  try {
    status = runner_->execute("apt-get update", show, false, nullptr);
  } catch (error& e) {
    // A cancellation passes on as it is, without a message that would present it as a failed
    // update.
    if (Progress::isCancelled()) throw;
    e.pushMessage(4, 1, 1, 2) << message("err_aptget_update_exec");
    throw;
  }
  if (status != 0) LogStream(0) << "Warning: there are errors in 'apt-get update'" << std::endl;
}

// Without a configured proxy, an http_proxy already in the environment stays in force. A failure
// to set the variable is logged and the run goes on.
void DebianAPTConfigurator::setHttpProxy() {
  const std::string value = aptHttpProxy(Downloader::proxy);
  if (value.empty()) return;
  if (set_env("http_proxy", value) != 0) LogStream(0) << message("err_set_proxyvar") << std::endl;
}
