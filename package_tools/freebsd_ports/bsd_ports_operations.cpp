// Ports and packages of `BSDPortsConfigurator`: removing packages,
// installing utility ports, portupgrade, port options and make targets.

#include <memory>
#include <ostream>
#include <sstream>

#include <boost/format.hpp>

#include "core/checked_pointer"
#include "core/error.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "package_tools/freebsd_ports/bsd_ports_support.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/split.h"
#include "core/utils.h"
#include "core/version.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/intern.h"
#include "packages/pkg_package.h"
#include "packages/repository.h"


namespace {

const char kPortsCommon[] = "lumrod/ports-common";
const char kMysqlConfigurator[] = "lumrod/trv-mysql-configurator";
const char kUsePerl[] = "/usr/local/bin/use.perl";
const char kPortupgradeMinimum[] = "2:2.2.2.0";


// The package name of a PKGNAME: what precedes its last '-'.
std::string pkgNamePart(const std::string& pkgname) {
  // Cuts at the last dash because names may hold dashes themselves: "trv-mysql-configurator-1.2"
  // gives "trv-mysql-configurator". Text without a dash comes back whole.
  const std::string::size_type dash = pkgname.rfind('-');
  return dash == std::string::npos ? pkgname : pkgname.substr(0, dash);
}

// A port of the tree read as a package.
std::unique_ptr<PkgPackage> readPort(const std::string& portsdir, const std::string& port) {
  // The constructor arguments are placeholders. The tree's directory and the port's path must be
  // set before readInfo, since nothing else here tells it which port to read. The unique_ptr frees
  // the package if reading throws.
  std::unique_ptr<PkgPackage> package(new PkgPackage("nameless", "1.2.3.4"));
  package->setDirectory(portsdir);
  package->setFilename(port);
  package->readInfo();
  return package;
}

}  // namespace

std::map<std::string, std::string> parseDefaultPortOptions(const std::string& value,
                                                           const std::string& directory) {
  const std::vector<std::string> words = split_space_separated(value);
  // An empty value yields no words, passes this check and gives an empty map. Checking here also
  // keeps the words[i + 2] access below inside the vector.
  if (words.size() % 3 != 0) {
    throw error(1, 1, 1, 2) << boost::format(message("err_portopt_get")) % directory;
  }
  std::map<std::string, std::string> options;
  // For the six words SSL, "Use SSL", ON, DOCS, "Install docs", OFF, the passes at i = 0 and i = 3
  // store SSL=on and DOCS=off. The description at i + 1 is skipped.
  for (std::size_t i = 0; i < words.size(); i += 3) {
    std::string state = words[i + 2];
    to_lower(state);
    options[words[i]] = state;
  }
  return options;
}

Package* BSDPortsConfigurator::findPackage(const std::string& name) {
  // Only a port origin names a port; anything else ("perl", "../etc/x")
  // is no port of the tree.
  if (name.find('/') == std::string::npos || !is_port_origin(name)) return nullptr;
  // Held by the unique_ptr until the type is set, so a throw leaks nothing; release then leaves
  // the caller with the raw pointer.
  std::unique_ptr<PkgPackage> package = readPort(portsdir_, name);
  package->setType('u');
  return package.release();
}

void BSDPortsConfigurator::removePackages(const std::vector<std::string>& names) {
  if (names.empty()) return;
  bsd_ports::step("freebsd_configurator_remove_packages");
  for (const std::string& name : names) {
    // A name that pkg_delete would read as an option ("-a" removes every
    // package) never reaches it.
    if (name.empty() || name[0] == '-') {
      LogStream(1) << "Warning: the package name " << quote_string(name)
                   << " of the removal list is no package name, skipped" << std::endl;
      continue;
    }
    LogStream(1) << "Remove package " << name << " if it installed...";
    try {
      // Run unchecked: a package that isn't installed gives a non-zero status, which is ignored,
      // and the loop goes on to the next name.
      bsd_ports::run("pkg_delete " + shell_operand(name), false, false);
    } catch (const error&) {
      // Cancellation is the one error that ends the loop; others become a warning so that the
      // remaining names still get their turn.
      if (Progress::isCancelled()) throw;
      LogStream(1) << "\nWarning: There is error(s) during remove package " << name << std::endl;
    }
    bsd_ports::logDone();
  }
}

// Works in three stages: return if the installed version is recent enough, try the binary package,
// then build from source. An error in the first two stages leads to the source build unless the
// run was cancelled; an error in the source build reaches the caller.
void BSDPortsConfigurator::installPort(const std::string& port) {
  LogStream(0) << "Installing  port '" << port << "'...";
  const checked_pointer<SourceManager> sources(source_manager_);
  try {
    const std::unique_ptr<PkgPackage> package = readPort(portsdir_, port);
    const std::string& pkgname = package->getPkgName();
    // The installed package is looked up by bare name, without the version, so that an older or
    // newer one is found too and can be compared below.
    const Package* installed = installedPackage(pkgNamePart(pkgname));
    if (installed != nullptr) {
      LogStream(2) << "Seems package is already installed: " << printed(*installed) << " from port "
                   << port << std::endl;
      // Equal or newer counts as installed: 1.3 against a port at 1.2 returns here, while 1.1 goes
      // on to the installation.
      if (installed->getVersion().compare(package->getVersion()) >= 0) {
        LogStream(2) << "Package " << printed(*installed)
                     << " is already installed, skip installation of port " << port << std::endl;
        return;
      }
    }
    // A name that pkg_add would read as an option counts as a failed
    // attempt.
    if (pkgname.empty() || pkgname[0] == '-') {
      // Caught by the handler below, so this doesn't fail the installation but moves it on to the
      // source build.
      throw error(1, 1, 1, 2) << "The port " << port << " names no binary package";
    }
    // Must be set before the command runs, because pkg_add -r takes the place to fetch from out of
    // this variable, inherited through the environment.
    set_env("PACKAGESITE", sources->getUpdatesUrls().front() + "/packages/All/");
    // Checked, unlike the removals above: a failure has to throw, since the exception is what
    // starts the source build.
    bsd_ports::run("pkg_add -r " + shell_operand(pkgname), false, true);
    sources->refreshSystemSource();
    return;
  } catch (const error&) {
    if (Progress::isCancelled()) throw;
    LogStream(2) << "install binary package failed, installing from sources" << std::endl;
  } catch (const std::exception&) {
    LogStream(2) << "install binary package failed, installing from sources" << std::endl;
  }
  try {
    bsd_ports::run(bsd_ports::inDirectory(portsdir_ + "/" + port, "make all install clean"), true,
                   true);
  } catch (error& e) {
    // The message naming the port is added only to real failures; a cancelled run's error goes up
    // as it is.
    if (!Progress::isCancelled()) e.pushMessage(0, 0, 0, 0) << "Can't install  port '" << port << "'";
    throw;
  }
  sources->refreshSystemSource();
  bsd_ports::logDone();
}

void BSDPortsConfigurator::reinstallPortsCommon() {
  const std::string directory = portsdir_ + "/" + kPortsCommon;
  if (!fileops::exists(directory)) {
    LogStream(1) << "Warning: port " << kPortsCommon << " not found" << std::endl;
    return;
  }
  LogStream(0) << "Re-installing port '" << kPortsCommon << "'...";
  try {
    // The quotes keep the shell from expanding the pattern against file names, so pkg_delete does
    // the matching, whatever the installed version. If it reports failure, the port's own
    // deinstall target is tried. Neither result is checked, as there may be nothing to remove.
    if (bsd_ports::run("pkg_delete 'ports-common-*'", false, false) != 0) {
      bsd_ports::run(bsd_ports::inDirectory(directory, "make deinstall"), false, false);
    }
    bsd_ports::run(bsd_ports::inDirectory(directory, "make clean install"), false, true);
  } catch (error& e) {
    if (!Progress::isCancelled()) {
      e.pushMessage(0, 0, 0, 0) << boost::format(message("err_inst_shpkg")) % "ports-common";
    }
    throw;
  }
  // Reached only when the checked install succeeded, so a missing port or a failed build leaves
  // the flag as it was.
  ports_common_installed_ = true;
  bsd_ports::logDone();
}

void BSDPortsConfigurator::runUsePerl() {
  if (!fileops::is_file(kUsePerl)) return;
  try {
    // A non-zero status is ignored here; the handler below deals only with errors that are thrown
    // in spite of that.
    bsd_ports::run(std::string(kUsePerl) + " port", false, false);
  } catch (const error&) {
    if (Progress::isCancelled()) throw;
    LogStream(2) << "Warning: failed to execute " << kUsePerl << std::endl;
  }
}

bool BSDPortsConfigurator::isPortupgradeInstalled() {
  return installedPackage("portupgrade") != nullptr ||
         installedPackage("portupgrade-devel") != nullptr;
}

std::string BSDPortsConfigurator::getPortupgradePort() const {
  // The order matters: when both directories exist, the first one listed wins.
  for (const char* port : {"ports-mgmt/portupgrade", "sysutils/portupgrade"}) {
    if (fileops::exists(portsdir_ + "/" + port)) return port;
  }
  throw error(4, 1, 1, 2) << message("err_pupgr_no_port");
}

void BSDPortsConfigurator::checkPortupgradeVersion() {
  LogStream(2) << "Checking portupgrade version...";
  const Package* installed = installedPackage("portupgrade");
  // Either variant satisfies the check, but portupgrade-devel is looked at only when portupgrade
  // itself is missing.
  if (installed == nullptr) installed = installedPackage("portupgrade-devel");
  if (installed == nullptr) {
    LogStream(2) << "not installed" << std::endl;
    return;
  }
  const Version minimum(kPortupgradeMinimum);
  if (installed->getVersion().compare(minimum) >= 0) {
    LogStream(2) << "version is OK" << std::endl;
    return;
  }
  LogStream(2) << "need to update" << std::endl;
  const std::string port = getPortupgradePort();
  const std::unique_ptr<PkgPackage> package = readPort(portsdir_, port);
  // The tree's port is checked before upgrading, because a port below the minimum would still
  // leave too old a version after the upgrade.
  if (package->getVersion().compare(minimum) < 0) {
    throw error(4, 2, 1, 2) << boost::format(message("err_pupgr_port_old")) %
                                   package->getVersion().getFullVersion() % "2.2.2.0";
  }
  // With -P portupgrade uses a binary package where it can get one and builds the port otherwise.
  // A failure throws, so the package database files are removed only after a successful upgrade.
  bsd_ports::run("portupgrade -P " + shell_operand(port), true, true);
  removePkgdbFiles();
}

void BSDPortsConfigurator::readDefaultPortOptions(const std::string& directory,
                                                  options_t& options) {
  try {
    // make -V prints the variable's value without building anything, so reading the defaults
    // doesn't change the port.
    const std::string value =
        getCommandOutputLine(bsd_ports::inDirectory(directory, "make -V OPTIONS"), "");
    // Parsing finishes before the first option is stored, so a malformed value leaves the caller's
    // map untouched.
    for (const auto& option : parseDefaultPortOptions(value, directory)) {
      LogStream(3) << "Read default option of " << directory << ": " << option.first << "="
                   << option.second << std::endl;
      options[option.first] = option.second;
    }
  } catch (const error&) {
    if (Progress::isCancelled()) throw;
    LogStream(0) << message("err_read_port_options") << directory << std::endl;
  }
}

void BSDPortsConfigurator::setPortsOptions(const std::map<std::string, options_t>& ports) {
  if (ports.empty()) {
    LogStream(3) << "BSDPortsConfigurator::setPortsOptions: arg 'opts' is empty" << std::endl;
    return;
  }
  for (const auto& port : ports) {
    const std::string directory = portsdir_ + "/" + port.first;
    // Only an origin names a directory of the tree.
    if (!is_port_origin(port.first) || !fileops::exists(directory)) continue;
    try {
      const std::unique_ptr<PkgPackage> package = readPort(portsdir_, port.first);
      options_t values;
      readDefaultPortOptions(directory, values);
      // Configured values go in after the defaults and win: defaults A=on, B=off with a configured
      // B=on give A=on, B=on. If the defaults could not be read, the configured values stand
      // alone.
      for (const auto& option : port.second) values[option.first] = option.second;
      if (port.first == kMysqlConfigurator) {
        const Package* mysql = installedPackage("mysql-server");
        // Holds only while the configurator isn't installed yet and the server is older than 5.0,
        // for example 4.1. The change comes after the merge above, so it also overrides a
        // configured MYSQL5.
        if (installedPackage("trv-mysql-configurator") == nullptr && mysql != nullptr &&
            mysql->getVersion().compare(Version("5.0")) < 0) {
          values["MYSQL5"] = "off";
          LogStream(2) << "Notice: set in trv-mysql-configurator MYSQL5=off because "
                       << printed(*mysql) << " currently installed." << std::endl;
        } else {
          LogStream(3) << "debug: options in trv-mysql-configurator unchanged." << std::endl;
        }
      }
      package->writeOptions(values);
    } catch (const error& e) {
      if (Progress::isCancelled()) throw;
      std::string text = e.getText();
      // Drops one trailing line end so that the closing bracket of the log entry stays on the last
      // line of the error text.
      if (!text.empty() && text.back() == '\n') text.pop_back();
      LogStream(0) << message("err_set_port_options") << directory << "\n(" << text << ")\n";
    }
  }
}

void BSDPortsConfigurator::runMakeTarget(const std::string& port, const std::string& target) {
  LogStream(2) << "Execute target '" << target << "' in " << port << " port" << std::endl;
  const std::string directory = portsdir_ + "/" + port;
  if (!fileops::exists(directory)) {
    LogStream(2) << "Warning: not executed, directory not exist" << std::endl;
    return;
  }
  try {
    // With the check off, a failing target comes back as a status and is logged as a warning. What
    // is still thrown goes up to the caller, with the port's directory added unless the run was
    // cancelled.
    if (bsd_ports::run(bsd_ports::inDirectory(directory, "make " + shell_operand(target)), false,
                       false) != 0) {
      LogStream(1) << "Warning: ignore non-success result of 'make " << target << "' target"
                   << std::endl;
    }
  } catch (error& e) {
    if (!Progress::isCancelled()) e.pushMessage(0, 0, 0, 0) << message("install_error") << directory;
    throw;
  }
}
