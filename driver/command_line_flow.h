#ifndef ZIRADIZI_DRIVER_COMMAND_LINE_FLOW_H
#define ZIRADIZI_DRIVER_COMMAND_LINE_FLOW_H

// The command-line flow (run mode 1): one command per run, no questions.
// Each show command prints its report at a fixed point and ends the run with
// success; every failure leaves the flow as an exception for main.
//
// The flow so far:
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
//  12  "--show-os-list" prints the builds of the selected releases.
//  13  the selected releases must go together (an incompatible pair is a
//      user error, a best-with advice a warning).
// The steps after these are not part of this build: a run that gets past
// step 13 fails with "The build loading of the command-line flow is not
// available in this build.".

#include <functional>
#include <ostream>

#include "catalogue/build_manager.h"
#include "common/checked_pointer"
#include "packages/repository.h"
#include "sources/file_fetcher.h"

class Options;
class SystemPackageLookup;

namespace driver {

// The service objects of one command-line run, created at fixed steps. They
// are destroyed in reverse order of declaration: the catalogue, the file
// fetcher, then the repository.
struct CommandLineServices {
  checked_autoclean_pointer<Repository> repository;
  checked_autoclean_pointer<FileFetcher> fetcher;
  checked_autoclean_pointer<BuildManager> catalogue;
};

// Reads the installed packages and returns what the catalogue asks about
// them (step 9).
using InstalledPackagesReader = std::function<const SystemPackageLookup*()>;

// Steps 6 to 12 over `services` (whose repository step 5 has made). Returns
// true when a report was printed to `out` and the run is complete, false
// when the flow goes on with the selected releases.
bool runCatalogueSteps(const Options& options, CommandLineServices& services,
                       const InstalledPackagesReader& readInstalled, std::ostream& out);

// The flow as main runs it; ends the process through exitWithSuccess after a
// report.
void command_line();

}  // namespace driver

#endif
