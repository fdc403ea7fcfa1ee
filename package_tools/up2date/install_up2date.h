#ifndef ZIRADIZI_PACKAGE_TOOLS_UP2DATE_INSTALL_UP2DATE_H
#define ZIRADIZI_PACKAGE_TOOLS_UP2DATE_INSTALL_UP2DATE_H

// `InstallUp2date`: the installer of registered Red Hat systems before
// release 5, through the command-line up2date client. Created by
// `Up2dateConfigurator::createInstaller` once the product directories are
// in up2date's sources.
//
// resolveAll only lists the selection's packages (the bootstrapper
// packages first): up2date resolves and downloads. install runs the
// bootstrapper packages and the "prep" actions, then up2date over the whole
// list, then the "post" actions; a failed installation runs the "pkgs"
// "rollback" actions. Each installation is at most two runs of
// "up2date-nox": the ordinary packages, then the product's update and
// hot-fix packages. Only names are passed, never versions.
//
// It lives beside its configurator, the up2date one, which makes it.

#include <string>

#include "installers/installer.h"

// Whether the name begins with "trv-updates" or "trv-hotfix": such packages
// go to up2date in the second run.
bool isUp2dateUpdatePackage(const std::string& name);

// The package arguments of one up2date run: the names of the ordinary
// packages of the list (`updates` false) or of its update packages (true),
// in list order, each passed through shell_operand and followed by a blank.
std::string up2datePackageArguments(const cpkgs_t& packages, bool updates);

// The up2date command line over the arguments: "up2date-nox --nosig -- "
// followed by them ("--": a name is never taken for an option).
std::string up2dateCommand(const std::string& arguments);

class InstallUp2date : public Installer {
 public:
  InstallUp2date(Repository* repository, ComponentManager* componentManager,
                 SystemSpecificConfigurator* configurator, const RunSettings& settings);

  // Once per installer: a second call is the internal error of
  // InstallUp2date, line 29.
  const cpkgs_t& resolveAll() override;
  // Prep actions, the packages, post actions whatever `systemOnly` says; no
  // download.
  void install(bool systemOnly) override;
  // The two up2date runs over `packages` (the second only when the first
  // succeeded); throws "err_pkginst_up2date" (6, 1, 3, 3) when a run fails,
  // and tops a runner's error with "err_pkginst_up2date_exec". Unless the
  // run was cancelled, the failure goes to the error report with the
  // command, its status and its output.
  void installPackages(cpkgs_t& packages, bool systemOnly) override;
};

#endif
