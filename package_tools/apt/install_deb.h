#ifndef ZIRADIZI_PACKAGE_TOOLS_APT_INSTALL_DEB_H
#define ZIRADIZI_PACKAGE_TOOLS_APT_INSTALL_DEB_H

// `InstallDeb`: the installer of Debian and Ubuntu, through APT. Created by
// `DebianAPTConfigurator::createInstaller` once APT points at the product
// repositories.
//
// resolveAll lists the selection's packages and completes the list from
// APT's own plan ("apt-get --just-print install ..."): the packages APT
// would add or upgrade become update packages, the ones it would remove
// removers (`Repository::addRemoverFor`), so that the package-set checks
// see them. install runs the bootstrapper packages and the "prep" actions,
// one non-interactive apt-get installation of the whole list (build
// packages pinned to their versions), then the "post" actions; a failed
// installation runs the "pkgs" "rollback" actions. The Java licence
// questions are answered through debconf first. apt-get downloads the
// packages itself.
//
// It lives beside the APT configurator, which makes it and whose type and
// cdrom note of the policy check it needs.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/regexp.h"
#include "installers/installer.h"

class AptCommandRunner;
class DebianAPTConfigurator;

// Reads the lines (or the pieces of longer lines) of an "apt-get
// --just-print" plan into `resolved`: a package APT installs or configures
// that the list does not name yet becomes an update package of the planned
// version (owned by `owned`); a removal appends the repository's remover
// of the name unless the list holds it already. Logs every line and every
// match.
class AptPlanReader {
 public:
  AptPlanReader(cpkgs_t& resolved, Repository& repository,
                std::vector<std::unique_ptr<Package>>& owned);
  void piece(const std::string& text);

 private:
  void add(const std::string& name, const std::string& version);
  void remove(const std::string& name);

  cpkgs_t& resolved_;
  Repository& repository_;
  std::vector<std::unique_ptr<Package>>& owned_;
  Regexp plan_;
  Regexp removal_;
  // The interned names the list holds.
  std::unordered_set<const char*> listed_;
};

class InstallDeb : public Installer {
 public:
  static const char kAptGetPath[];
  // The debconf answers file kAnswersName, made in a private directory
  // (fileops::PrivateDirectory) from kAnswersDirectoryPattern for the one
  // run of debconf-set-selections: nothing another user put in /tmp can
  // redirect or stop it. The directory goes after the run, unless debconf
  // refused the answers: then they stay there for a look.
  static const char kAnswersDirectoryPattern[];
  static const char kAnswersName[];

  // Fails with "err_deb_initobj" (3, 1, 1, 3) unless `configurator` is a
  // DebianAPTConfigurator, and with "err_no_apt" (4, 1, 1, 2) when nothing
  // is at `aptGetPath`. `answersDirectoryPattern` is the pattern of the
  // answers file's directory; `runner` runs the commands (the core's
  // runners when null).
  InstallDeb(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator, const RunSettings& settings,
             const std::string& aptGetPath = kAptGetPath,
             const std::string& answersDirectoryPattern = kAnswersDirectoryPattern,
             AptCommandRunner* runner = nullptr);

  const cpkgs_t& resolveAll() override;
  void install(bool systemOnly) override;
  // One apt-get installation of the packages; nothing when they name none.
  void installPackages(cpkgs_t& packages, bool systemOnly) override;

  // The apt-get command up to the action ("... -t '<release>*' ").
  std::string getAptGetCommand() const;
  // The packages as apt-get operands, each followed by a blank.
  static std::string makePackageList(const cpkgs_t& packages, bool systemOnly);

 private:
  void setJavaDebconfSelections();
  // The report of a failed plan, then "err_installation_stopped".
  [[noreturn]] void planningFailed(const error& failure, const std::string& command,
                                   const std::string& output);

  DebianAPTConfigurator* apt_;
  std::string answersDirectoryPattern_;
  AptCommandRunner* runner_;
  // The packages that APT's plan added to the resolved list.
  std::vector<std::unique_ptr<Package>> planned_;
};

#endif
