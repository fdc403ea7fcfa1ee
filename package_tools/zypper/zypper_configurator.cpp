/*
 * Puts the product repositories into zypper for a run and takes them out again. A configure pass
 * writes the vendor file, clears leftover login files, then compares the wanted repositories with
 * repos_, the record that the adding, restoring and clean-up steps share. A new entry first moves
 * a password from its URL into a file of its own, and it joins the record only once zypper has
 * accepted it. Removal never throws, so it can run while another error is on its way out. Look-ups
 * go separately through "zypper info", whose text is parsed for a version.
 */
#include "package_tools/zypper/zypper_configurator.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include <boost/format.hpp>

#include "core/checked_pointer"
#include "core/error.h"
#include "package_tools/zypper/install_zypper.h"
#include "package_tools/rpm_repositories/rpm_tools.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/regexp.h"
#include "core/shell_quote.h"
#include "core/utils.h"
#include "core/version.h"
#include "error_reports/error_report_stream.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "log/url_mask.h"
#include "messages/messages.h"
#include "packages/intern.h"
#include "packages/repository.h"
#include "sources/source_url.h"

namespace {

// The zypper commands of the configurator: the output goes to the log at
// level 2, and the status is the caller's to judge.
int runZypper(const std::string& command, bool check) {
  return executeCommand(command.c_str(), false, check, nullptr);
}

// Whether the text can be a value of zypper's credentials file, which reads
// a value to its line's end and trims its blanks.
bool isCredentialsValue(const std::string& text) {
  // Inner blanks are fine: "p w" passes, " pw" does not. A line feed inside a value would start a
  // new line of the file. Empty text passes too, so a caller that needs a value tests for that
  // itself.
  return !has_control_byte(text) &&
         (text.empty() || (text.front() != ' ' && text.back() != ' '));
}

std::string credentialsPath(const std::string& name) {
  return std::string(ZypperConfigurator::kCredentialsDirectory) + "/" + name;
}

// Removes a credentials file; a failure is logged at level 1.
void removeCredentials(const std::string& name) noexcept {
  // An empty name stands for a repository without a login; going on would build a path that names
  // the directory itself.
  if (name.empty()) return;
  const std::string path = credentialsPath(name);
  // A file that is already gone counts as removed, which keeps a repeated removal of the same
  // repository quiet.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    LogStream(1) << "Warning: cannot remove " << path << ": " << std::strerror(errno) << std::endl;
  }
}

// "addrepo" with one retry after a "removerepo" of the alias.
void addRepository(const std::string& id, const std::string& url) {
  const std::string add = zypperAddRepoCommand(url, id);
  int status = 0;
  try {
    status = runZypper(add, false);
    if (status == 0) return;
    LogStream(2) << "Info: zypper return non-zero code: try to remove this ID and add it again.\n";
    // zypper refuses an alias it already knows, for instance one left by an interrupted run, so
    // the alias is cleared first. The returned status is not looked at: the second add decides.
    runZypper(zypperRemoveRepoCommand(id), true);
    status = runZypper(add, false);
  } catch (error& e) {
    // A command that could not be run ends with the same message and codes as one that zypper
    // refused twice, so callers meet one kind of failure.
    e.pushMessage(4, 1, 1, 2) << message("err_addrepo_zypper");
    throw;
  }
  if (status == 0) return;
  LogStream(3) << "DEBUG: Unable to add " << id << " to zypper: exit code is " << status << ".\n";
  throw error(4, 1, 1, 2) << message("err_addrepo_zypper");
}

}  // namespace

std::string zypperAddRepoCommand(const std::string& url, const std::string& id) {
  // The URL may hold "?" and "&", which a shell would interpret, so it must not go in unquoted.
  return "zypper addrepo -t rpm-md " + shell_operand(url) + " " + shell_operand(id);
}

std::string zypperRemoveRepoCommand(const std::string& id) {
  return "zypper removerepo " + shell_operand(id);
}

std::string zypperInfoArguments(const std::string& name) {
  // The C locale keeps the label "Version" untranslated, since zypperInfoVersion compares that
  // word; LC_ALL overrides whatever else the environment sets. The error output is dropped so that
  // only the answer is parsed.
  return "LANG=C LC_ALL=C zypper --non-interactive --no-gpg-checks info " + shell_operand(name) +
         " 2>/dev/null";
}

ZypperRepositoryLogin zypperRepositoryLogin(const std::string& url,
                                            const std::string& credentialsName) {
  ZypperRepositoryLogin login{url, std::string()};
  const UrlUserInformation information = urlUserInformation(url);
  // A URL with a user name but no password also leaves here unchanged, user name included.
  if (!information.hasPassword() || information.passwordOf(url).empty()) return login;
  // Decoding comes before the checks because an encoded blank or line feed, "%20" or "%0A", shows
  // only afterwards.
  const std::string user = percent_decode(information.user(url));
  const std::string password = percent_decode(information.passwordOf(url));
  if (user.empty() || !isCredentialsValue(user) || !isCredentialsValue(password)) {
    throw error(2, 1, 1, 2) << boost::format(message("err_zypper_login")) %
                                   maskLocationPassword(url);
  }
  login.url = information.without(url);
  // With the name "ziradizi-3", a URL ending in "/repo" gains "?credentials=ziradizi-3", and one
  // ending in "/repo?a=1" gains "&credentials=ziradizi-3".
  login.url += (login.url.find('?') == std::string::npos ? "?" : "&");
  login.url += "credentials=" + credentialsName;
  login.credentials = "username=" + user + "\npassword=" + password + "\n";
  return login;
}

std::string zypperInfoVersion(const std::vector<std::string>& lines) {
  // The label must be a single word: "Version        : 1.2-3" gives "Version" and "1.2-3", while
  // "Installed Size : 5" does not match at all.
  Regexp expression("^([[:alpha:]]+) *: (.+)$", true);
  std::string version;
  for (const std::string& line : lines) {
    LogStream(3) << "Zypper output: " << line << "\n";
    if (expression.matchSub(line) && expression.getMatch(1) == "Version") {
      version = expression.getMatch(2);
    }
  }
  return version;
}

// ---- Repo

ZypperConfigurator::Repo::Repo(const std::string& id, const std::string& url,
                               const std::string& credentialsName)
    : id_(id) {
  LogStream(3) << "DEBUG: try to add " << id << " to zypper repos.\n";
  const ZypperRepositoryLogin login = zypperRepositoryLogin(url, credentialsName);
  // The file has to exist before addrepo runs, because the URL given to zypper already refers to
  // it.
  if (!login.credentials.empty()) {
    const std::string path = credentialsPath(credentialsName);
    if (!fileops::exists(kCredentialsDirectory)) fileops::create_directory(kCredentialsDirectory);
    LogStream(1) << "write the login of the repository " << id << " to " << path << std::endl;
    fileops::write_private_file(path, login.credentials, 0600);
    // Set only after the write, so it stays empty for a repository without a login and
    // removeCredentials then does nothing.
    credentialsName_ = credentialsName;
  }
  try {
    addRepository(id, login.url);
  } catch (...) {
    // The repository is not recorded: nothing else removes its login.
    removeCredentials(credentialsName_);
    throw;
  }
}

// Each outcome, a bad status or an exception, ends in a log line and falls through to the removal
// of the login. An exception that escaped would end the program, as the method is noexcept. The
// object is left unchanged, so a second call repeats both steps.
void ZypperConfigurator::Repo::remove() const noexcept {
  try {
    const int status = runZypper(zypperRemoveRepoCommand(id_), false);
    if (status != 0) {
      LogStream(1) << "Warning: zypper removerepo " << id_ << " failed with exit code " << status
                   << "; the repository stays configured." << std::endl;
    }
  } catch (const error& e) {
    LogStream(1) << "Warning: zypper removerepo " << id_ << " failed: " << e.getText()
                 << "; the repository stays configured." << std::endl;
  } catch (...) {
    LogStream(1) << "Warning: zypper removerepo " << id_
                 << " failed; the repository stays configured." << std::endl;
  }
  // The login goes whatever zypper did: a repository left configured
  // cannot read it any more, but no password stays behind.
  removeCredentials(credentialsName_);
}

// ---- The configurator

const char ZypperConfigurator::kZypperPath[] = "/usr/bin/zypper";
const char ZypperConfigurator::kVendorFile[] = "/etc/zypp/vendors.d/holvantis.vendor";
const char ZypperConfigurator::kVendorText[] = "[main]\nvendors = holvantis,lumrod\n";
const char ZypperConfigurator::kCredentialsDirectory[] = "/etc/zypp/credentials.d";
// removeStrayCredentials recognises files by this prefix alone; after a change of it, files left
// under the old one are no longer found.
const char ZypperConfigurator::kCredentialsPrefix[] = "ziradizi-";

ZypperConfigurator::ZypperConfigurator(const std::string& /*source*/, SourceManager* sourceManager,
                                       Repository* repository, const RunSettings& settings)
    : sourceManager_(sourceManager), repository_(repository), settings_(settings) {}

// The same pass serves both cases, since addRepositories acts only on the differences from the
// record.
void ZypperConfigurator::doReconfigure() { doConfigureSystem(); }

InstallerPtr ZypperConfigurator::createInstaller(ComponentManager* componentManager) {
  const checked_pointer<Repository> repository(repository_);
  return makeInstaller<InstallZypper>(repository_, componentManager, this, settings_);
}

void ZypperConfigurator::checkZypper() {
  if (!fileops::exists(kZypperPath)) throw error(4, 1, 1, 2) << message("err_zypper_not_found");
  const Package* zypper = checked_pointer<Repository>(repository_)->findSystemPackage(intern("zypper"));
  // Version 0.11.6 itself is accepted; only older ones are refused.
  if (zypper != nullptr && zypper->getVersion() < Version("0.11.6")) {
    ErrorReportStream(2) << "Info: zypper version is " << zypper->getVersion().getVersion() << "\n";
    throw error(4, 1, 1, 2) << message("err_zypper_version_unsupported");
  }
  LogStream(2) << "Notice: seems zypper is ready to use\n";
}

std::vector<std::string> ZypperConfigurator::repositoryIds() const {
  std::vector<std::string> ids;
  for (const std::shared_ptr<Repo>& repo : repos_) ids.push_back(repo->id());
  return ids;
}

Package* ZypperConfigurator::findPackage(const std::string& name) {
  // The lambda holds `name` by reference, so it must not be kept beyond this call. The program is
  // "env" because the arguments begin with variable assignments.
  return lookUpToolPackage(name, "zypper", "package_from_zypper_info", [&name] {
    return zypperInfoVersion(getCommandOutput("env", zypperInfoArguments(name)));
  });
}

void ZypperConfigurator::doConfigureSystem() {
  writeVendorFile();
  LogStream(0) << message("process_configure_zypper_sources") << "\n";
  try {
    addRepositories();
  } catch (...) {
    // The holder restores only a configured configurator: the product
    // repositories of a failed first configure would stay in zypper.
    if (!isConfigured()) removeAll();
    // When a later pass fails, the record stays, including what that pass had added, so that a
    // restore can still remove it.
    throw;
  }
}

void ZypperConfigurator::writeVendorFile() {
  const std::string directory = fileops::dirname(kVendorFile);
  if (!fileops::exists(directory)) fileops::create_directory(directory);
  // Without the file zypper may refuse vendor changes later, but the
  // installation can go on: only a warning.
  std::FILE* out = std::fopen(kVendorFile, "we");
  // errno is taken at once, before another call can overwrite it.
  int err = out == nullptr ? errno : 0;
  if (out != nullptr) {
    const std::size_t size = std::strlen(kVendorText);
    if (std::fwrite(kVendorText, 1, size, out) != size) err = errno;
    // Buffered text may reach the disk only at the close, so a full disk can show up here first.
    // An earlier write error is kept, as it is the cause.
    if (std::fclose(out) != 0 && err == 0) err = errno;
  }
  if (err != 0) {
    LogStream(1) << "Warning: cannot write " << kVendorFile << ": " << std::strerror(err)
                 << std::endl;
  }
}

void ZypperConfigurator::addRepositories() {
  const checked_pointer<SourceManager> sources(sourceManager_);
  // This must precede the adding: the numbering starts at 1 again with each configurator, so a
  // leftover "ziradizi-1" could share its name with a new file.
  removeStrayCredentials();
  // The aliases wanted now; they serve to detect duplicates here and to find dropped repositories
  // below.
  std::set<std::string> pass;
  for (const ProductRepository& product : productRepositories(sources->sources)) {
    const std::string& id = product.id;
    if (!pass.insert(id).second) {
      throw error(1, 1, 1, 3)
          << "Unable to configure sources to zypper: Used Release and Addons have not uniq IDs.";
    }
    // Only the alias is compared, so a recorded repository keeps the URL it was added with.
    const bool recorded = std::any_of(repos_.begin(), repos_.end(),
                                      [&id](const std::shared_ptr<Repo>& r) { return r->id() == id; });
    if (recorded) continue;
    // The number advances for repositories without a login too: if the first has none and the
    // second has one, the file is "ziradizi-2". When the constructor throws, nothing is appended.
    repos_.push_back(std::make_shared<Repo>(
        id, product.url, kCredentialsPrefix + std::to_string(nextCredentials_++)));
  }
  // A repository whose source was dropped (a lazy addon switched off) does
  // not stay in zypper for the rest of the run.
  std::vector<std::shared_ptr<Repo>> kept;
  // Reached only when all additions succeeded. With a and b recorded and b and c wanted, c has
  // been added by now, a is removed, and b, c remain in that order.
  for (const std::shared_ptr<Repo>& repo : repos_) {
    if (pass.count(repo->id()) != 0) {
      kept.push_back(repo);
    } else {
      repo->remove();
    }
  }
  repos_.swap(kept);
}

void ZypperConfigurator::removeStrayCredentials() const {
  DIR* directory = ::opendir(kCredentialsDirectory);
  if (directory == nullptr) return;
  std::set<std::string> used;
  for (const std::shared_ptr<Repo>& repo : repos_) used.insert(repo->credentialsName());
  // Names are gathered first and deleted after the directory is closed, so the listing does not
  // change while it is being read.
  std::vector<std::string> stray;
  const std::string prefix = kCredentialsPrefix;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) == 0 && used.count(name) == 0) stray.push_back(name);
  }
  ::closedir(directory);
  for (const std::string& name : stray) {
    LogStream(1) << "remove " << credentialsPath(name) << ", which an earlier run left" << std::endl;
    removeCredentials(name);
  }
}

void ZypperConfigurator::removeAll() noexcept {
  for (const std::shared_ptr<Repo>& repo : repos_) repo->remove();
  repos_.clear();
}

void ZypperConfigurator::doRestoreSystem() {
  LogStream(0) << message("process_restore_zypper_sources") << "\n";
  // Unlike in removeAll the entries stay recorded, so repositoryIds still lists them after a
  // restore.
  for (const std::shared_ptr<Repo>& repo : repos_) repo->remove();
}
