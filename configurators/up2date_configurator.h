#ifndef ZIRADIZI_CONFIGURATORS_UP2DATE_CONFIGURATOR_H
#define ZIRADIZI_CONFIGURATORS_UP2DATE_CONFIGURATOR_H

// `Up2dateConfigurator`: the configurator of up2date on registered Red Hat systems before
// release 5. This build cannot configure it: creating one fails with "Up2dateConfigurator is not
// available in this build.".

#include <string>

#include "configurators/base/system_specific_configurator.h"

class FileFetcher;
class Repository;
class SourceManager;

class Up2dateConfigurator : public SystemSpecificConfigurator {
 public:
  Up2dateConfigurator(const std::string& source, SourceManager* sourceManager,
                      Repository* repository);

  void reconfigure() override;
  Installer* createInstaller(ComponentManager* componentManager) override;

 protected:
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;
};

#endif
