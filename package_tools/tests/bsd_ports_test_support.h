// What the sandbox tests of the BSD ports configurator share: the FreeBSD
// stand-ins first on PATH (tests/standins/freebsd/bin, journal and control
// file in /tmp), the update source that tests/fixtures/freebsd-source/
// make-source.sh generates, served over loopback HTTP, the product
// sources of a build over it, the installed packages read through the
// pkg_info stand-in, and a configurator that exposes its protected steps.

#ifndef ZIRADIZI_PACKAGE_TOOLS_TESTS_BSD_PORTS_TEST_SUPPORT_H
#define ZIRADIZI_PACKAGE_TOOLS_TESTS_BSD_PORTS_TEST_SUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "components/component_manager.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "loader/source_manager.h"
#include "loader/tests/product_test_support.h"
#include "packages/repository.h"
#include "sources/file_fetcher.h"
#include "sources/source_sys.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace bsd_test {

const std::string kStandins = FREEBSD_STANDINS;
const std::string kPortsFixture = FREEBSD_PORTS_FIXTURE;
const std::string kSource = "/tmp/fbsd-src";
const std::string kRelease = kSource + "/tarvo/9.5.4";
const std::string kJournal = "/tmp/fbsd-standin.journal";
const std::string kControl = "/tmp/fbsd-standin.control";
const std::string kDate = "2011-08-01";
const std::string kProductArchive = "tarvo/9.5.4/dist/lumrod-ports.tgz";

// Runs a shell command; its output, and a failure of the test when it
// exits with another status than `expected`.
inline std::string sh(const std::string& command, int expected = 0) {
  int status = 0;
  const std::string output = core_test::command_output(command + " 2>&1", &status);
  EXPECT_EQ(expected, status) << command << "\n" << output;
  return output;
}

// The stand-ins' journal: one line per call, tab-separated fields (tool,
// working directory, arguments, then the variables that were set).
inline std::vector<std::string> journal() {
  std::vector<std::string> lines;
  if (!fileops::exists(kJournal)) return lines;
  std::istringstream in(core_test::read_file(kJournal));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "<tool> <working directory> <arguments>" of each journal line.
inline std::vector<std::string> calls() {
  std::vector<std::string> out;
  for (const std::string& line : journal()) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    while (fields.size() < 3) fields.push_back("");
    out.push_back(fields[0] + " " + fields[1] + " " + fields[2]);
  }
  return out;
}

inline void resetJournal() { ::unlink(kJournal.c_str()); }

// Unsets the variables that the configurator exports for make and the
// package tools: make reads them back (MASTER_SITE_OVERRIDE as a default of
// the configurator's own), so a case, or a row of one, that comes after
// another starts from none of them.
inline void unsetToolVariables() {
  for (const char* name : {"PORTSDIR", "MASTER_SITES", "MASTER_SITE_OVERRIDE", "PKGTOOLS_CONF",
                           "PACKAGESITE", "BATCH", "PACKAGE_BUILDING", "MAKE_CMD"}) {
    ::unsetenv(name);
  }
}

// Appends a control line: tool, pattern, action.
inline void control(const std::string& tool, const std::string& pattern, const std::string& action) {
  std::string text = fileops::exists(kControl) ? core_test::read_file(kControl) : std::string();
  core_test::write_file(kControl, text + tool + "\t" + pattern + "\t" + action + "\n");
}

// A registered package as the pkg_info stand-in lists it.
inline void registered(const std::string& pkgname) {
  sh("mkdir -p /var/db/pkg/" + pkgname + " && echo x > /var/db/pkg/" + pkgname + "/+COMMENT");
}

// The configurator with its protected steps in reach.
class TestConfigurator : public BSDPortsConfigurator {
 public:
  using BSDPortsConfigurator::BSDPortsConfigurator;
  using BSDPortsConfigurator::doConfigureSystem;
  using BSDPortsConfigurator::doPrepareSystem;
  using BSDPortsConfigurator::doRestoreSystem;
  using BSDPortsConfigurator::findPackage;
};

// A fresh FreeBSD-like machine in the sandbox: no ports tree, no
// make.conf, an empty package database, the stand-ins first on PATH, the
// generated update source served over HTTP (under "/files/") and loaded as the sources of
// its build (with the FreeBSD build data of the loader: ports archive and
// date, force-remove list, port options), the installed packages read.
// The working directory is a scratch directory.
class PortsSandbox : public ::testing::Test {
 protected:
  PortsSandbox() {
    try {
      setUpMachine();
    } catch (const error& e) {
      throw std::runtime_error("setting up the machine failed: " + e.getText());
    }
  }
  ~PortsSandbox() override {
    Progress::resetCancel();
    bsd_ports_testing::setClock(nullptr);
  }

  void setUpMachine() {
    if (!core_test::in_sandbox()) throw std::runtime_error("runs only in the test sandbox");
    ::umask(022);
    static const std::string path = kStandins + ":" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    unsetToolVariables();
    sh("rm -rf /etc/make.conf /etc/make.conf.rkbackup /etc/make.conf.new /usr/ports /var/db/pkg "
       "/var/db/ports /usr/local/etc /usr/share/mk/tarvo.install.mk /tmp/fbsd-* /tmp/ziradizi_* "
       "/opt/bsd && mkdir -p /var/db/pkg");
    generatedSource();
    resetJournal();
    Progress::resetCancel();
    bsd_ports_testing::setClock(nullptr);
    if (::chdir(work.path().c_str()) != 0) throw std::runtime_error("chdir");

    installed.reset(new SourceSysPkg(&repository));
    repository.getBriefInfo();
    server.reset(new download_test::HttpServer(kSource));
    build = product_test::loadBuild(kRelease + "/freebsd-8-i386.build.inf3",
                                    "tarvo/9.5.4/freebsd-8-i386.build.inf3");
    fetcher.reset(new FileFetcher(SourceUrl(server->url("/files/products.inf3")), target.path()));
    manager.addBuildSources(*fetcher, build);
    manager.portsArchiveUrl = server->url("/files/tarvo/9.5.4/updates/ports.tgz");
    manager.portsArchiveDate = kDate;
    manager.systemData->addForceRemovePackage("trv-legacy-tools");
    manager.systemData->addPortOptions("mail/squirrelmail", {{"DATABASE", "on"}, {"LDAP", "off"}});
    resetJournal();
  }

  // The update source at kSource. make-source.sh makes the same files from
  // the same inputs, and its tar, gzip and bmake runs cost far more than a
  // copy, so it runs once per build tree into FREEBSD_GENERATED, under a
  // digest of the script, the fixture ports trees and the stand-ins (an
  // edited input makes a fresh result); cases running side by side wait for
  // the one that generates. The copy gets fresh modification times, as a
  // source made on the spot would.
  static void generatedSource() {
    const std::string script = FREEBSD_SOURCE_SCRIPT;
    const std::string generated = FREEBSD_GENERATED;
    const std::string inputs =
        fileops::dirname(script) + " " + kPortsFixture + " " + fileops::dirname(kStandins);
    sh("set -e; digest=$({ find " + inputs + " -type f | sort; find " + inputs +
       " -type f -print0 | sort -z | xargs -0 cat; } | sha256sum | cut -c1-24); cache=" + generated + "/freebsd-source-$digest; "
       "mkdir -p " + generated + "; exec 9>\"$cache.lock\"; flock 9; "
       "if [ ! -d \"$cache\" ]; then rm -rf \"$cache.new\"; sh " + script + " \"$cache.new\"; "
       "mv \"$cache.new\" \"$cache\"; fi; exec 9>&-; cp -r \"$cache\" " + kSource);
  }

  // The URLs of the build and updates directories.
  std::string buildUrl() const { return manager.getBuildUrls().front(); }
  std::string updatesUrl() const { return manager.getUpdatesUrls().front(); }

  std::unique_ptr<TestConfigurator> make(const PortsConfiguration& ports = PortsConfiguration(),
                                         BSDPortsConfigurator::AskFunction ask = nullptr) {
    return std::unique_ptr<TestConfigurator>(new TestConfigurator(
        &repository, &components, ports, &manager, *fetcher, runSettings, ask));
  }
  // The run's settings that make() makes the configurator with.
  RunSettings runSettings;

  // The fixture's system ports tree at `directory`, with the date line of
  // a deployed build snapshot of `date` ("": none).
  static void systemTree(const std::string& directory = "/usr/ports", const std::string& date = kDate) {
    sh("mkdir -p " + fileops::dirname(directory) + " && cp -r " + kPortsFixture + "/system/ports " +
       directory);
    if (!date.empty()) {
      sh("printf '\\nRK_EXTRACTED_PORTS_DATE: %s\\n' " + date + " >> " + directory + "/UPDATING");
    }
  }

  // The product ports of the fixture added to the tree at `directory`, and
  // the make file they include, as the configuration leaves them.
  static void productPorts(const std::string& directory = "/usr/ports") {
    sh("cp -r " + kPortsFixture + "/product/ports/lumrod " + directory + "/lumrod && cp " +
       kPortsFixture + "/product/share/mk/tarvo.install.mk /usr/share/mk/");
  }

  core_test::TempDir work;
  core_test::TempDir target;
  std::unique_ptr<download_test::HttpServer> server;
  Repository repository;
  std::unique_ptr<SourceSysPkg> installed;
  SourceManager manager{&repository, true};
  ComponentManager components;
  boost::shared_ptr<Build> build;
  std::unique_ptr<FileFetcher> fetcher;
};

}  // namespace bsd_test

#endif
