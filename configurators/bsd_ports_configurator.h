#ifndef ZIRADIZI_CONFIGURATORS_BSD_PORTS_CONFIGURATOR_H
#define ZIRADIZI_CONFIGURATORS_BSD_PORTS_CONFIGURATOR_H

// `BSDPortsConfigurator`: the configurator of the FreeBSD packages and ports.
// This build cannot configure it: creating one fails with "BSDPortsConfigurator is not
// available in this build.".

#include <string>

#include "configurators/base/system_specific_configurator.h"

class FileFetcher;
class Repository;
class SourceManager;

// The FreeBSD ports settings that the web interface may override: tarball
// mode (0 the ports snapshot of the build, 1 a custom archive URL, 2 keep the
// system's own ports), the archive URL, the distribution-file sites, the
// cvsup host and the ports directory. The command-line flow passes an empty
// record.
struct PortsConfiguration {
  int tarball_mode = 0;
  std::string ports_tarball;
  std::string distfiles;
  std::string cvsup_host;
  std::string portsdir;

  // The web interface's setters (configurators/ports_configuration.cpp).
  // setPortsTarball stores the mode, and the archive only with mode 1;
  // setPortsDir stores the directory only while the one held does not exist
  // on disk (an empty one never does).
  void setDistfiles(const std::string& sites);
  void setCvsupHost(const std::string& host);
  void setPortsTarball(int mode, const std::string& archive);
  void setPortsDir(const std::string& directory);
};

class BSDPortsConfigurator : public SystemSpecificConfigurator {
 public:
  BSDPortsConfigurator(Repository* repository, ComponentManager* componentManager,
                       const PortsConfiguration& ports, SourceManager* sourceManager,
                       const FileFetcher& fetcher);

  void reconfigure() override;
  Installer* createInstaller(ComponentManager* componentManager) override;

 protected:
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;
};

#endif
