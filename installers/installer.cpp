#include "installers/installer.h"

#include <limits>

#include <sys/stat.h>

#include <cstdint>
#include <sstream>

#include <boost/format.hpp>

#include "core/checked_pointer"
#include "core/error.h"
#include "components/bootstrapper.h"
#include "components/component_manager.h"
#include "core/exec_cmd.h"
#include "core/opsys.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/regexp.h"
#include "core/shell_quote.h"
#include "error_reports/error_report_stream.h"
#include "installers/rpm_transaction.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/dependency.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"
#include "sources/download_stage.h"
#include "packages/rpm_package.h"
#include "packages/std_package.h"

namespace {

// How often the resolution of one package of a group is retried after the
// resolver black-listed something and asked to start again.
constexpr int kResolveAttempts = 100;

// Ends rpm's options on every command line before the package names and
// file paths.
const char kEndOfOptions[] = "-- ";

// A dummy package that stands for the removal of the package it obsoletes.
bool isRemover(const Package* package) {
  return package->getType() == 'd' && package->getObsolete(0) != nullptr;
}

// A dummy package that only carries requirements; it is never installed.
bool isRequirer(const Package* package) {
  return package->getType() == 'd' && package->getRequire(0) != nullptr;
}


// The first package of `installList`, other than `package`, with its name
// and an equal version that is not installed yet: another architecture's
// build of the same package, installed in the same step.
const Package* partnerOf(const Package* package, const cpkgs_t& installList) {
  for (const Package* other : installList) {
    if (other == package || other->getName() != package->getName()) continue;
    if (!other->hasVersion() || !package->hasVersion()) continue;
    if (!(other->getVersion() == package->getVersion())) continue;
    return other->getType() == 's' ? nullptr : other;
  }
  return nullptr;
}

bool contains(const cpkgs_t& list, const Package* package) {
  for (const Package* listed : list) {
    if (listed == package) return true;
  }
  return false;
}

// Whether the resolution of `package` (and its twin `partner`) needs a
// package not installed yet other than the two: then they cannot be
// installed on their own.
bool needsOtherPending(const cpkgs_t& necessaryList, const Package* package,
                       const Package* partner) {
  for (const Package* needed : necessaryList) {
    if (needed != package && needed != partner && needed->getType() != 's') return true;
  }
  return false;
}

// Adds to `group`, in their order, the packages of `necessaryList` not
// installed yet that it does not hold.
void addPendingPackages(cpkgs_t& group, const cpkgs_t& necessaryList) {
  for (const Package* package : necessaryList) {
    if (package->getType() == 's') continue;
    if (contains(group, package)) {
      LogStream(3) << "DEBUG: prepareInstallStep: " << printed(*package)
                   << " is already in installGroup.\n"
                   << std::endl;
    } else {
      LogStream(3) << "DEBUG: prepareInstallStep: add " << package->getFilename()
                   << " to installGroup" << std::endl;
      group.push_back(package);
    }
  }
}

// Every package file a command or the librpm child will open must be a
// regular file named by a path: a bare name would be looked up in the
// working directory, and whatever lies there would be installed as root.
void checkPackageFiles(const cpkgs_t& group, bool systemOnly = false) {
  for (const Package* package : group) {
    const char type = package->getType();
    if (type == 'd' || type == 's' || (systemOnly && type == 'b')) continue;
    const std::string& file = package->getFilename();
    struct stat status;
    if (file.find('/') == std::string::npos || ::stat(file.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
      throw error(4, 2, 1, 1) << boost::format(message("err_misfile")) % file;
    }
  }
}

}  // namespace

Installer::Installer(Repository* repository, ComponentManager* componentManager,
                     SystemSpecificConfigurator* configurator, const RunSettings& settings)
    : repository(repository),
      componentManager(componentManager),
      configurator(configurator),
      runSettings(settings) {
  LogStream(3) << "Installer::Installer: create ProductsProgress \n";
  productsProgress = std::make_unique<ProductsProgress>();
}

Installer::~Installer() = default;

void Installer::checkPackageSet(const std::vector<std::string>& holdPatterns) {
  LogStream(1) << "Check package set before installation" << std::endl;
  std::vector<Regexp> held;
  held.reserve(holdPatterns.size());
  for (const std::string& pattern : holdPatterns) held.emplace_back(pattern, false);
  const auto isHeld = [&held](const char* name) { return match_any(held, name); };

  const checked_pointer<Repository> packages(repository);
  for (const Package* candidate : resolvedList) {
    if (candidate->getType() == 's') continue;

    // A planned removal (a dummy remover carries the removed name as a
    // logical obsoletes entry) of a held package.
    for (std::size_t index = 0; candidate->getObsolete(index) != nullptr; ++index) {
      const auto* removed = dynamic_cast<const DependencyLogical*>(candidate->getObsolete(index));
      if (removed == nullptr || !isHeld(removed->getName())) continue;
      LogStream(1) << "Package " << removed->getName() << " cannot be removed"
                   << " because its name matches with one from holded packages regexpr list"
                   << std::endl;
      throw error(5, 1, 1, 1) << boost::format(message("err_rmhold")) % removed->getName();
    }

    const Package* installed = packages->findSystemPackage(candidate->getName());
    if (installed == nullptr || !candidate->hasVersion() || !installed->hasVersion()) continue;
    const int order = candidate->getVersion().compare(installed->getVersion());
    if (order < 0) {
      LogStream(1) << "Package " << printed(*candidate) << " is within installation list\n"
                   << "but newer package " << printed(*installed)
                   << " is already installed in system." << std::endl;
      throw error(5, 1, 1, 2) << boost::format(message("err_downgrade")) % installed->getName();
    }
    if (order != 0 && isHeld(installed->getName())) {
      LogStream(1) << "Package " << printed(*candidate) << " can't be upgraded"
                   << "  because installed package " << printed(*installed)
                   << " is holded (it's name matches with hold list regexpr)." << std::endl;
      throw error(5, 1, 1, 1) << boost::format(message("err_hold_replace")) % printed(*installed);
    }
  }
}

bool Installer::resolvedListHasKernel() const {
  for (const Package* package : resolvedList) {
    if (package->getType() != 's' && package->isKernel()) return true;
  }
  return false;
}

void Installer::installResolvedPackages(bool systemOnly) {
  try {
    installPackages(resolvedList, systemOnly);
  } catch (const error&) {
    LogStream(3) << "DEBUG: Bootstrapper::performPkgsFailureActions\n";
    Bootstrapper::performPkgsFailureActions(*checked_pointer<ComponentManager>(componentManager));
    throw;
  }
}

std::unique_ptr<PkgManager> Installer::selectionResolver() {
  PkgManager::Settings settings;
  settings.mode = 1;
  settings.upgradeSystemPackages = runSettings.upgradeSystemPackages;
  std::unique_ptr<PkgManager> resolver(new PkgManager(repository, resolvedList, settings));
  resolver->osArch = Opsys().getArch();
  return resolver;
}

const cpkgs_t& Installer::resolveSelection() {
  const checked_pointer<Repository> packages(repository);
  const checked_pointer<ComponentManager> components(componentManager);
  packages->getFullInfo();
  components->getPackagesToInstall(resolvedList, repository, configurator);
  if (resolvedList.empty()) return resolvedList;

  progressStep("searching_need_pkgs", message("searching_need_pkgs"));
  packages->resolveRequires();
  const std::unique_ptr<PkgManager> resolver = selectionResolver();
  resolver->findNecessaryPackages(false);

  PkgManager::Statistics statistics;
  resolver->getStatistics(statistics);
  requiredSpace = requiredKilobytes(statistics.buildSize, statistics.updatesSize);
  return resolvedList;
}

int Installer::requiredKilobytes(std::uint64_t buildBytes, std::uint64_t updateBytes) {
  const std::uint64_t total = buildBytes / 1024 + updateBytes / 1024;
  const std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  return static_cast<int>(total < largest ? total : largest);
}

// ---- The install run.

void Installer::install(bool systemOnly) {
  downloadPackages(resolvedList);
  // Every file the run will install is checked once the download is done,
  // so that a package left without its file stops the run before anything
  // is installed; each group checks its files again before its commands.
  checkPackageFiles(bootstrapperPackages, systemOnly);
  checkPackageFiles(resolvedList, systemOnly);

  progressStep("install_start", message("install_start"));
  if (!systemOnly) installPrep();

  installResolvedPackages(systemOnly);

  if (systemOnly) return;
  installPost();
}

void Installer::installPrep() {
  if (!bootstrapperPackages.empty()) installPackages(bootstrapperPackages, false);
  LogStream(3) << "installPrep: Perform PREP actions" << std::endl;
  if (!Bootstrapper::performActions(*checked_pointer<ComponentManager>(componentManager), "prep")) {
    throw error(4, 0, 2, 2) << message("err_prep_actions_failed");
  }
}

void Installer::installPost() {
  LogStream(3) << "installPost: Perform POST actions" << std::endl;
  if (!Bootstrapper::performActions(*checked_pointer<ComponentManager>(componentManager), "post")) {
    throw error(4, 0, 2, 2) << message("err_post_actions_failed");
  }
}

// ---- The install loop.

void Installer::installPackages(cpkgs_t& packages, bool systemOnly) {
  const checked_pointer<Repository> mainRepository(repository);

  // The groups are formed against the packages to install and the installed
  // system only: a small repository keeps each resolution small. It shares
  // the package objects, so a type set here is seen in the main one too.
  LogStream(2) << "Create tiny repository only with resolved list and system packages"
               << std::endl;
  Repository tinyRepository;
  // Resolving in the small repository rewrites the requirement lists of
  // the shared packages; whatever way the loop ends, the main repository
  // resolves them again before it next answers from them.
  struct RequiresGuard {
    Repository* main;
    ~RequiresGuard() { main->markRequiresStale(); }
  } requiresGuard{mainRepository.get()};
  for (const Package* package : resolvedList) {
    if (isRequirer(package)) continue;
    Package* shared = const_cast<Package*>(package);
    tinyRepository.addPackage(shared, shared->getSource());
  }
  for (Package* package : mainRepository->pkgList()) {
    if (package->getType() == 's') tinyRepository.addPackage(package, package->getSource());
  }
  tinyRepository.resolveRequires();
  // The listing names every package of the small repository: it is built
  // only when a sink takes it.
  if (Log::wanted(3)) {
    LogStream line(3);
    line << "Installer::installPackages: tiny repository following: \n"
         << "Number of packages: " << tinyRepository.pkgList().size() << "\n";
    for (const Package* package : tinyRepository.pkgList()) {
      line << "  " << package->getType() << " " << printed(*package) << "\n";
    }
    line << std::endl;
  }

  LogStream(3) << "installPackages: find non-system package to installation\n";
  cpkgs_t installList;
  for (const Package* package : packages) {
    if (package->getType() == 's' || isRequirer(package)) continue;
    if (systemOnly && package->getType() == 'b') continue;
    LogStream(3) << "  add to installList " << printed(*package) << std::endl;
    installList.push_back(package);
  }

  Progress::stage(Progress::kInst, static_cast<int>(installList.size()));
  ProductsProgress* progress = ProductsProgress::instance();

  auto pending = [&installList]() {
    for (const Package* package : installList) {
      if (package->getType() != 's') return true;
    }
    return false;
  };
  cpkgs_t group;
  while (pending()) {
    Progress::checkCancel();
    prepareInstallStep(group, installList, tinyRepository);
    try {
      installGroup(group);
    } catch (const error&) {
      if (progress != nullptr) {
        for (const Package* package : group) progress->set_progress(3, package->getName());
      }
      throw;
    }
    if (progress != nullptr) {
      for (const Package* package : group) progress->set_progress(3, package->getName());
    }
    updateSystemRepository(group);
  }
}

void Installer::prepareInstallStep(cpkgs_t& group, const cpkgs_t& installList,
                                   Repository& tinyRepository) {
  group.clear();
  for (const Package* package : installList) {
    if (package->getType() == 's') continue;
    group.push_back(package);
    LogStream(3) << "DEBUG: prepareInstallStep: add init package " << package->getFilename()
                 << std::endl;
    break;
  }
  if (group.empty()) throw internal_error("installer", 324);

  if (examineStepGroup(group, installList, tinyRepository)) return;
  // No package of the group stands alone: the step starts again from the
  // group's last package, and what a second pass forms from it is the step.
  LogStream(3) << "DEBUG: prepareInstallStep: !groupReady && !stepready: remove all except "
                  "last from installGroup, set stepReady flag"
               << std::endl;
  group.erase(group.begin(), group.end() - 1);
  LogStream(3) << "DEBUG: prepareInstallStep: now in installGroup only "
               << group.front()->getFilename() << std::endl;
  if (examineStepGroup(group, installList, tinyRepository)) return;
  LogStream(3) << "DEBUG: prepareInstallStep: stepReady, set groupReady too" << std::endl;
}

// One pass over `group` (which changes while the pass runs): a package whose
// resolution needs no other package still to install narrows the group to
// itself and its twin, and the group is then ready; any other package adds
// the packages still to install that its resolution needs. Returns whether
// the group is ready.
bool Installer::examineStepGroup(cpkgs_t& group, const cpkgs_t& installList,
                                 Repository& tinyRepository) {
  bool groupReady = false;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const Package* currPackage = group[i];
    const Package* currPackage2 = partnerOf(currPackage, installList);
    LogStream(3) << "DEBUG: prepareInstallStep: currPackage is " << currPackage->getFilename()
                 << std::endl;
    if (currPackage2 != nullptr) {
      LogStream(3) << "DEBUG: prepareInstallStep: currPackage2 is "
                   << currPackage2->getFilename() << std::endl;
    }

    const cpkgs_t necessaryList =
        resolveStepPackage(currPackage, currPackage2, installList, tinyRepository);
    if (!needsOtherPending(necessaryList, currPackage, currPackage2)) {
      LogStream(3) << "DEBUG: prepareInstallStep: there is no non-system packages in "
                      "necessaryList, push only currPackage in installGroup, set groupReady flag"
                   << std::endl;
      group.assign(1, currPackage);
      if (currPackage2 != nullptr) {
        group.push_back(currPackage2);
        LogStream(3) << "DEBUG: prepareInstallStep: add currPackage2 " << printed(*currPackage2)
                     << " to installGroup\n"
                     << std::endl;
      }
      LogStream(3) << "DEBUG: prepareInstallStep: groupReady = true; ( "
                      "installGroup.push_back(currPackage2) ) \n"
                   << std::endl;
      groupReady = true;
    } else {
      LogStream(3) << "DEBUG: prepareInstallStep: nonsystem_found = true;  (type != SYSTEM) \n"
                   << std::endl;
      LogStream(3) << "DEBUG: prepareInstallStep: there is non-system packages in "
                      "necessaryList, add all non-system packages to installGroup"
                   << std::endl;
      addPendingPackages(group, necessaryList);
    }
  }
  return groupReady;
}

// What installing `package` (with its twin `partner`, may be null) needs
// from `tinyRepository`, installed packages included. A fresh resolver per
// examined package; level 5 makes a requirement without a solution
// black-list its owner and restart at once, up to kResolveAttempts times.
cpkgs_t Installer::resolveStepPackage(const Package* package, const Package* partner,
                                      const cpkgs_t& installList, Repository& tinyRepository) {
  cpkgs_t necessaryList;
  PkgManager::Settings settings;
  settings.mode = 1;
  settings.upgradeSystemPackages = runSettings.upgradeSystemPackages;
  PkgManager resolver(&tinyRepository, necessaryList, settings);
  resolver.osArch = Opsys().getArch();
  resolver.level = 5;
  resolver.addRequestedPackages(installList);
  for (int attempt = 0;; ++attempt) {
    try {
      necessaryList.clear();
      resolver.clearResolvedDependencies();
      resolver.findRequiredFor(package);
      if (partner != nullptr) resolver.findRequiredFor(partner);
      break;
    } catch (const PkgManager::unhappy&) {
      if (attempt == kResolveAttempts - 1) {
        throw error(5, 1, 1, 3) << message("err_prep_group");
      }
      LogStream(3) << "In prepareInstallGroup: resolver failed, will try again now" << std::endl;
    }
  }

  LogStream(3) << "DEBUG: prepareInstallStep: resolve results for package(s):" << std::endl;
  for (const Package* needed : necessaryList) {
    LogStream(3) << "DEBUG: (" << needed->getType() << ") " << needed->getFilename()
                 << std::endl;
  }
  LogStream(3) << "DEBUG: ----  end of resolving results ---- \n";
  return necessaryList;
}

void Installer::updateSystemRepository(const cpkgs_t& group) {
  const checked_pointer<Repository> mainRepository(repository);
  LogStream(3) << "DEBUG: Installer::updateSystemRepository() entry:" << std::endl;
  bool removed = false;

  for (const Package* package : group) {
    const Repository::pkg_range_t obsoleted = mainRepository->getObsoletedBy(package);
    for (auto entry = obsoleted.first; entry != obsoleted.second; ++entry) {
      Package* old = entry->second;
      if (old->getType() != 's') continue;
      LogStream(3) << "DEBUG: The package " << printed(*old)
                   << " was removed from the system because it was replaced (obsoleted) with "
                      "package "
                   << printed(*package) << std::endl;
      old->setType('z');
      removed = true;
    }
  }
  for (const Package* package : group) {
    if (!package->hasVersion()) continue;
    const Repository::name_range_t same = mainRepository->getPackagesByName(package->getName());
    for (auto entry = same.first; entry != same.second; ++entry) {
      Package* old = entry->second;
      if (old->getType() != 's' || !old->hasVersion()) continue;
      if (old->getVersion().compare(package->getVersion()) >= 0) continue;
      LogStream(3) << "DEBUG: The package " << printed(*old)
                   << " was removed from the system because it was replaced with the newer "
                      "package "
                   << printed(*package) << std::endl;
      old->setType('z');
      removed = true;
    }
  }
  for (const Package* package : group) {
    const_cast<Package*>(package)->setType('s');
    LogStream(3) << "DEBUG: The package " << printed(*package) << " is now installed in the system"
                 << std::endl;
  }
  // Taking packages out marks every index stale: only when there are any.
  if (removed) mainRepository->removeDeletedPackages();
}

// ---- One group.

void Installer::installGroup(const cpkgs_t& group) {
  if (group.empty()) throw internal_error("installer", 475);
  checkPackageFiles(group);

  bool hasRemover = false;
  for (const Package* package : group) hasRemover = hasRemover || isRemover(package);

  if (hasRemover && group.size() > 1) {
    // Removals and installations that must happen together: one librpm
    // transaction.
    std::string title = message("install_remove");
    for (const Package* package : group) title += std::string(package->getName()) + " ";
    Progress::step("removing", title);
    runRpmTransaction(group, *checked_pointer<Repository>(repository),
                      [](const std::string& piece) { ErrorReportStream(0) << piece; });
    // Recorded here and once more by the install loop.
    updateSystemRepository(group);
    return;
  }
  runGroupCommand(group);
}

void Installer::runGroupCommand(const cpkgs_t& group) {
  const std::string verbose = runSettings.debug ? "-v " : "";
  std::string cmd = "rpm -U " + verbose;
  std::string files;
  const Package* first = group.front();

  if (first->getType() == 'd') {
    cmd = "rpm -e --allmatches " + verbose;
    LogStream(3) << "installPackages: removers found in installGroup, use 'rpm -e'\n";
    const Dependency* removed = first->getObsolete(0);
    if (removed == nullptr) throw internal_error("Installer", 478);
    files = shell_operand(removed->name());
    const std::string title = message("install_remove") + removed->name();
    Progress::step("removing", title);
    progressStep("install_remove", title);
  } else {
    bool kernel = false;
    for (const Package* package : group) kernel = kernel || package->isKernel();
    if (kernel) {
      for (const Package* package : group) {
        if (!package->isKernel()) throw error(5, 1, 1, 3) << message("err_kernel_depsproblem");
      }
      cmd = "rpm -i " + verbose;
      LogStream(3) << "installPackages: kernel installation detected, use 'rpm -i'\n";
    } else {
      const Opsys os;
      if (os.getVendor() == "FedoraCore" && os.getVersion() == "7" &&
          std::string(first->getName()) == "xml-commons-apis" && first->hasVersion() &&
          first->getVersion().getVersionPart() == "1.3.03") {
        cmd = "rpm -i " + verbose;
        LogStream(3) << "Notice: install xml-commons-apis-1.3.03 with rpm -i flag\n";
      }
    }
    std::string title = message("install_install_package");
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (i != 0) title += ", ";
      title += printed(*group[i]);
    }
    // File and package names come from the update source: each operand is
    // quoted for the shell, which leaves ordinary names as they are.
    for (const Package* package : group) files += shell_operand(package->getFilename()) + " ";
    progressStep("install_install_package", title);
  }

  std::ostringstream capture;
  // Runs one command line; a failure of the runner itself (not a non-zero
  // status) gets the context message, unless the run was cancelled.
  auto run = [&](int e_class, int state, int support, const char* key) {
    try {
      lastStatus = executeCommand(lastCommand.c_str(), true, false, &capture);
    } catch (error& e) {
      if (Progress::isCancelled()) throw;
      e.pushMessage(e_class, 1, state, support) << message(key);
      throw;
    }
  };
  try {
    if (dynamic_cast<const RPMPackage*>(first) != nullptr || isRemover(first)) {
      // Names and paths come from the update source: "--" ends rpm's
      // options, so that none of them is ever read as an option.
      lastCommand = cmd + " --test " + kEndOfOptions + files;
      run(4, 2, 2, "err_inst_rpms_cmd_exec");
      if (lastStatus != 0) throw error(5, 1, 2, 3) << message("err_installation_stopped");
      // The test run's output is not part of the report.
      lastCommand = cmd + kEndOfOptions + files;
      capture.str("");
      capture.clear();
      run(4, 2, 2, "err_inst_rpms_cmd_exec");
      if (lastStatus != 0) throw error(4, 1, 3, 3) << message("err_inst_rpms_cmd");
    } else if (dynamic_cast<const StdPackage*>(first) != nullptr) {
      if (group.size() > 1) throw error(5, 1, 1, 3) << message("err_inst_msh");
      lastCommand = "sh " + files;
      run(4, 1, 3, "err_exec_shpkg");
      if (lastStatus != 0) {
        LogStream(1) << message("install_error") << files << std::endl;
        throw error(6, 1, 3, 3) << boost::format(message("err_inst_shpkg")) % printed(*first);
      }
    } else {
      LogStream(1) << "First package in install group is unknown type, can't install it ("
                   << printed(*first) << ")" << std::endl;
      throw error(3, 1, 1, 3) << message("err_unkn_pkgtype");
    }
  } catch (const error& e) {
    if (!Progress::isCancelled()) {
      ErrorReportStream(-1) << "Rpm failed to install packages:" << std::endl;
      ErrorReportStream(-1) << "Error: " << e.getText() << std::endl;
      ErrorReportStream(-1) << "Command line: " << lastCommand << std::endl;
      ErrorReportStream(-1) << "Return code: " << lastStatus << std::endl;
      ErrorReportStream(-1) << "Output:\n" << capture.str() << std::endl;
    }
    throw;
  }
}
