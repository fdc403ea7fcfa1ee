// The preparation steps of a pass of the web command loop, in their order.
// Each runs only when its condition holds; a step that fails records the
// failure (WebBackendState::recordFailure) unless its own rules say
// otherwise.
//
//    1  the package repository
//    2  the fetcher and the catalogue of the update source, the installed
//       releases selected
//    3-10  the product selection, the build load, the installation-type
//       preset, the release list, the component list and selection, the
//       parameters (the commands of the product and component pages)
//   11  the start of the installation job

#include <map>
#include <memory>
#include <sstream>

#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "core/host_checks.h"
#include "core/progress.h"
#include "log/log.h"
#include "self_upgrade/self_upgrade.h"
#include "services/factories.h"
#include "services/options.h"
#include "webui/build_load.h"
#include "webui/component_commands.h"
#include "webui/release_commands.h"
#include "webui/web_backend.h"

namespace {

using StepOutcome = WebBackend::StepOutcome;

// Step 1. Its failures end the web interface.
StepOutcome createRepository(WebBackend& backend) {
  WebBackendState& state = backend.state();
  if (state.repository.holds()) return StepOutcome::kGoOn;
  LogStream(3) << "DEBUG: web_ui: initialization: create repository.\n";
  state.repository.reset(backend.settings().makeRepository());
  return StepOutcome::kGoOn;
}

void recordStepFailure(WebBackendState& state, const error& failure) {
  LogStream(0) << "Error: " << failure.getText() << std::endl;
  state.recordFailure(failure.getText());
}

// Step 2: a new session over the update source: the failure record, the
// page history (with the options' start page, once per run) and the
// component state start afresh, then the catalogue is read and the
// installed releases are selected.
StepOutcome createCatalogue(WebBackend& backend) {
  WebBackendState& state = backend.state();
  if (state.fetcher.holds()) return StepOutcome::kGoOn;
  state.clearFailure();
  state.pages.reset();
  state.presetProducts.clear();
  Progress::stage(0, 0);
  if (!state.startPage.empty()) {
    state.pages.setCurrent(state.startPage);
    state.startPage.clear();
  }
  state.dropComponentState();
  try {
    LogStream(3) << "DEBUG: web_ui: create FileFetcher, source=" << state.source.str() << std::endl;
    state.fetcher.reset(new FileFetcher(SourceUrl(state.source.getDirectory()), state.target));
    state.catalogue.reset(new BuildManager(*state.fetcher, state.source.getFileName(),
                                           Options::instance().selfUpgrade));
    state.catalogue->checkReleasesActuality(state.repository.get());
    state.catalogue->removeNotActualReleases();
    LogStream(3) << "DEBUG: web_ui: select current releases\n";
    for (const boost::shared_ptr<Release>& release : state.catalogue->releases) {
      if (release->isInstalled()) state.catalogue->selectRelease(release->prod()->id, release->id);
    }
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
    try {
      backend.startSelfUpgradeJob();
    } catch (...) {
      recordStepFailure(state, WebBackend::currentStepFailure());
    }
  } catch (...) {
    recordStepFailure(state, WebBackend::currentStepFailure());
  }
  return StepOutcome::kGoOn;
}

// The disk-space check of an installation: the builds' own entries (an
// estimate) against the free space. The table, with any shortage, goes to
// the log; the verdict stops nothing.
void logDiskSpace(const WebBackendState& state) {
  std::map<std::string, int> required;
  state.components->getDiskSpaceRequirements(required);
  if (required.empty()) return;
  std::ostringstream table;
  check_disk_space(required, table);
  LogStream(0) << table.str();
}

// Step 11: the installation job, once every parameter has its value. A
// failure to start it is recorded and answered; the request to start is
// consumed either way.
StepOutcome startInstallationJob(WebBackend& backend) {
  WebBackendState& state = backend.state();
  if (state.failed() || state.installationJob || !state.startInstallation) {
    return StepOutcome::kGoOn;
  }
  LogStream(3) << "DEBUG: web_ui: start background installation job here.\n";
  Progress::stage(2, 3);
  try {
    const Options& options = Options::instance();
    if (options.checkDiskSpace) logDiskSpace(state);
    state.installer.reset(createInstaller(state.repository.get(), state.components.get(),
                                          state.configurator.get(), state.settings));
    auto job = std::make_unique<InstallationThread>(
        &*state.installer, &*state.components, &*state.microUpdates, &*state.catalogue,
        &*state.repository, &*state.params, options.holdPackages);
    // The first line of the job's console, before the job writes any.
    LogStream(0) << "Installation started in background\n";
    job->start();
    state.installationJob = std::move(job);
    state.pages.setCurrent("installation");
  } catch (...) {
    const error failure = WebBackend::currentStepFailure();
    recordStepFailure(state, failure);
    backend.answer().sendError(failure.getText(), failure.getClassName());
  }
  state.startInstallation = false;
  return StepOutcome::kGoOn;
}

}  // namespace

void WebBackend::startSelfUpgradeJob() {
  if (state_->selfUpgradeJob) state_->selfUpgradeJob->join();
  state_->selfUpgradeJob = SelfUpgradeJob::start(state_->source, settings_.downloadNewVersion);
}

const std::vector<WebBackend::PreparationStep>& WebBackend::preparationSteps() {
  static const std::vector<PreparationStep> steps = {
      {1, createRepository},
      {2, createCatalogue},
      {3, release_commands::selectRequestedReleases},
      {4, build_load::loadSelectedBuilds},
      {5, release_commands::applyInstallationTypePreset},
      {6, release_commands::sendReleaseList},
      {7, component_commands::sendComponentsForUpdate},
      {8, component_commands::selectSpecifiedComponents},
      {9, component_commands::askParameters},
      {10, component_commands::applyParameterValues},
      {11, startInstallationJob},
  };
  return steps;
}
