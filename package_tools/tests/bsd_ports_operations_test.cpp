// The port and package operations of the BSD ports configurator in the
// sandbox, one case per sandbox: package look-ups, removals, utility ports,
// ports-common, portupgrade, port options, make targets and the
// preparation before packages are installed.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "components/component.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "package_tools/tests/bsd_ports_test_support.h"
#include "core/fileops.h"
#include "core/tests/test_support.h"
#include "packages/intern.h"
#include "packages/pkg_package.h"

namespace {

using bsd_test::calls;
using bsd_test::control;
using bsd_test::journal;
using bsd_test::PortsSandbox;
using bsd_test::registered;
using bsd_test::resetJournal;
using bsd_test::sh;
using core_test::codes;
using core_test::LogTail;
using core_test::read_file;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A port of its own in the tree, with the given Makefile lines.
void port(const std::string& origin, const std::string& lines) {
  sh("mkdir -p /usr/ports/" + origin);
  // The include is appended directly, so `lines` has to end with a line end or the directive would
  // run into the last assignment.
  write_file("/usr/ports/" + origin + "/Makefile", lines + ".include <bsd.port.mk>\n");
}

// Each case starts with a ports tree in place and a configurator made over it. The product's ports
// are not there until a test calls productPorts(), which several cases use to check the behaviour
// without them first.
class Operations : public PortsSandbox {
 protected:
  // The tree must exist before the configurator is made. The journal is emptied last, so that
  // calls() shows just what the test itself caused.
  Operations() {
    systemTree();
    configurator = make();
    resetJournal();
  }
  // Reads the installed packages again, as a run does after installing.
  void refresh() { manager.refreshSystemSource(); }
  // Answers from the repository and not from the disk, so after a change made by hand it needs
  // refresh() first. A package that is not installed gives an empty string.
  std::string installedVersion(const std::string& name) {
    Package* package = repository.findSystemPackage(intern(name));
    return package == nullptr ? "" : package->getVersion().getFullVersion();
  }
  // The journal lines of one tool.
  std::vector<std::string> callsOf(const std::string& tool) {
    std::vector<std::string> out;
    for (const std::string& call : calls()) {
      // The blank is part of the comparison, so asking for "portupgrade" does not pick up a tool
      // whose name merely begins that way.
      if (call.compare(0, tool.size() + 1, tool + " ") == 0) out.push_back(call);
    }
    return out;
  }

  std::unique_ptr<bsd_test::TestConfigurator> configurator;
};

// An origin is "category/name". A bare name, a path that climbs out of the tree and a text with
// shell characters all give null, and the empty journal shows they are refused before make is run.
TEST_F(Operations, FindPackageReadsPortOriginsOnly) {
  EXPECT_EQ(nullptr, configurator->findPackage("perl"));
  EXPECT_EQ(nullptr, configurator->findPackage("../etc/x"));
  EXPECT_EQ(nullptr, configurator->findPackage("mail/squirrelmail; touch /tmp/x"));
  EXPECT_THAT(calls(), IsEmpty());
  // The caller owns the package that findPackage() returns, hence the unique_ptr.
  const std::unique_ptr<Package> found(configurator->findPackage("mail/squirrelmail"));
  ASSERT_NE(nullptr, dynamic_cast<PkgPackage*>(found.get()));
  EXPECT_STREQ("squirrelmail", found->getName());
  EXPECT_EQ("mail/squirrelmail", found->getFilename());
  EXPECT_EQ('u', found->getType());
  EXPECT_EQ(1u, callsOf("make").size());
}

// The empty name and "-a" never reach pkg_delete: an argument starting with '-' would be read as
// an option, and -a means all packages. The refused name is logged.
TEST_F(Operations, RemovePackagesSkipsNamesThatWouldBeOptions) {
  registered("trv-legacy-tools-1.0");
  // A failing removal does not throw; the list is simply worked through to its end.
  control("pkg_delete", "other", "fail 1");
  const LogTail log;
  configurator->removePackages({"trv-legacy-tools", "", "-a", "other"});
  EXPECT_EQ((std::vector<std::string>{"pkg_delete " + work.path() + " trv-legacy-tools",
                                      "pkg_delete " + work.path() + " other"}),
            calls());
  EXPECT_FALSE(fileops::exists("/var/db/pkg/trv-legacy-tools-1.0"));
  EXPECT_THAT(log.text(), HasSubstr("Removing unnecessary packages from the system.\n"));
  EXPECT_THAT(log.text(), HasSubstr("Remove package trv-legacy-tools if it installed..."));
  EXPECT_THAT(log.text(), HasSubstr("\"-a\""));

  resetJournal();
  const LogTail empty;
  configurator->removePackages({});
  EXPECT_THAT(calls(), IsEmpty());
  EXPECT_THAT(empty.text(), Not(HasSubstr("Removing unnecessary packages")));
}

// Utility ports: an installed one is left alone, a served binary package
// is added, a missing one is built from the port.
TEST_F(Operations, InstallPortPrefersBinaryPackages) {
  {
    registered("perl-5.8.9_3");
    // The installed check asks the repository, so it has to be refreshed both after registering
    // the package here and after deleting it below.
    refresh();
    const LogTail log;
    configurator->installPort("lang/perl5.8");
    EXPECT_THAT(log.text(), HasSubstr("Installing  port 'lang/perl5.8'..."));
    EXPECT_THAT(log.text(), HasSubstr("Seems package is already installed: perl-5.8.9-3 from port "
                                      "lang/perl5.8\nPackage perl-5.8.9-3 is already installed, skip "
                                      "installation of port lang/perl5.8\n"));
    EXPECT_THAT(callsOf("pkg_add"), IsEmpty());
    sh("rm -rf /var/db/pkg/perl-5.8.9_3");
    refresh();
  }
  {
    resetJournal();
    configurator->installPort("lang/perl5.8");
    // ElementsAre with one matcher also requires that there was exactly one pkg_add call, so the
    // binary package was not tried twice.
    EXPECT_THAT(callsOf("pkg_add"), ElementsAre(HasSubstr(" -r perl-5.8.9_3")));
    // pkg_add -r looks in the directory named by PACKAGESITE, which must point at the updates'
    // packages for this call.
    EXPECT_THAT(journal(), Contains(HasSubstr("PACKAGESITE=" + updatesUrl() + "/packages/All/")));
    EXPECT_TRUE(fileops::is_directory("/var/db/pkg/perl-5.8.9_3"));
    // No refresh() here: installPort() rereads the installed packages itself. The directory's
    // "5.8.9_3" shows up as "5.8.9-3" because the port revision is written after a dash.
    EXPECT_EQ("5.8.9-3", installedVersion("perl"));
    EXPECT_THAT(callsOf("make"), Not(Contains(HasSubstr("install"))));
  }
  {
    resetJournal();
    const LogTail log;
    // No binary package is served for this port, so the failed pkg_add is followed by a build from
    // the port. That is a log line, not an error.
    configurator->installPort("databases/db41");
    EXPECT_THAT(log.text(), HasSubstr("install binary package failed, installing from sources\n"));
    EXPECT_THAT(callsOf("make"), Contains("make /usr/ports/databases/db41 all install clean"));
    EXPECT_EQ("4.1.25-4", installedVersion("db41"));
    EXPECT_THAT(log.text(), HasSubstr("done\n"));
  }
  sh("rm -rf /var/db/pkg/db41-4.1.25_4");
  refresh();
  // Now both ways fail, the binary package and the build, and only then does installPort() throw.
  control("make", "/usr/ports/databases/db41 all install clean", "fail 2");
  const auto e = thrown_error([&] { configurator->installPort("databases/db41"); });
  ASSERT_TRUE(e);
  EXPECT_EQ("Can't install  port 'databases/db41'", e->getMessages().back());
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), codes(*e));
}

TEST_F(Operations, ReinstallPortsCommon) {
  {
    const LogTail log;
    // Without the product's ports there is nothing to install; this is a warning, and the
    // installed flag stays false.
    configurator->reinstallPortsCommon();
    EXPECT_THAT(log.text(), HasSubstr("Warning: port lumrod/ports-common not found\n"));
    EXPECT_FALSE(configurator->ports_common_installed());
  }
  productPorts();
  configurator->reinstallPortsCommon();
  // The first removal goes by a name pattern and fails because nothing is installed, so "make
  // deinstall" is tried as the second way. The install runs whether or not either removed
  // something.
  EXPECT_EQ((std::vector<std::string>{"pkg_delete " + work.path() + " ports-common-*",
                                      "make /usr/ports/lumrod/ports-common deinstall",
                                      "make /usr/ports/lumrod/ports-common clean install"}),
            calls());
  EXPECT_TRUE(configurator->ports_common_installed());
  EXPECT_TRUE(fileops::is_directory("/var/db/pkg/ports-common-1.0"));

  // Installed now: pkg_delete succeeds, no deinstall.
  resetJournal();
  configurator->reinstallPortsCommon();
  EXPECT_THAT(calls(), Not(Contains(HasSubstr("deinstall"))));

  control("make", "*ports-common clean install", "fail 2");
  const auto e = thrown_error([&] { configurator->reinstallPortsCommon(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("An error occurred during installation of the ports-common package.",
            e->getMessages().back());
}

TEST_F(Operations, PortupgradePortAndVersion) {
  EXPECT_FALSE(configurator->isPortupgradeInstalled());
  registered("portupgrade-devel-20100101");
  refresh();
  // The devel package counts as portupgrade too, not just the plain name.
  EXPECT_TRUE(configurator->isPortupgradeInstalled());

  EXPECT_EQ("ports-mgmt/portupgrade", configurator->getPortupgradePort());
  sh("mkdir -p /usr/ports/sysutils/portupgrade");
  // With both directories present ports-mgmt is preferred; sysutils is used once the first is
  // moved away, and with neither the look-up is an error.
  EXPECT_EQ("ports-mgmt/portupgrade", configurator->getPortupgradePort());
  sh("mv /usr/ports/ports-mgmt /tmp/pm");
  EXPECT_EQ("sysutils/portupgrade", configurator->getPortupgradePort());
  sh("rm -rf /usr/ports/sysutils/portupgrade");
  const auto none = thrown_error([&] { configurator->getPortupgradePort(); });
  ASSERT_TRUE(none);
  EXPECT_EQ("Failed to find the port of the portupgrade utility.\n", none->getText());
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*none));
  // Puts the port back and drops the devel package, since the checks below need the tree's port
  // and one plain portupgrade.
  sh("mv /tmp/pm /usr/ports/ports-mgmt && rm -rf /var/db/pkg/portupgrade-devel-20100101");

  registered("portupgrade-2.4.6,2");
  refresh();
  {
    const LogTail log;
    configurator->checkPortupgradeVersion();
    EXPECT_THAT(log.text(), HasSubstr("Checking portupgrade version..."));
    EXPECT_THAT(log.text(), HasSubstr("version is OK\n"));
  }
  sh("rm -rf /var/db/pkg/portupgrade-2.4.6,2");
  registered("portupgrade-2.1.0,2");
  refresh();
  sh("touch /var/db/pkg/pkgdb.db");
  {
    resetJournal();
    const LogTail log;
    configurator->checkPortupgradeVersion();
    EXPECT_THAT(log.text(), HasSubstr("need to update\n"));
    EXPECT_THAT(callsOf("portupgrade"), ElementsAre(HasSubstr(" -P ports-mgmt/portupgrade")));
    EXPECT_FALSE(fileops::exists("/var/db/pkg/pkgdb.db"));
  }
  sh("rm -rf /var/db/pkg/portupgrade-*");
  registered("portupgrade-2.1.0,2");
  refresh();
  sh("sed -i 's/^PORTVERSION=.*/PORTVERSION=\t2.1.0/; s/^PORTREVISION=.*/PORTREVISION=/' "
     "/usr/ports/ports-mgmt/portupgrade/Makefile");
  resetJournal();
  const auto old = thrown_error([&] { configurator->checkPortupgradeVersion(); });
  ASSERT_TRUE(old);
  EXPECT_EQ("The ports collection found in your system is outdated.\nIt provides the portupgrade "
            "utility version 2:2.1.0; however, a version 2.2.2.0 or later is required for "
            "installation of the product.\n",
            old->getText());
  EXPECT_EQ((std::vector<int>{4, 2, 1, 2}), codes(*old));
  EXPECT_THAT(callsOf("portupgrade"), IsEmpty());
}

TEST_F(Operations, DefaultPortOptions) {
  port("misc/opts", "PORTNAME=opts\nPORTVERSION=1.0\nOPTIONS=SSL \"Enable SSL\" on IPV6 \"IPv6\" ON\n");
  port("misc/odd", "PORTNAME=odd\nPORTVERSION=1.0\n");
  // The option lacks its third part, the default, so the list cannot be read in groups of name,
  // description and default.
  control("make", "/usr/ports/misc/odd -V OPTIONS", "print SSL \"Enable SSL\"");
  BSDPortsConfigurator::options_t options;
  configurator->readDefaultPortOptions("/usr/ports/misc/opts", options);
  // "on" and "ON" both come out as "on"; values are brought to lower case.
  EXPECT_EQ((BSDPortsConfigurator::options_t{{"IPV6", "on"}, {"SSL", "on"}}), options);

  const LogTail log;
  options.clear();
  configurator->readDefaultPortOptions("/usr/ports/misc/odd", options);
  EXPECT_THAT(options, IsEmpty());
  EXPECT_THAT(log.text(), HasSubstr("Warning: failed to read the default options for the port "
                                    "/usr/ports/misc/odd\n"));
  // Unreadable defaults do not block the port: the configured value is written alone. The options
  // directory is named after the port, "odd", without its category.
  configurator->setPortsOptions({{"misc/odd", {{"DEBUG", "on"}}}});
  EXPECT_EQ("WITH_DEBUG=true\n", sh("grep WITH /var/db/ports/odd/options"));
}

// Each port's defaults, then the configured values; a missing port is
// passed over and a failing one does not stop the next.
TEST_F(Operations, SetPortsOptions) {
  port("misc/opts", "PORTNAME=opts\nPORTVERSION=1.0\nOPTIONS=SSL \"Enable SSL\" on IPV6 \"IPv6\" ON\n");
  sh("mkdir -p /var/db/ports/squirrelmail");
  write_file("/var/db/ports/squirrelmail/options", "WITH_OLD=true\n");
  const LogTail log;
  // "yes" is neither on nor off, so writing fails for the first port. Its old file must survive,
  // the missing port is skipped without a warning, and the third is still handled.
  configurator->setPortsOptions({{"mail/squirrelmail", {{"DATABASE", "yes"}}},
                                 {"misc/missing", {{"A", "on"}}},
                                 {"misc/opts", {{"IPV6", "off"}}}});
  // The defaults switch both options on and the configured value then turns IPV6 off, which gives
  // WITHOUT_IPV6 beside WITH_SSL.
  EXPECT_EQ("WITHOUT_IPV6=true\nWITH_SSL=true\n", sh("grep WITH /var/db/ports/opts/options"));
  EXPECT_EQ("WITH_OLD=true\n", read_file("/var/db/ports/squirrelmail/options"));
  EXPECT_THAT(log.text(), HasSubstr("Warning: failed to set the options for the port "
                                    "/usr/ports/mail/squirrelmail\n(Unable to write options file for "
                                    "the port mail/squirrelmail:\nUnexpected option value: yes)\n"));
  EXPECT_THAT(log.text(), Not(HasSubstr("the port /usr/ports/misc/missing")));
}

TEST_F(Operations, MysqlConfiguratorFollowsTheInstalledServer) {
  productPorts();
  struct Row {
    std::vector<std::string> installed;
    std::string expected;
    std::string logged;
  };
  // MYSQL5 is asked for in all rows. It is overruled just in the first, where a 4.1 server is
  // installed and the configurator port is not; once that port is installed too, the request
  // stands.
  const std::vector<Row> rows = {
      {{"mysql-server-4.1.22"},
       "WITHOUT_MYSQL5=true\n",
       "Notice: set in trv-mysql-configurator MYSQL5=off because mysql-server-4.1.22-0 currently "
       "installed.\n"},
      {{"mysql-server-5.0.51"}, "WITH_MYSQL5=true\n", "debug: options in trv-mysql-configurator unchanged.\n"},
      {{"mysql-server-4.1.22", "trv-mysql-configurator-9.5.4"},
       "WITH_MYSQL5=true\n",
       "debug: options in trv-mysql-configurator unchanged.\n"},
      {{}, "WITH_MYSQL5=true\n", "debug: options in trv-mysql-configurator unchanged.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected + row.logged);
    // Packages and options of the previous row would decide this one, so both go before the new
    // packages are registered and read.
    sh("rm -rf /var/db/pkg/* /var/db/ports");
    for (const std::string& name : row.installed) registered(name);
    refresh();
    const LogTail log;
    configurator->setPortsOptions({{"lumrod/trv-mysql-configurator", {{"MYSQL5", "on"}}}});
    EXPECT_EQ(row.expected, sh("grep MYSQL5 /var/db/ports/trv-mysql-configurator/options"));
    EXPECT_THAT(log.text(), HasSubstr(row.logged));
  }
}

TEST_F(Operations, MakeTargets) {
  {
    const LogTail log;
    configurator->runMakeTarget("lumrod/trv-base", "all-conflicts");
    EXPECT_THAT(log.text(), HasSubstr("Execute target 'all-conflicts' in lumrod/trv-base port\n"));
    EXPECT_THAT(log.text(), HasSubstr("Warning: not executed, directory not exist\n"));
    EXPECT_THAT(calls(), IsEmpty());
  }
  productPorts();
  // A make that ends with an error is tolerated for such targets: the result is logged as ignored
  // and nothing is thrown.
  control("make", "/usr/ports/lumrod/trv-base all-conflicts", "fail 1");
  {
    const LogTail log;
    configurator->runMakeTarget("lumrod/trv-base", "all-conflicts");
    EXPECT_THAT(calls(), ElementsAre("make /usr/ports/lumrod/trv-base all-conflicts"));
    EXPECT_THAT(log.text(), HasSubstr("Warning: ignore non-success result of 'make all-conflicts' "
                                      "target\n"));
  }
  // A make that kills the command's runner (its shell's parent): the
  // command cannot be run to its end.
  sh("mkdir -p /tmp/killer && printf '#!/bin/sh\\nkill -KILL \"$(cut -d\\  -f4 /proc/$PPID/stat)\"\\n' "
     "> /tmp/killer/make && chmod +x /tmp/killer/make");
  // Copied into a string before setenv, since the pointer from getenv may no longer be valid once
  // the variable changes.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", ("/tmp/killer:" + path).c_str(), 1);
  // Unlike a failing target, a command that cannot be run to its end is thrown. PATH is put back
  // before the assertion, so that a failing check does not leave the killing make in front for
  // later commands.
  const auto e = thrown_error([&] { configurator->runMakeTarget("lumrod/trv-base", "product-pre-cmd"); });
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(e);
  EXPECT_EQ("Some errors were encountered during installation./usr/ports/lumrod/trv-base",
            e->getMessages().back());
}

TEST_F(Operations, PrepareRunsTheMainPortsTargets) {
  RkComponent* base = components.createComponent(build, "base", "base", "", {}).get();
  components.nodes.push_back(components.sharedComponent(base));
  // The main component exists but has no packages yet, so there is no port whose targets could be
  // run, and this is an error and not a warning.
  const auto empty = thrown_error([&] { configurator->doPrepareSystem(); });
  ASSERT_TRUE(empty);
  EXPECT_EQ("Main component is empty!\n", empty->getText());
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), codes(*empty));

  std::unique_ptr<Package> trvBase(Package::createPackageObject("trv-base", "9.5.4", "lumrod/trv-base"));
  // A plain pointer: `trvBase` keeps ownership and has to outlive the calls below.
  base->packages = {trvBase.get()};
  {
    // Without the port both targets are passed over.
    const LogTail log;
    configurator->doPrepareSystem();
    EXPECT_EQ(2, download_test::occurrences(log.text(), "Warning: not executed, directory not exist\n"));
  }
  productPorts();
  resetJournal();
  const LogTail log;
  configurator->doPrepareSystem();
  // The whole product directory is cleaned first, then the main port removes conflicting packages,
  // and its pre-install target comes last. The journal was emptied after productPorts(), so the
  // list is exact.
  EXPECT_EQ((std::vector<std::string>{"make /usr/ports/lumrod clean",
                                      "make /usr/ports/lumrod/trv-base all-conflicts",
                                      "make /usr/ports/lumrod/trv-base product-pre-cmd"}),
            calls());
  EXPECT_THAT(log.text(), HasSubstr("Removing conflicting packages...\n"));
  EXPECT_THAT(log.text(), HasSubstr("Update system packages (it can take a long time)...\n"));
}

}  // namespace
