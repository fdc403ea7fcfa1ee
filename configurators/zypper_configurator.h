#ifndef ZIRADIZI_CONFIGURATORS_ZYPPER_CONFIGURATOR_H
#define ZIRADIZI_CONFIGURATORS_ZYPPER_CONFIGURATOR_H

// `ZypperConfigurator`: the configurator of zypper on SuSE from 11.0.
// This build cannot configure it: creating one fails with "ZypperConfigurator is not
// available in this build.".

#include <string>

#include "configurators/base/system_specific_configurator.h"

class FileFetcher;
class Repository;
class SourceManager;

class ZypperConfigurator : public SystemSpecificConfigurator {
 public:
  ZypperConfigurator(const std::string& source, SourceManager* sourceManager,
                     Repository* repository);

  void reconfigure() override;
  Installer* createInstaller(ComponentManager* componentManager) override;
  // Throws when zypper is missing or too old.
  void checkZypper();

 protected:
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;
};

#endif
