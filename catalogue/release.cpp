#include "catalogue/release.h"

#include <algorithm>

#include "catalogue/build.h"
#include "common/error.h"
#include "core/log/log.h"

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
  if (installed_version.empty()) return false;
  return Version(installed_version) == version;
}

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
  if (component_upgrades_available) return 2;
  if (micro_updates_available) return 1;
  return 0;
}

bool Release::isIncompatibleWith(const Release& other) const {
  const std::vector<std::string>& ids = product_->incompatible_with;
  return std::find(ids.begin(), ids.end(), other.prod()->id) != ids.end();
}
