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

// The version that "zypper info" output lines give (the last "Version"
// line's value), "" when none does. Logs each line at level 3.
std::string zypperInfoVersion(const std::vector<std::string>& lines);

class ZypperConfigurator : public SystemSpecificConfigurator {
 public:
  static const char kZypperPath[];
  static const char kVendorFile[];
  static const char kVendorText[];

  // One repository that this configurator added to zypper. Building one
  // adds it ("addrepo", with one retry after a "removerepo" of the alias);
  // destroying one leaves zypper alone.
  class Repo {
   public:
    // Throws "err_addrepo_zypper" (4, 1, 1, 2) when zypper refuses twice
    // or cannot be run.
    Repo(const std::string& id, const std::string& url);
    // "zypper removerepo <id>"; a failure is logged at level 1, never thrown.
    void remove() const noexcept;
    const std::string& id() const { return id_; }

   private:
    std::string id_;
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

  SourceManager* sourceManager_;
  Repository* repository_;
  const RunSettings settings_;
  std::vector<std::shared_ptr<Repo>> repos_;
};

#endif
