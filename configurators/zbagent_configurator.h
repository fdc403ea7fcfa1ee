#ifndef ZIRADIZI_CONFIGURATORS_ZBAGENT_CONFIGURATOR_H
#define ZIRADIZI_CONFIGURATORS_ZBAGENT_CONFIGURATOR_H

// `ZBAgentConfigurator`: the configurator of the Zentrabox container agent: the agent installs the
// packages. This build cannot configure it: creating one fails with "ZBAgentConfigurator is not
// available in this build.".

#include <string>

#include "configurators/base/system_specific_configurator.h"

class FileFetcher;
class Repository;
class SourceManager;

class ZBAgentConfigurator : public SystemSpecificConfigurator {
 public:
  ZBAgentConfigurator(Repository* repository, ComponentManager* componentManager,
                      SourceManager* sourceManager);

  void reconfigure() override;
  Installer* createInstaller(ComponentManager* componentManager) override;
  // True when the container agent can serve the installation.
  bool isUsable();

 protected:
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;
};

#endif
