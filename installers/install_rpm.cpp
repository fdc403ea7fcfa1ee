/*
 * Turns the selected components into the list of packages to install and the disk space they need.
 * resolveAll gathers the packages, has a NotCheckedToUpdates visitor retype those that only
 * unselected components list, and then runs the resolver, which works on resolvedList itself. The
 * retyping has to come before the resolver runs, because the resolver's preference rests on the
 * types.
 */
#include "installers/install_rpm.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <ostream>
#include <string>

#include "core/checked_pointer"
#include "core/error.h"
#include "components/component.h"
#include "core/progress_step.h"
#include "error_reports/error_report_stream.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"

InstallRPM::InstallRPM(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator, const RunSettings& settings)
    : Installer(repository, componentManager, configurator, settings) {}

const cpkgs_t& InstallRPM::resolveAll() {
  const checked_pointer<Repository> packages(repository);
  const checked_pointer<ComponentManager> components(componentManager);
  // The lists are filled once per installer: a second resolution would list
  // every package twice. It is refused before anything is read, reported or
  // listed, on either path.
  if (!resolvedList.empty() || !bootstrapperPackages.empty()) {
    throw internal_error("InstallRPM", 104, 3, 1, 1, 3);
  }

  // This path leaves requiredSpace and bootstrapperPackages untouched and retypes nothing.
  if (runSettings.disableMajorUpdates) {
    components->getPackagesToInstall(resolvedList, repository, configurator);
    return resolvedList;
  }

  packages->getFullInfo();
  progressStep("searching_need_pkgs", Messages::getMessage("searching_need_pkgs"));
  components->getBootstrapperPackagesToInstall(bootstrapperPackages, repository);
  // The same package pointers now sit in both lists. A full install run handles
  // bootstrapperPackages first and sets each installed package to 's', so the later pass over
  // resolvedList skips them.
  resolvedList.insert(resolvedList.end(), bootstrapperPackages.begin(), bootstrapperPackages.end());
  components->getPackagesToInstall(resolvedList, repository, configurator);
  if (resolvedList.empty()) return resolvedList;

  {
    NotCheckedToUpdates thirdparty(repository);
    components->accept(thirdparty);
    // Called here so that a failure reaches the caller; the destructor's own call then returns at
    // once.
    thirdparty.apply();
  }
  packages->resolveRequires();

  const std::unique_ptr<PkgManager> resolver = selectionResolver();
  try {
    resolver->blackListUnresolved();
    resolver->findNecessaryPackages(false);
  } catch (error& failure) {
    const bool problems = resolver->hasDependencyProblems();
    const std::string report = problems ? resolver->getDependencyReport() : "(N/A)";
    if (problems) failure.pushInnerMessage(5, 1, 1, 3) << report;
    // The resolver's explanations are already in the log.
    failure.addTag(0);
    ErrorReportStream(-1) << "Rpm failed to resolve packages:" << std::endl
                          << "Dependency report:\n"
                          << report << std::endl;
    throw;
  }

  PkgManager::Statistics statistics;
  resolver->getStatistics(statistics);
  // Each size is cut to whole kilobytes before adding, so 1536 and 1536 bytes give 1 + 1 = 2; the
  // sum is capped at the largest int.
  requiredSpace = requiredKilobytes(statistics.buildSize, statistics.updatesSize);
  return resolvedList;
}

InstallRPM::NotCheckedToUpdates::NotCheckedToUpdates(Repository* repository)
    : repository(repository) {}

void InstallRPM::NotCheckedToUpdates::visit(RkComponent* component) {
  for (const Package* package : component->packages) {
    allPackages.insert(package);
    if (component->selected) selectedPackages.insert(package);
  }
}

void InstallRPM::NotCheckedToUpdates::apply() {
  if (applied) return;
  // Set before the loop, so that a loop that throws is not run again by the destructor.
  applied = true;
  for (const Package* package : allPackages) {
    // A package that a selected component also lists keeps its type, whatever the visiting order.
    if (selectedPackages.count(package) != 0) continue;
    Package* same =
        repository->findPackage(package->getName(), package->getVersion(), package->getArch());
    // Only 'b' changes, so an installed package ('s') still counts as installed.
    if (same != nullptr && same->getType() == 'b') same->setType('t');
  }
}

InstallRPM::NotCheckedToUpdates::~NotCheckedToUpdates() {
  try {
    apply();
  } catch (const error& e) {
    LogStream(1) << "Retyping the packages of unselected components failed: " << e.getText()
                 << std::endl;
  } catch (const std::exception& e) {
    LogStream(1) << "Retyping the packages of unselected components failed: " << e.what()
                 << std::endl;
  }
}
