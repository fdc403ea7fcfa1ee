#ifndef ZIRADIZI_PACKAGE_TOOLS_ZYPPER_ZYPPER_CONFIGURATOR_H
#define ZIRADIZI_PACKAGE_TOOLS_ZYPPER_ZYPPER_CONFIGURATOR_H

// `ZypperConfigurator`: the configurator of zypper on SuSE from 11.0.
//
// configure writes the vendor file "/etc/zypp/vendors.d/holvantis.vendor"
// (it stays after the run) and adds one rpm-md repository per build and
// thirdparty directory of the loaded builds, aliased "<release id>-dist"
// and "<release id>-thirdparty" (package_tools/rpm_repositories/rpm_tools.h);
// update directories are never given to zypper. A later pass
// (reconfigure) adds only new aliases and removes the repositories whose
// sources were dropped. A first configure that fails removes what it added
// before the error leaves. restore removes every
// recorded repository (again at a second restore). Package look-ups ask
// "zypper info"; the installer is `InstallZypper`.
//
// The repository files and zypper's command lines are every local user's
// to read: a repository URL given to zypper never carries a password. The
// login of a product URL goes to a credentials file of its repository's own,
// "/etc/zypp/credentials.d/ziradizi-<n>", root's alone (mode 0600, made anew
// without following what stood at its name), which the URL names
// ("?credentials=ziradizi-<n>"; zypperRepositoryLogin): written before the
// repository is added and removed with it (a failed or cancelled add
// included), whether zypper's removal succeeds or not. Each pass first
// removes such files that no recorded repository uses: those that an
// interrupted run left.
//
// The source manager and the repository are not owned.

#include <memory>
#include <string>
#include <vector>

#include "installers/run_settings.h"
#include "packages/system_specific_configurator.h"

class Repository;
class SourceManager;

// The zypper command lines of the configurator, every value passed through
// shell_operand.
std::string zypperAddRepoCommand(const std::string& url, const std::string& id);
std::string zypperRemoveRepoCommand(const std::string& id);
// The look-up's arguments after "env" (its program).
std::string zypperInfoArguments(const std::string& name);

// How zypper gets the login of a product repository's URL `url`: the URL it
// is given, without the user information (urlUserInformation) and naming
// the credentials file `credentialsName` in its query, and that file's text
// ("username=<user>\npassword=<password>\n", both percent-decoded). A URL
// whose user information holds no password, or an empty one, is given as
// it is and needs no file (`credentials` ""). A login that the file cannot
// hold, which reads a line for a value and trims its blanks (an empty user
// name, a control byte, or a blank at the start or the end of the user name
// or the password, which the URL may carry percent-encoded), is refused
// with "err_zypper_login" (2, 1, 1, 2) naming the URL with its password
// masked.
struct ZypperRepositoryLogin {
  std::string url;
  std::string credentials;
};
ZypperRepositoryLogin zypperRepositoryLogin(const std::string& url,
                                            const std::string& credentialsName);

// The version that "zypper info" output lines give (the last "Version"
// line's value), "" when none does. Logs each line at level 3.
std::string zypperInfoVersion(const std::vector<std::string>& lines);

class ZypperConfigurator : public SystemSpecificConfigurator {
 public:
  static const char kZypperPath[];
  static const char kVendorFile[];
  static const char kVendorText[];
  static const char kCredentialsDirectory[];
  // The names of the credentials files begin with it.
  static const char kCredentialsPrefix[];

  // One repository that this configurator added to zypper. Building one
  // writes the credentials file `credentialsName` when the URL has a
  // login, then adds it ("addrepo", with one retry after a "removerepo" of
  // the alias); destroying one leaves zypper alone.
  class Repo {
   public:
    // Throws "err_zypper_login" for a login the file cannot hold, the file
    // error when the file cannot be written, and "err_addrepo_zypper"
    // (4, 1, 1, 2) when zypper refuses twice or cannot be run; the file is
    // gone when it throws.
    Repo(const std::string& id, const std::string& url, const std::string& credentialsName);
    // "zypper removerepo <id>", then the credentials file goes; a failure
    // is logged at level 1, never thrown.
    void remove() const noexcept;
    const std::string& id() const { return id_; }
    // The name of its credentials file, "" without one.
    const std::string& credentialsName() const { return credentialsName_; }

   private:
    std::string id_;
    std::string credentialsName_;
  };

  // `source` (the update source) is not used. Touches nothing.
  ZypperConfigurator(const std::string& source, SourceManager* sourceManager,
                     Repository* repository, const RunSettings& settings);

  InstallerPtr createInstaller(ComponentManager* componentManager) override;
  // Throws "err_zypper_not_found" without "/usr/bin/zypper", and
  // "err_zypper_version_unsupported" (4, 1, 1, 2) when the installed "zypper"
  // package is older than 0.11.6 (no such package: no check).
  void checkZypper();

  // The aliases of the recorded repositories, in the order they were added.
  std::vector<std::string> repositoryIds() const;

 protected:
  void doReconfigure() override;
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;

 private:
  void writeVendorFile();
  void addRepositories();
  // Removes every recorded repository and empties the record.
  void removeAll() noexcept;
  // Removes the credentials files that no recorded repository uses.
  void removeStrayCredentials() const;

  SourceManager* sourceManager_;
  Repository* repository_;
  const RunSettings settings_;
  std::vector<std::shared_ptr<Repo>> repos_;
  // The number in the name of the next credentials file.
  unsigned nextCredentials_ = 1;
};

#endif
