#ifndef ZIRADIZI_UPDATES_MICRO_UPDATES_MICRO_UPDATE_MANAGER_H
#define ZIRADIZI_UPDATES_MICRO_UPDATES_MICRO_UPDATE_MANAGER_H

// `MicroUpdateManager`: the micro-updates (patches) of the installed
// releases for one installation run. The flows create it next to the
// component tree, the build loader hands it each loaded build, and after
// (or instead of) the package installation the flows ask it to install the
// patches.
//
// This build carries no micro-updates: the manager reads no patch
// descriptions and marks no component, and installing patches fails with
// "Micro-update installation is not available in this build.".

#include <boost/weak_ptr.hpp>

class Build;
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

  // Reads the patch descriptions the build lists. Does nothing here.
  void parseBuildUrls(const boost::weak_ptr<Build>& build);
  // Marks the components that an available patch touches. Does nothing
  // here.
  void markComponentsWithMicroUpdates() const;
  // Asks for the patches to be applied again after the packages are
  // installed. Does nothing here.
  void setForceReinstall();
  // Installs the due patches; true when it did. Fails here.
  bool installPatches(Installer* installer, Repository* repository);
};

#endif
