// The installation check of a component against the installed system.

#include <algorithm>
#include <cstdint>

#include "catalogue/build.h"
#include "catalogue/release.h"
#include "components/component.h"
#include "core/fileops.h"
#include "core/version.h"
#include "log/log.h"
#include "packages/intern.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/system_specific_configurator.h"

namespace {

// The installed package of a name's base name (the part after the last
// '/', the port name of a FreeBSD "category/port").
Package* installedPackage(const Repository* repository, const std::string& baseName) {
  return repository->findSystemPackage(intern(baseName.c_str()));
}

// Raises `text` to the package's full version when it is empty or lower.
void raiseVersion(std::string& text, const Package* package) {
  if (text.empty() || package->getVersion() > Version(text)) {
    text = package->getVersion().getFullVersion();
  }
}

void raiseTime(std::int32_t& time, const Package* package) {
  time = std::max(time, static_cast<std::int32_t>(package->getBuildTime()));
}

}  // namespace

void RkComponent::checkInstalled(const Repository* repository,
                                 SystemSpecificConfigurator* configurator) {
  LogStream(3) << "Check installation state for component " + getQualifiedName() + ":\n";
  if (status == 4) return;

  bool installedLatest = false;
  bool anyInstalled = false;
  bool available = false;
  installedTime = 0;
  availableTime = 0;
  // Versions found by an earlier check must not outlive it.
  installedVersion.clear();
  availableVersion.clear();
  std::int32_t instTime = 0;
  std::int32_t avblTime = 0;
  const bool freeBsdTool = configurator != nullptr && build->os_vendor == "FreeBSD";

  for (const KeyPackageSet& set : keyPackageSets) {
    installedLatest = true;
    LogStream(3) << "test negative keypackages set: " << set.absent << std::endl;
    bool setInstalled = true;
    for (const std::string& name : set.absent) {
      const std::string base = fileops::basename(name);
      if (const Package* installed = installedPackage(repository, base)) {
        LogStream(3) << "In system installed " << *installed << std::endl;
        installedLatest = false;
        setInstalled = false;
        break;
      }
      LogStream(3) << "Package " + base + " is not installed" << std::endl;
    }
    LogStream(3) << "test positive keypackages set: " << set.present << std::endl;
    bool setObtainable = true;
    for (const std::string& name : set.present) {
      if (!setInstalled && !setObtainable) break;
      const std::string base = fileops::basename(name);
      const Package* installed = installedPackage(repository, base);
      if (installed != nullptr) {
        LogStream(3) << "In system installed " << *installed << std::endl;
      } else {
        LogStream(3) << "Package " + base + " is not installed" << std::endl;
        installedLatest = false;
        setInstalled = false;
      }
      // FreeBSD packages named without a category are known to the ports
      // tool only by their installed copy.
      if (name.find('/') == std::string::npos && freeBsdTool) continue;
      const Package* candidate = findAvailablePackage(name, repository, configurator);
      if (candidate != nullptr) {
        LogStream(3) << "Following package is available: " << *candidate << std::endl;
      } else {
        LogStream(3) << "New version of package " + name + " is not available." << std::endl;
      }
      if (installed != nullptr) raiseTime(instTime, installed);
      if (candidate != nullptr) raiseTime(avblTime, candidate);
      if (installed != nullptr) raiseVersion(installedVersion, installed);
      if (candidate != nullptr) raiseVersion(availableVersion, candidate);
      if (installed != nullptr && candidate != nullptr &&
          installed->getVersion() < candidate->getVersion()) {
        installedLatest = false;
      }
      if (candidate == nullptr && installed == nullptr) setObtainable = false;
    }
    if (setInstalled) anyInstalled = true;
    if (setObtainable) available = true;
    if (installedLatest) break;
  }

  LogStream(3) << "by keypackages:" << " available=" << available
               << ", installed_latest=" << installedLatest << ", comp_any=" << anyInstalled
               << ", avbl_time=" << avblTime << ", inst_ver=" + installedVersion
               << ", avail_ver=" + availableVersion << std::endl;

  if (keyPackageSets.empty() || (available && installedLatest)) {
    LogStream(3) << "Iterate for build packages..." << std::endl;
    installedLatest = true;
    if (!packages.empty()) {
      available = true;
      for (const Package* package : packages) {
        raiseVersion(availableVersion, package);
        const Package* installed =
            installedPackage(repository, fileops::basename(package->getName()));
        if (installed != nullptr) {
          raiseVersion(installedVersion, installed);
          raiseTime(instTime, installed);
          anyInstalled = true;
          LogStream(3) << "Compare system " << *installed << "\n    with build " << *package
                       << std::endl;
          if (installed->getVersion() < package->getVersion()) installedLatest = false;
          LogStream(3) << "  currently installed_latest=" << installedLatest << std::endl;
        } else {
          LogStream(3) << "Package " << package->getName() << " is not installed" << std::endl;
          installedLatest = false;
        }
      }
    }
  }
  for (const Package* package : packages) raiseTime(avblTime, package);

  LogStream(3) << "RkComponent: after build packages: inst_time=" << instTime
               << ", avbl_time=" << avblTime << ", inst_ver=" + installedVersion
               << ", avail_ver=" + availableVersion << std::endl;
  LogStream(3) << "finally check installed: installed_latest=" << installedLatest
               << ", available=" << available << ", comp_any=" << anyInstalled << std::endl;

  if (installedLatest) {
    status = 3;
  } else if (available) {
    status = anyInstalled ? 2 : 1;
  } else if (anyInstalled) {
    status = 2;
  } else {
    status = 4;
  }
  if (status != 4) availableTime = avblTime;
  if (status == 2 || status == 3) installedTime = instTime;

  LogStream(3) << "Component " + getQualifiedName() + ": mode=" << status << std::endl;
  LogStream(1) << "Component " + getQualifiedName() + ": mode " + getStatusWord() + ", " +
                      " installed="
               << installedTime << ", " << " available=" << availableTime << std::endl;

  if (const boost::shared_ptr<Release> release = build->release.lock()) {
    if (status == 2) release->markComponentUpdatesAvailable();
    if (status == 1) release->addNotInstalledComponent(name);
  }
}

Package* RkComponent::findAvailablePackage(const std::string& name, const Repository* repository,
                                           SystemSpecificConfigurator* configurator) const {
  const std::string base = fileops::basename(name);
  for (Package* package : packages) {
    if (package != nullptr && base == package->getName()) return package;
  }
  if (Package* newest = repository->findNewestPackage(base)) return newest;
  if (configurator == nullptr) return nullptr;
  // Last, the system's package tool, with the full name (a FreeBSD port is
  // known there by its category too).
  return configurator->getPackage(name);
}
