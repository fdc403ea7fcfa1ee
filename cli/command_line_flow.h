#ifndef ZIRADIZI_CLI_COMMAND_LINE_FLOW_H
#define ZIRADIZI_CLI_COMMAND_LINE_FLOW_H

// The command-line flow (run mode 1): one command per run, no questions.
// Each show command prints its report at a fixed point and ends the run with
// success; every failure leaves the flow as an exception for main.
//
// The flow, step by step:
//   1  progress reset and the remote status server started;
//   2  "--enable-feedback" / "--disable-feedback" record the consent and end;
//   3  consent assumed for error reports while the user has not decided;
//   4  host-name check (a failure is logged and the run goes on with
//      TARVO_DISABLE_HOSTNAME_CHECKING=1);
//   5  the package repository with its source of installed system packages;
//   6  the file fetcher of the update source;
//   7  the product catalogue read through it;
//   8  "--show-all-releases" prints the catalogue as read;
//   9  (not for "--show-os-list") the installed packages are read and the
//      releases that cannot be installed are dropped;
//  10  a release selection is required;
//  11  the options' release selections are applied ("--show-releases" prints
//      the listing instead when they cannot be);
//  12  "--show-os-list" prints the builds of the selected releases;
//  13  the selected releases must go together (an incompatible pair is a
//      user error, a best-with advice a warning);
//  14  the component tree, the source manager, the parameters and the
//      micro-update manager;
//  15  the selected releases (and the addons that fit them) loaded into
//      the component tree;
//  16  "--show-installation-types" prints the loaded installation types;
//  17  the source of installed standard products, for a main component of
//      shell-script packages;
//  18  the options' additional sources;
//  19  the configurator of the system's package tool, held by a guard that
//      restores the tool's configuration when the run ends (unless
//      "--skip-cleanup"), configures the tool;
//  20  the installed packages read again (with the sources added since 9);
//  21  the installation status of every component;
//  22  radio groups reduced to the members that may be switched to;
//  23  components with micro-updates marked;
//  24  FreeBSD with a control panel older than 8.1: all of "tarvo" required;
//  25  "--show-components" prints the component tree (with "--show-options"
//      its parameters, loaded from the options first, as in 31);
//  26  "--show-releases" prints the release listing;
//  27  "--check-updates" prints the available updates;
//  28  the options' component selections, product by product;
//  29  nothing selected: nothing to do, the run ends normally;
//  30  the selection closed over the requirements; the package sources of
//      lazily loaded addons switched on or off to match it;
//  31  the parameters told the components' status and loaded from the
//      options: a "--set-option" name that no loaded component of its
//      product declares is warned about, a "--set-option" value that its
//      parameter refuses ends the run as the user's error (a stored value
//      of the settings file only warns);
//  32  the resolving stage;
//  33  the installer;
//  34  the package set resolved;
//  35  "--show-packages" prints it;
//  36  an empty set: nothing to install, the run ends normally;
//  37  "--disable-major-updates": the run ends normally, nothing installed;
//  38  the hold rule: the installer checks the resolved set against the
//      options' hold patterns (and for downgrades);
//  39  the unselected components whose packages the resolved set holds are
//      logged;
//  40  a kernel package needs "--allow-kernel-install";
//  41  the free disk space (unless "--no-space-check"): the download size in
//      the target directory for a remote source, and the builds' own
//      entries;
//  42  the parameters exported to the products' parameter files;
//  43  the error-report tool installed;
//  44  the installation ("--install-system-only": the system packages
//      only);
//  45, 46  the micro-update bookkeeping and the patches;
//  47  "install_ok" logged; the run ends normally.
// Each show command restores the package tool's configuration (steps 25 to
// 35, unless "--skip-cleanup") before the run ends with success, because
// that end releases nothing.

#include <functional>
#include <ostream>
#include <string>

#include "catalogue/releases_compat.h"
#include "core/checked_pointer"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "installers/run_settings.h"
#include "services/run_services.h"

class Options;
class SystemPackageLookup;

namespace driver {

// The service objects of one command-line run (services/run_services.h:
// created at fixed steps, released in reverse order of declaration, which is
// the order a run that returns or fails releases them in), and what the
// flow keeps beside them, released before them.
struct CommandLineServices : RunServices {
  // The home directory whose ".ziradizi/options.ini" the parameters use;
  // empty for the user's own.
  std::string settingsHome;
  // Copies of the options' update source text and target directory, and
  // the run's settings built from them, which the configurator, the
  // installer and the micro-update manager are made with.
  std::string sourceText;
  std::string target;
  RunSettings settings;
  // The FreeBSD ports settings handed to the configurator choice (all empty
  // in this flow).
  PortsConfiguration ports;
  // The releases compatibility checker of step 13.
  checked_autoclean_pointer<ReleasesCompatibilityChecker> compatibility;
};

// Reads the installed packages and returns what the catalogue asks about
// them (step 9).
using InstalledPackagesReader = std::function<const SystemPackageLookup*()>;

// Steps 6 to 12 over `services` (whose repository step 5 has made). Returns
// true when a report was printed to `out` and the run is complete, false
// when the flow goes on with the selected releases.
bool runCatalogueSteps(const Options& options, CommandLineServices& services,
                       const InstalledPackagesReader& readInstalled, std::ostream& out);

// Steps 6 to 47 over `services` (whose repository step 5 has made). Returns
// true when a show command printed its report to `out` (the run is
// complete and ends with success), false when the run ended normally
// without a report (nothing to do, "--disable-major-updates", or the
// packages installed).
bool runCommandLineSteps(const Options& options, CommandLineServices& services,
                         const InstalledPackagesReader& readInstalled, std::ostream& out);

// The flow as main runs it; after a report (a show command, the feedback
// switches) it marks the status finished and ends the process through
// exitWithSuccess.
void command_line();

}  // namespace driver

#endif
