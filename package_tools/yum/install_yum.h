#ifndef ZIRADIZI_PACKAGE_TOOLS_YUM_INSTALL_YUM_H
#define ZIRADIZI_PACKAGE_TOOLS_YUM_INSTALL_YUM_H

// `InstallYum`: the installer of the systems whose package tool is yum.
// Created by `YumConfigurator::createInstaller` once the repository file
// holds the product sections (`YumConfigurator::repoIds`).
//
// It hands the package names (never versions) to the yum helper program
// "/usr/local/trv/bin/yum_install" with the product sections enabled.
// resolveAll lists the selection's packages and runs the helper in solve
// mode ("-s"): each package that yum would remove ("- " answer lines)
// joins the resolved list as a remover (`Repository::addRemoverFor`), so
// that the package-set checks see it. install runs the bootstrapper
// packages and the "prep" actions, one perform run ("-p") of the helper
// over the whole list, then the "post" actions; a failed main run runs the
// "pkgs" "rollback" actions. yum fetches the packages itself. Only a helper
// that exits with status 0 has succeeded.
//
// It lives beside its configurator, the yum one, which makes it.

#include <set>
#include <string>

#include "installers/installer.h"

// The names that a solve answer removes: the rest of every line that
// begins with "- " when it can be a package name (not empty, no blank or
// control character; another is logged at level 1 and passed over);
// every other line says nothing.
std::set<std::string> yumSolveRemovals(const std::string& answer);

// The helper's command line over the enabled sections `repoIds`, the mode
// ("-s" or "-p"), the log file ("" leaves "-l" out) and the names: every
// value passed through shell_operand.
std::string yumHelperCommand(const std::set<std::string>& repoIds, const std::string& mode,
                             const std::string& logFile, const std::set<std::string>& install,
                             const std::set<std::string>& remove);

class InstallYum : public Installer {
 public:
  InstallYum(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator, const RunSettings& settings);

  // Throws "err_pkginst_yum" (6, 1, 3, 3) when the solve run fails, after
  // the error report block "Yum failed to resolve packages:".
  const cpkgs_t& resolveAll() override;
  // `systemOnly` changes nothing: the actions run and every package goes to
  // yum.
  void install(bool systemOnly) override;
  // One perform run of the helper over the packages. A failure gets
  // "err_pkginst_yum_exec" on top and the report block "Yum failed to
  // install packages:", unless the run was cancelled.
  void installPackages(cpkgs_t& packages, bool systemOnly) override;

  // The names of a package list: a dummy remover's first obsoleted name
  // goes to `remove`, every other package's name to `install`.
  static void splitPackageNames(const cpkgs_t& packages, std::set<std::string>& install,
                                std::set<std::string>& remove);
  // The helper's command line: "-e" for each section of the configurator's
  // `repoIds`, the mode, "-l" with the log file (left out while no log file
  // is open), "-i" for each install name, "-r" for each remove name. A
  // configurator that is not a `YumConfigurator` is the internal error of
  // InstallYum, line 115.
  std::string makeHelperCommand(const std::string& mode, const std::set<std::string>& install,
                                const std::set<std::string>& remove) const;
};

#endif
