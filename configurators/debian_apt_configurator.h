#ifndef ZIRADIZI_CONFIGURATORS_DEBIAN_APT_CONFIGURATOR_H
#define ZIRADIZI_CONFIGURATORS_DEBIAN_APT_CONFIGURATOR_H

// `DebianAPTConfigurator`: the configurator of apt on Debian and Ubuntu.
// This build cannot configure it: creating one fails with "DebianAPTConfigurator is not
// available in this build.".

#include <string>

#include "configurators/base/system_specific_configurator.h"

class FileFetcher;
class Repository;
class SourceManager;

class DebianAPTConfigurator : public SystemSpecificConfigurator {
 public:
  DebianAPTConfigurator(const std::string& source, ComponentManager* componentManager,
                        SourceManager* sourceManager, Repository* repository);

  void reconfigure() override;
  Installer* createInstaller(ComponentManager* componentManager) override;

 protected:
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;
};

#endif
