#ifndef ZIRADIZI_INSTALLERS_INSTALLER_H
#define ZIRADIZI_INSTALLERS_INSTALLER_H

// `Installer`: the abstract base of the package installers, one per package
// tool. The flows call, in this order: resolveAll, checkPackageSet,
// resolvedListHasKernel, install; the disk-space check reads the space the
// resolved list needs.
//
// The install run (`install`):
//   1. downloads the resolved list;
//   2. installPrep: the bootstrapper packages, then the components' "prep"
//      actions;
//   3. installPackages: the package stage, which installs the list in small
//      dependency-ordered groups, one installGroup call each: an rpm command
//      line (with a test run first), a librpm transaction for a group that
//      also removes packages, or "sh" for a shell-script package;
//   4. installPost: the components' "post" actions.
// When the package stage fails with an `error`, the components' "pkgs"
// "rollback" actions run in place of the post actions.
//
// checkPackageSet stops the run before anything is downloaded when the
// resolved set would remove a held package, replace a held installed package
// by another version, or downgrade an installed package. Hold patterns are
// POSIX extended expressions matched anywhere in the name (unanchored unless
// they say so); installed packages ('s') of the list are not checked.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "installers/run_settings.h"
#include "packages/package.h"
#include "packages/system_specific_configurator.h"

class ComponentManager;
class PkgManager;
class ProductsProgress;
class Repository;
class SystemSpecificConfigurator;

// A new installer of type T, with the deleter that InstallerPtr carries.
template <typename T, typename... Args>
InstallerPtr makeInstaller(Args&&... args);

class Installer {
 public:
  // None of the three pointers is owned; the run's settings are copied.
  // Creates the run's ProductsProgress, which the installer owns.
  Installer(Repository* repository, ComponentManager* componentManager,
            SystemSpecificConfigurator* configurator, const RunSettings& settings);
  virtual ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // Resolves the package set of the selected components.
  virtual const cpkgs_t& resolveAll() = 0;
  // Checks the resolved set against the hold-package patterns and the
  // installed versions; throws "err_rmhold", "err_downgrade" or
  // "err_hold_replace" (class 5) at the first violation.
  virtual void checkPackageSet(const std::vector<std::string>& holdPatterns);
  // Downloads, prepares and installs, running the components' actions;
  // `systemOnly`: only the system packages the products need (no build
  // packages, no prep or post actions).
  virtual void install(bool systemOnly);
  // Installs one group formed by installPackages; throws `error` when the
  // group could not be installed (the details go to the error report).
  virtual void installGroup(const cpkgs_t& group);
  // The bootstrapper packages, then the "prep" actions; throws
  // "err_prep_actions_failed" when an action failed (after the rollback).
  virtual void installPrep();
  // The package stage: installs `packages` in dependency order, one group at
  // a time, updating the repository's picture of the installed system after
  // each group.
  virtual void installPackages(cpkgs_t& packages, bool systemOnly);
  // The "post" actions; throws "err_post_actions_failed" when one failed.
  virtual void installPost();

  // Whether packages go through the container agent (its installer says
  // so): micro-updates then apply only to the product version installed.
  virtual bool isContainerAgent() const { return false; }

  // True when the resolved list holds a kernel package that is not
  // installed yet.
  bool resolvedListHasKernel() const;
  // Disk space the resolved set needs, in kilobytes (0 before resolveAll).
  int getRequiredSpace() const { return requiredSpace; }
  const cpkgs_t& getResolvedList() const { return resolvedList; }

  // The run's settings the installer was made with.
  const RunSettings& settings() const { return runSettings; }

 protected:
  // The resolution shared by the script-package and the RPM installer:
  // reads the repository in full, lists the packages of the selection into
  // resolvedList, and when there are any, resolves their dependencies with
  // the resolver and sets requiredSpace from the build and update packages'
  // sizes. Resolver errors pass unchanged.
  const cpkgs_t& resolveSelection();
  // The resolver that the installers run over resolvedList: mode 1, the
  // "upgrade-system-packages" option, the running system's architecture.
  std::unique_ptr<PkgManager> selectionResolver();
  // The package stage (installPackages) over the resolved list; when it
  // fails, the components' "pkgs-failure" actions run before the error
  // passes on.
  void installResolvedPackages(bool systemOnly);
  // The kilobytes that byte totals of build and update packages need, each
  // total rounded down on its own; summed in 64 bits and clamped to what
  // requiredSpace holds.
  static int requiredKilobytes(std::uint64_t buildBytes, std::uint64_t updateBytes);

  // Fills `group` with the next packages to install together: the first
  // package of `installList` not installed yet, whose resolution in
  // `tinyRepository` needs nothing else still to install (with its
  // same-version twin), or else the dependency closure that must go in one
  // step. `installList` must hold a package whose type is not 's'.
  void prepareInstallStep(cpkgs_t& group, const cpkgs_t& installList,
                          Repository& tinyRepository);
  // After `group` was installed: marks the packages it obsoletes or
  // replaces with a newer version as removed and takes them out of the
  // main repository, and marks the group's packages installed ('s').
  void updateSystemRepository(const cpkgs_t& group);

  Repository* repository;
  ComponentManager* componentManager;
  SystemSpecificConfigurator* configurator;
  cpkgs_t bootstrapperPackages;
  cpkgs_t resolvedList;
  int requiredSpace = 0;
  std::unique_ptr<ProductsProgress> productsProgress;
  // "upgrade-system-packages" for every resolver, "debug" for "-v" on the
  // rpm command lines; the tool installers read their own parts.
  const RunSettings runSettings;

 private:
  // The steps of prepareInstallStep: one pass over the group, which says
  // whether the group is ready, and the resolution of one examined package
  // (with its twin `partner`, may be null).
  bool examineStepGroup(cpkgs_t& group, const cpkgs_t& installList, Repository& tinyRepository);
  cpkgs_t resolveStepPackage(const Package* package, const Package* partner,
                             const cpkgs_t& installList, Repository& tinyRepository);
  // The command of a group that does not go to the librpm transaction
  // (steps of installGroup), and the state the error report shows.
  void runGroupCommand(const cpkgs_t& group);
  std::string lastCommand;
  int lastStatus = -1;
};

template <typename T, typename... Args>
InstallerPtr makeInstaller(Args&&... args) {
  return InstallerPtr(new T(std::forward<Args>(args)...), [](Installer* installer) { delete installer; });
}

#endif
