// The web interface's setters of the FreeBSD ports settings record.

#include <gtest/gtest.h>

#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "core/tests/test_support.h"

namespace {

TEST(PortsConfigurationSetters, TarballModeAndArchive) {
  PortsConfiguration ports;
  ports.setPortsTarball(1, "ftp://a/ports.tgz");
  EXPECT_EQ(ports.tarball_mode, 1);
  EXPECT_EQ(ports.ports_tarball, "ftp://a/ports.tgz");
  // Any other mode keeps the archive held.
  ports.setPortsTarball(2, "ftp://b/ports.tgz");
  EXPECT_EQ(ports.tarball_mode, 2);
  EXPECT_EQ(ports.ports_tarball, "ftp://a/ports.tgz");
  ports.setPortsTarball(0, "");
  EXPECT_EQ(ports.tarball_mode, 0);
  EXPECT_EQ(ports.ports_tarball, "ftp://a/ports.tgz");

  ports.setDistfiles("");
  ports.setCvsupHost("cvsup.example.org");
  EXPECT_EQ(ports.distfiles, "");
  EXPECT_EQ(ports.cvsup_host, "cvsup.example.org");
}

TEST(PortsConfigurationSetters, PortsDirectoryThatExistsIsKept) {
  core_test::TempDir tmp;
  PortsConfiguration ports;
  ports.setPortsDir(tmp / "missing");  // nothing held yet
  EXPECT_EQ(ports.portsdir, tmp / "missing");
  ports.setPortsDir(tmp.path());  // the held one does not exist
  EXPECT_EQ(ports.portsdir, tmp.path());
  ports.setPortsDir(tmp / "other");  // the held one exists
  EXPECT_EQ(ports.portsdir, tmp.path());
}

}  // namespace
