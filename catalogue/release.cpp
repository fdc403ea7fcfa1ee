/*
 * Decides what a release means for a given system: whether it may be installed, whether it is
 * already there, and what installing it would do. checkActuality() is the centre: it gets the
 * product's installed version from calculate_current_release(), holds it against the release's
 * version limits and builds, and stores the verdict in installed_version, actuality and
 * update_mode. The installation queries, the pending-update marks and the mode names read that
 * stored state, so it has to run before them. Choosing a build does not depend on it and uses just
 * the build list and the given system.
 */
#include "catalogue/release.h"
#include "messages/macros.h"

#include <algorithm>

#include "catalogue/build.h"
#include "core/error.h"
#include "core/opsys.h"
#include "log/log.h"
#include "packages/intern.h"
#include "packages/package.h"
#include "packages/system_package_lookup.h"
#include "sources/source_sys_std.h"

Release::Release(const boost::shared_ptr<Product>& product, const std::string& id_,
                 const std::string& name_, const std::string& versionText,
                 const std::string& upgradeAllowedFromText)
    : id(id_),
      name(name_),
      version(versionText),
      upgrade_allowed_from(upgradeAllowedFromText),
      product_(product) {}

void Release::addBuild(const boost::shared_ptr<Build>& build) { builds.push_back(build); }

boost::shared_ptr<Build> Release::getBuild(const std::string& fileName) const {
  return builds.getBuild(fileName);
}

boost::shared_ptr<Build> Release::selectBestBuild(const Opsys& os) const {
  LogStream(3) << "Select best build of " << id << " for current OS" << std::endl;
  boost::shared_ptr<Build> best = builds.getBestBuild(os);
  if (best) {
    LogStream(2) << "The SelectBestBuild function has selected the build " << best->config
                 << " for installation." << std::endl;
  }
  return best;
}

bool Release::hasActiveBuild(const Opsys& os) const {
  const boost::shared_ptr<Build> best = selectBestBuild(os);
  // The pointer is tested first because selectBestBuild() returns an empty one when no build fits.
  return best && !best->deprecated;
}

void Release::throwNotChecked() const {
  throw error(3, 1, 1, 3) << "release " << name << " installation state not checked yet";
}

bool Release::isActual() const {
  if (actuality == NOT_CHECKED) throwNotChecked();
  return actuality == ACTUAL;
}

bool Release::isInstalled() const {
  if (actuality == NOT_CHECKED) throwNotChecked();
  // Must come before the comparison: building a Version from an empty text throws, and an empty
  // text here simply means the product is not installed.
  if (installed_version.empty()) return false;
  return Version(installed_version) == version;
}

// The return value and the flag can differ: an installed release that has no build for the system
// is found not actual, so a first check leaves its mode uncalculated, and this returns true
// without setting the flag.
bool Release::markMicroUpdatesAvailable() {
  const bool installed = isInstalled();
  if (installed && update_mode == MODE_UP2DATE) micro_updates_available = true;
  return installed;
}

bool Release::markComponentUpdatesAvailable() {
  const bool installed = isInstalled();
  if (installed && update_mode == MODE_UP2DATE) component_upgrades_available = true;
  return installed;
}

void Release::addNotInstalledComponent(const std::string& component) {
  if (isInstalled()) not_installed_components.push_back(component);
}

int Release::pendingUpdates() const {
  // Component upgrades win when both flags are set, so the result is 2, not a sum of the two.
  if (component_upgrades_available) return 2;
  if (micro_updates_available) return 1;
  return 0;
}

bool Release::isIncompatibleWith(const Release& other) const {
  const std::vector<std::string>& ids = product_->incompatible_with;
  return std::find(ids.begin(), ids.end(), other.prod()->id) != ids.end();
}

std::string Release::calculate_current_release(const SystemPackageLookup* lookup) const {
  return calculate_current_release(lookup, Opsys(), std::string());
}

std::string Release::calculate_current_release(const SystemPackageLookup* lookup, const Opsys& os,
                                               const std::string& versionRoot) const {
  for (const Product::KeyPackageGroup& group : product_->keypackages()) {
    for (const std::string& name : group) {
      const Package* package = lookup->findSystemPackage(intern(name));
      if (package) return package->getVersion().getVersion();
    }
  }
  // Systems where the standard products are installed without the system's
  // package tool keep their version in a file of their own.
  const std::string& osName = os.getOsName();
  // Reached only when no key package was found, so an installed package wins over the version file
  // on these systems too.
  if (osName == "MacOS" || osName == "FreeBSD" || osName == "Windows-server") {
    return std_product_version::product(versionRoot, product_->id, osName);
  }
  return std::string();
}

void Release::checkActuality(const SystemPackageLookup* lookup) {
  checkActuality(lookup, Opsys(), std::string());
}

void Release::checkActuality(const SystemPackageLookup* lookup, const Opsys& os,
                             const std::string& versionRoot) {
  const std::string installed = calculate_current_release(lookup, os, versionRoot);
  // Stored before any verdict, so that isInstalled() can still answer for a release that ends as
  // not actual.
  installed_version = installed;

  if (!installed.empty()) {
    const Version installedVersion(installed);
    // A release 7.0 is refused when 7.2 is installed. Equal versions pass, which is how the
    // installed release itself stays actual.
    if (version < installedVersion) {
      LogStream(3) << "Release " << id << " too old: " << installed << " is installed."
                   << std::endl;
      actuality = NOT_ACTUAL;
      return;
    }
    // With upgrade_allowed_from 6.0, an installed 5.5 is refused and an installed 6.0 is accepted.
    // A product that is not installed skips both version tests.
    if (installedVersion < upgrade_allowed_from) {
      LogStream(2) << "Release " << id << " not fit because too new: "
                   << "upgrade are allowed only begins from "
                   << upgrade_allowed_from.getFullVersion() << " version" << std::endl;
      actuality = NOT_ACTUAL;
      return;
    }
  }

  std::size_t suitable = 0;
  for (const boost::shared_ptr<Build>& build : builds) {
    if (build->isSuitable(os)) ++suitable;
  }
  if (suitable == 0) {
    LogStream(2) << "Release " << id << " contains no any build for this OS" << std::endl;
    actuality = NOT_ACTUAL;
    return;
  }

  LogStream(2) << "Release " << id << " is actual" << std::endl;
  // Must be set before the isInstalled() call below, which throws while the state is still
  // NOT_CHECKED.
  actuality = ACTUAL;
  if (installed.empty()) {
    update_mode = MODE_INSTALL;
    LogStream(2) << "Release " << id << " no previously installed" << std::endl;
  } else if (isInstalled()) {
    update_mode = MODE_UP2DATE;
    LogStream(2) << "Release " << id << " is currently installed" << std::endl;
  } else {
    update_mode = MODE_UPDATE;
  }
}

Release::UpdateMode Release::getUpdateMode() const {
  // isActual() itself throws for a release never checked, so this error is left for one that was
  // checked and found not actual.
  if (!isActual()) throw internal_error("Release", 360);
  return update_mode;
}

std::string Release::updateModeName(const char* update) const {
  switch (update_mode) {
    case MODE_NOT_CALCULATED:
      throw error(3, 1, 1, 3) << "release " << name << ": update mode is not calculated.";
    case MODE_INSTALL:
      return "install";
    case MODE_UPDATE:
      return update;
    case MODE_UP2DATE:
      // The pending name is a fixed "update", not the `update` argument, so the web name of mode 4
      // with a pending flag is "update" while that of mode 2 is "upgrade".
      return pendingUpdates() != 0 ? "update" : "up2date";
  }
  throw error(3, 1, 1, 3) << "release " << name
                          << ": update mode have invalid value: " << static_cast<int>(update_mode);
}

std::string Release::getUpdateModeName() const { return updateModeName("update"); }

std::string Release::getUpdateModeWebName() const { return updateModeName("upgrade"); }

std::string Release::getLocalizedDetailsUrl() const {
  // Expanded in a copy: details_url keeps its macros, so a later call can expand them afresh for
  // another language.
  std::string url = details_url;
  expandMacros(url);
  return url;
}
