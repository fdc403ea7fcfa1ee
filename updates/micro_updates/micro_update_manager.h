#ifndef ZIRADIZI_UPDATES_MICRO_UPDATES_MICRO_UPDATE_MANAGER_H
#define ZIRADIZI_UPDATES_MICRO_UPDATES_MICRO_UPDATE_MANAGER_H

// `MicroUpdateManager`: the micro-updates (patches) of the installed
// releases for one installation run. The flows create it next to the
// component tree, the build loader hands it each loaded build, and after
// (or instead of) the package installation the flows ask it to install the
// patches.
//
// This build carries no micro-updates. The manager only notes whether a
// loaded build names patch descriptions: without any, installing patches
// reports that there are none (false); with some, it fails with
// "Micro-update installation is not available in this build." rather than
// pass over real patches. It marks no component and keeps no record of
// installed patches.

#include <boost/weak_ptr.hpp>

class Build;
class BuildManager;
class ComponentManager;
class FileFetcher;
class Installer;
class Repository;

class MicroUpdateManager {
 public:
  // Neither pointer is owned.
  MicroUpdateManager(FileFetcher* fetcher, ComponentManager* componentManager);
  MicroUpdateManager(const MicroUpdateManager&) = delete;
  MicroUpdateManager& operator=(const MicroUpdateManager&) = delete;

  // The "--skip-patch" option: patches are never installed. Process-wide,
  // false at start; the program driver sets it from the options at start-up
  // (the options sit above this library).
  static void setSkipPatches(bool skip);
  static bool skipPatches();

  // Notes whether the build (when still alive) names patch descriptions.
  void parseBuildUrls(const boost::weak_ptr<Build>& build);
  // Marks the components that an available patch touches. Does nothing
  // here.
  void markComponentsWithMicroUpdates() const;
  // Asks for the patches to be applied again after the packages are
  // installed. Does nothing here.
  void setForceReinstall();
  // Installs the due patches; true when it did. With "--skip-patch", or
  // when no loaded build names patch descriptions, logs at level 1 why no
  // patch is installed and returns false; otherwise fails (not available).
  bool installPatches(Installer* installer, Repository* repository);
  // Brings the record of installed patches in line with the selected
  // releases after a package installation. Here it only logs at level 2
  // that the record is not available.
  void cleanInstalledMUDB(const BuildManager* catalogue);

 private:
  bool patchesNamed_ = false;
};

#endif
