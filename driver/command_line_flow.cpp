#include "driver/command_line_flow.h"

#include <cstdlib>
#include <iostream>

#include <boost/format.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/releases_compat.h"
#include "common/error.h"
#include "common/not_available.h"
#include "core/host_checks.h"
#include "core/log/log.h"
#include "driver/factories.h"
#include "driver/options.h"
#include "driver/releases_reporter.h"
#include "driver/startup.h"
#include "driver/status_server.h"
#include "messages/messages.h"
#include "packages/repository.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "updates/error_report.h"

namespace driver {

namespace {

// Step 4: a host whose name does not resolve to itself may still be served;
// the products' own scripts are told not to check it again.
void checkHostName() {
  try {
    check_hostname();
  } catch (const error& e) {
    LogStream(0) << (boost::format(Messages::getMessage("ignored_hostname_chk")) % e.getText()).str();
    setenv("TARVO_DISABLE_HOSTNAME_CHECKING", "1", 1);
  }
}

}  // namespace

bool runCatalogueSteps(const Options& options, CommandLineServices& services,
                       const InstalledPackagesReader& readInstalled, std::ostream& out) {
  // 6, 7: the catalogue file is the file-name part of the source, its
  // directory the base of every other file.
  services.fetcher.reset(
      new FileFetcher(SourceUrl(options.source.getDirectory()), options.target));
  services.catalogue.reset(
      new BuildManager(*services.fetcher, options.source.getFileName(), options.selfUpgrade));

  // 8: the catalogue as read, before anything is known of the machine.
  if (options.command == Options::CMD_SHOW_ALL_RELEASES) {
    ReleasesReporter(services.catalogue.get(), ReleasesReporter::MODE_LISTING).put(out);
    return true;
  }

  // 9: the OS list shows builds whatever is installed.
  if (options.command != Options::CMD_SHOW_OS_LIST) {
    const SystemPackageLookup* installed = readInstalled();
    services.catalogue->checkReleasesActuality(installed);
    services.catalogue->removeNotActualReleases();
  }

  // 10, 11
  if (options.releaseSelections.empty()) {
    throw error(2, 1, 1, 2) << Messages::getMessage("releases_no_selected");
  }
  try {
    selectReleasesFromOptions(services.catalogue.get());
  } catch (const error&) {
    if (options.command != Options::CMD_SHOW_RELEASES) throw;
    // The listing answers "--show-releases" even when the wanted release
    // (for example the installed one of a product that is not installed)
    // does not exist.
    ReleasesReporter(services.catalogue.get(), ReleasesReporter::MODE_LISTING).put(out);
    return true;
  }

  // 12
  if (options.command == Options::CMD_SHOW_OS_LIST) {
    OSListReporter(services.catalogue.get()).put(out);
    return true;
  }
  return false;
}

void command_line() {
  const Options& options = Options::instance();

  // 1: the status server is started first, so that a monitoring client sees
  // every later stage of the run (and its failure).
  startStatusServer();

  // 2, 3
  if (options.command == Options::CMD_ENABLE_FEEDBACK ||
      options.command == Options::CMD_DISABLE_FEEDBACK) {
    setFeedbackEnabled(options.command == Options::CMD_ENABLE_FEEDBACK);
    exitWithSuccess();
  }
  setFeedbackAgreed();

  checkHostName();

  // 5
  CommandLineServices services;
  services.repository.reset(new Repository);
  createSystemSource(services.repository.get(), true);

  Repository* repository = services.repository.get();
  const InstalledPackagesReader readInstalled = [repository]() -> const SystemPackageLookup* {
    repository->getBriefInfo();
    return repository;
  };
  if (runCatalogueSteps(options, services, readInstalled, std::cout)) exitWithSuccess();

  // 13: the selected releases must go together.
  ReleasesCompatibilityChecker compatibility(services.catalogue.get(), services.repository.get());
  services.catalogue->accept(compatibility);
  if (!compatibility.warningText().empty()) {
    LogStream(0) << "Warning: " << compatibility.warningText() << std::endl;
  }
  if (!compatibility.errorText().empty()) {
    throw error(2, 1, 1, 1) << compatibility.errorText();
  }

  // 14 onwards: loading the selected releases into the component tree.
  not_available("The build loading of the command-line flow");
}

}  // namespace driver
