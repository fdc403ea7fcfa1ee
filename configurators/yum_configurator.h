#ifndef ZIRADIZI_CONFIGURATORS_YUM_CONFIGURATOR_H
#define ZIRADIZI_CONFIGURATORS_YUM_CONFIGURATOR_H

// `YumConfigurator`: the configurator of yum on CentOS, Red Hat and CloudLinux.
// This build cannot configure it: creating one fails with "YumConfigurator is not
// available in this build.".

#include <string>

#include "configurators/base/system_specific_configurator.h"

class FileFetcher;
class Repository;
class SourceManager;

class YumConfigurator : public SystemSpecificConfigurator {
 public:
  YumConfigurator(const std::string& source, SourceManager* sourceManager, Repository* repository);

  void reconfigure() override;
  Installer* createInstaller(ComponentManager* componentManager) override;
  // Makes a usable yum available or throws an `error`.
  void ensureYum();

 protected:
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;
};

#endif
