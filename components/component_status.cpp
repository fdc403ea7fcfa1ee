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

// The status the findings give: 3 up to date, 1 install or 2 upgrade when
// something can be obtained (upgrade when anything is installed), 2 when an
// installed component cannot be brought up to date, else 4 (error).
unsigned decideStatus(bool installedLatest, bool available, bool anyInstalled) {
  if (installedLatest) return 3;
  if (available) return anyInstalled ? 2 : 1;
  if (anyInstalled) return 2;
  return 4;
}

}  // namespace

// What the installation check found so far: whether the component is
// installed at its latest version, installed at all, obtainable, and the
// newest build times of its installed and of its available packages.
struct RkComponent::InstallFindings {
  bool installedLatest = false;
  bool anyInstalled = false;
  bool available = false;
  std::int32_t instTime = 0;
  std::int32_t avblTime = 0;
};

void RkComponent::checkInstalled(const Repository* repository,
                                 SystemSpecificConfigurator* configurator) {
  LogStream(3) << "Check installation state for component " + getQualifiedName() + ":\n";
  if (status == 4) return;

  installedTime = 0;
  availableTime = 0;
  // Versions found by an earlier check must not outlive it.
  installedVersion.clear();
  availableVersion.clear();
  InstallFindings found;

  checkKeyPackageSets(repository, configurator, found);
  LogStream(3) << "by keypackages:" << " available=" << found.available
               << ", installed_latest=" << found.installedLatest
               << ", comp_any=" << found.anyInstalled << ", avbl_time=" << found.avblTime
               << ", inst_ver=" + installedVersion << ", avail_ver=" + availableVersion
               << std::endl;

  // The build packages decide when there are no key packages, and confirm
  // a component that its key packages show installed at the latest version.
  if (keyPackageSets.empty() || (found.available && found.installedLatest)) {
    checkBuildPackages(repository, found);
  }
  for (const Package* package : packages) raiseTime(found.avblTime, package);

  LogStream(3) << "RkComponent: after build packages: inst_time=" << found.instTime
               << ", avbl_time=" << found.avblTime << ", inst_ver=" + installedVersion
               << ", avail_ver=" + availableVersion << std::endl;
  LogStream(3) << "finally check installed: installed_latest=" << found.installedLatest
               << ", available=" << found.available << ", comp_any=" << found.anyInstalled
               << std::endl;

  status = decideStatus(found.installedLatest, found.available, found.anyInstalled);
  if (status != 4) availableTime = found.avblTime;
  if (status == 2 || status == 3) installedTime = found.instTime;

  LogStream(3) << "Component " + getQualifiedName() + ": mode=" << status << std::endl;
  LogStream(1) << "Component " + getQualifiedName() + ": mode " + getStatusWord() + ", " +
                      " installed="
               << installedTime << ", " << " available=" << availableTime << std::endl;

  if (const boost::shared_ptr<Release> release = build->release.lock()) {
    if (status == 2) release->markComponentUpdatesAvailable();
    if (status == 1) release->addNotInstalledComponent(name);
  }
}

// The key package sets in order, up to the first one installed at its
// latest version; the component is installed at its latest version when
// that set is.
void RkComponent::checkKeyPackageSets(const Repository* repository,
                                      SystemSpecificConfigurator* configurator,
                                      InstallFindings& found) {
  for (const KeyPackageSet& set : keyPackageSets) {
    found.installedLatest = checkKeyPackageSet(set, repository, configurator, found);
    if (found.installedLatest) break;
  }
}

// One key package set: installed when none of its absent packages and all
// of its present packages are installed, obtainable when each present
// package is installed or available; returns whether it is installed at
// the latest version (installed, and nothing newer available).
bool RkComponent::checkKeyPackageSet(const KeyPackageSet& set, const Repository* repository,
                                     SystemSpecificConfigurator* configurator,
                                     InstallFindings& found) {
  bool installedLatest = true;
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
  const bool freeBsdTool = configurator != nullptr && build->os_vendor == "FreeBSD";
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
    if (installed != nullptr) raiseTime(found.instTime, installed);
    if (candidate != nullptr) raiseTime(found.avblTime, candidate);
    if (installed != nullptr) raiseVersion(installedVersion, installed);
    if (candidate != nullptr) raiseVersion(availableVersion, candidate);
    if (installed != nullptr && candidate != nullptr &&
        installed->getVersion() < candidate->getVersion()) {
      installedLatest = false;
    }
    if (candidate == nullptr && installed == nullptr) setObtainable = false;
  }
  if (setInstalled) found.anyInstalled = true;
  if (setObtainable) found.available = true;
  return installedLatest;
}

// The component's build packages: the component is obtainable when it has
// any, installed when any of them is, and installed at the latest version
// when each is installed at least at its build's version.
void RkComponent::checkBuildPackages(const Repository* repository, InstallFindings& found) {
  LogStream(3) << "Iterate for build packages..." << std::endl;
  found.installedLatest = true;
  if (packages.empty()) return;
  found.available = true;
  for (const Package* package : packages) {
    raiseVersion(availableVersion, package);
    const Package* installed = installedPackage(repository, fileops::basename(package->getName()));
    if (installed != nullptr) {
      raiseVersion(installedVersion, installed);
      raiseTime(found.instTime, installed);
      found.anyInstalled = true;
      LogStream(3) << "Compare system " << *installed << "\n    with build " << *package
                   << std::endl;
      if (installed->getVersion() < package->getVersion()) found.installedLatest = false;
      LogStream(3) << "  currently installed_latest=" << found.installedLatest << std::endl;
    } else {
      LogStream(3) << "Package " << package->getName() << " is not installed" << std::endl;
      found.installedLatest = false;
    }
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
