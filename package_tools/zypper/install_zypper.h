#ifndef ZIRADIZI_PACKAGE_TOOLS_ZYPPER_INSTALL_ZYPPER_H
#define ZIRADIZI_PACKAGE_TOOLS_ZYPPER_INSTALL_ZYPPER_H

// `InstallZypper`: the installer of SuSE systems, through zypper. Created by
// `ZypperConfigurator::createInstaller` once the product repositories are
// zypper repositories.
//
// resolveAll lists the selection's packages and asks zypper for a dry run
// with XML output (the file "rk3_zypper_output.xml" in a private directory
// "/tmp/rk3_zypper_XXXXXX" of the run): the packages of its
// install summary that the list lacks join it as update packages, the ones
// it would remove as removers (`Repository::addRemoverFor`), so that the
// package-set checks see them. install runs the bootstrapper packages and
// the "prep" actions, one zypper installation of the whole list with the
// components' removals, then the "post" actions; a failed installation runs
// the "pkgs" "rollback" actions. zypper fetches the packages itself.
//
// It lives beside its configurator, the zypper one, which makes it.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/tinybind.h"
#include "installers/installer.h"

namespace fileops {
class PrivateDirectory;
}

// Merges the lists of zypper's "install-summary" element into a resolved
// list. Packages of type "package" only; an install entry whose name the
// list already holds is passed over, any other becomes an update package
// ('u', the entry's edition as version) owned by `owned`; a remove entry
// appends the repository's remover of the name unless the list holds it
// already.
// Logs every package it appends at level 2.
class ZypperSummaryMerger {
 public:
  enum Mode { kInstall = 0, kRemove = 1 };

  ZypperSummaryMerger(cpkgs_t& resolved, Repository& repository,
                      std::vector<std::unique_ptr<Package>>& owned);
  // The eight lists, in zypper's order: "to-install", "to-remove",
  // "to-upgrade", "to-downgrade", "to-upgrade-change-arch",
  // "to-downgrade-change-arch", "to-reinstall", "to-change-arch".
  void merge(const tinybind::ConstElement& summary);
  // One list of the summary; nothing when the summary has none. A mode
  // other than kInstall and kRemove is the internal error of InstallZypper,
  // line 189.
  void collectSolvables(const tinybind::ConstElement& summary, const std::string& list, int mode);

 private:
  cpkgs_t& resolved_;
  Repository& repository_;
  std::vector<std::unique_ptr<Package>>& owned_;
  // The interned names the list holds.
  std::unordered_set<const char*> listed_;
};

// The texts of a failed dry run's answer, in document order: each
// "message" element's text and each "prompt" element's "description" text,
// all text nodes of an element joined ("" when it has none).
std::vector<std::string> zypperAnswerMessages(const tinybind::ConstElement& stream);

class InstallZypper : public Installer {
 public:
  // The dry run's output kOutputName goes into a directory made from
  // kOutputDirectoryPattern (fileops::PrivateDirectory), so that nothing
  // another user put in /tmp redirects it or stops the run.
  static const char kOutputDirectoryPattern[];
  static const char kOutputName[];

  InstallZypper(Repository* repository, ComponentManager* componentManager,
                SystemSpecificConfigurator* configurator, const RunSettings& settings);
  // Removes the dry run's output with its directory once an installation
  // succeeded (a failure is only logged); otherwise both stay for the
  // administrator to read, and a level-1 line names the file ("The zypper
  // output stays in the file <path>").
  ~InstallZypper() override;

  const cpkgs_t& resolveAll() override;
  void install(bool systemOnly) override;
  // One zypper installation of the packages, without the components'
  // removals; nothing when they give no argument.
  void installPackages(cpkgs_t& packages, bool systemOnly) override;

  // The package arguments of a zypper command: each package name (a remover
  // stands for "-" and the name it obsoletes), then "-" and each name of
  // `removals`; every argument passed through shell_operand and followed by
  // a blank.
  static std::string packageArguments(const cpkgs_t& packages,
                                      const std::vector<std::string>& removals);
  // The two zypper command lines over the arguments ("--verbose " after
  // "zypper " with `debug`); "-- " keeps a leading removal from being read
  // as options.
  static std::string dryRunCommand(const std::string& arguments, bool debug);
  static std::string installCommand(const std::string& arguments, bool debug);

  bool installed() const { return installed_; }
  // The file of the last dry run's output ("" before the first).
  const std::string& outputPath() const { return outputPath_; }

 private:
  // The dry run's output stored in a new outputPath_; returns zypper's
  // status.
  int runDryRun(const std::string& command);
  // Loads outputPath_ and merges the summary, or reports the failed dry run.
  void readDryRun(const std::string& command, int status);
  void runInstall(const cpkgs_t& packages, bool withRemovals);

  bool installed_ = false;
  std::unique_ptr<fileops::PrivateDirectory> outputDirectory_;
  std::string outputPath_;
  // The packages that the summary added to the resolved list.
  std::vector<std::unique_ptr<Package>> summarized_;
};

#endif
