// The setters of the FreeBSD ports settings record.

#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "core/fileops.h"

void PortsConfiguration::setDistfiles(const std::string& sites) { distfiles = sites; }

void PortsConfiguration::setCvsupHost(const std::string& host) { cvsup_host = host; }

void PortsConfiguration::setPortsTarball(int mode, const std::string& archive) {
  tarball_mode = mode;
  if (mode == 1) ports_tarball = archive;
}

void PortsConfiguration::setPortsDir(const std::string& directory) {
  // A ports directory that exists is kept, as the configurator keeps it.
  if (portsdir.empty() || !fileops::exists(portsdir)) portsdir = directory;
}
