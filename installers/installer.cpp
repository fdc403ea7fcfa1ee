#include "installers/installer.h"

#include <atomic>
#include <cstdint>

#include "common/checked_pointer"
#include "common/not_available.h"
#include "components/component_manager.h"
#include "core/opsys.h"
#include "installers/progress_step/progress_step.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"

namespace {

std::atomic<bool> upgradeSystemPackagesOption{false};

}  // namespace

Installer::Installer(Repository* repository, ComponentManager* componentManager,
                     SystemSpecificConfigurator* configurator)
    : repository(repository), componentManager(componentManager), configurator(configurator) {}

Installer::~Installer() = default;

void Installer::checkPackageSet(const std::vector<std::string>& /*holdPatterns*/) {
  not_available("Installer::checkPackageSet");
}

void Installer::install(bool /*systemOnly*/) { not_available("Installer::install"); }

bool Installer::resolvedListHasKernel() const {
  for (const Package* package : resolvedList) {
    if (package->getType() != 's' && package->isKernel()) return true;
  }
  return false;
}

void Installer::setUpgradeSystemPackages(bool upgrade) { upgradeSystemPackagesOption = upgrade; }

bool Installer::upgradeSystemPackages() { return upgradeSystemPackagesOption; }

const cpkgs_t& Installer::resolveSelection() {
  const checked_pointer<Repository> packages(repository);
  const checked_pointer<ComponentManager> components(componentManager);
  packages->getFullInfo();
  components->getPackagesToInstall(resolvedList, repository, configurator);
  if (resolvedList.empty()) return resolvedList;

  progressStep("searching_need_pkgs", Messages::getMessage("searching_need_pkgs"));
  packages->resolveRequires();
  PkgManager::Settings settings;
  settings.mode = 1;
  settings.upgradeSystemPackages = upgradeSystemPackages();
  PkgManager resolver(repository, resolvedList, settings);
  resolver.osArch = Opsys().getArch();
  resolver.findNecessaryPackages(false);

  PkgManager::Statistics statistics;
  resolver.getStatistics(statistics);
  // Each total is rounded down to kilobytes on its own.
  const std::uint64_t kilobytes = statistics.buildSize / 1024 + statistics.updatesSize / 1024;
  requiredSpace = static_cast<int>(kilobytes);
  return resolvedList;
}
