/*
 * Turns the selected releases into a component tree, with its package sources, its parameters and
 * a configured package tool. loadSelectedBuilds checks the shared WebBackendState, puts new
 * objects into it, and hands it to load, which fills them in a fixed order. load reports trouble
 * only by throwing. The handlers around it turn an exception into a new pass without the broken
 * release, a self-upgrade job, or a recorded and answered failure.
 */
#include "webui/build_load.h"

#include <boost/shared_ptr.hpp>

#include "catalogue/release.h"
#include "core/error.h"
#include "components/component.h"
#include "core/progress.h"
#include "error_reports/error_report.h"
#include "loader/build_loader.h"
#include "log/log.h"
#include "self_upgrade/self_upgrade.h"
#include "services/factories.h"
#include "services/options.h"
#include "sources/source_url.h"
#include "webui/page_command_support.h"

namespace build_load {

namespace {

// Steps 4 to 18 of the load: the builds into the new objects, the package
// sources, the configured package tool, the statuses and the default
// selection.
void load(WebBackendState& state) {
  const Options& options = Options::instance();
  {
    // The loader works on plain pointers into the state, so those objects must exist before load
    // is called. The block ends its life before the package tool is touched. releaseBuilds is read
    // after the catalogue visit and the commit.
    BuildLoader loader(state.repository.get(), state.components.get(), state.fetcher.get(),
                       state.sources.get(), state.params.get(), &state.buildDescriptions);
    loader.pagecrafterSelected = state.catalogue->isProductSelected("pagecrafter");
    loader.selfUpgradeEnabled = options.selfUpgrade;
    state.catalogue->accept(loader);
    loader.commit();
    state.microUpdates->parseBuildUrls(loader.releaseBuilds);
  }

  ComponentManager* components = state.components.get();
  if (components->getMainComponent("")->isStdBased()) {
    state.sources->addSystemStdSource(components);
  }
  // The target directory in use, which set_preferences may have changed.
  state.sources->addAdditionalSources(options.additionalSources, state.target);

  // The configurator held so far puts the package tool back before the new
  // one is even made, so that nothing reads the tool's changed files.
  state.configurator.restoreAndDrop();
  state.configurator.reset(createSystemSpecificConfigurator(
      state.repository.get(), *state.fetcher, state.source.str(), components, state.ports,
      state.sources.get(), state.settings));
  // The cast gives null for other kinds of configurator, which skips this exchange. For a ports
  // one, its distfiles go into state.ports first, because overrideConfiguration then receives that
  // same struct, and both happen before configure().
  if (auto* ports = dynamic_cast<BSDPortsConfigurator*>(state.configurator.get())) {
    state.ports.distfiles = ports->distfiles();
    ports->overrideConfiguration(state.ports);
  }
  state.configurator->configure();
  state.repository->getBriefInfo();

  {
    // The check reads both the repository and the configurator, so it follows configure() and
    // getBriefInfo().
    ComponentManager::CheckInstalled check(state.repository.get(), state.configurator.get());
    components->accept(check);
  }
  // The remover visits the tree here, but its apply() comes last, after the marks below have run.
  // It therefore has no block of its own, unlike the other visitors.
  ComponentManager::ShriveledRadioGroupsRemover remover(components);
  components->accept(remover);
  components->requireMainComponent();
  state.microUpdates->markComponentsWithMicroUpdates();
  {
    ComponentManager::MarkComponentsForUpgrade upgrade;
    components->accept(upgrade);
  }
  {
    ComponentManager::MarkNeedForRequired needs(components);
    components->accept(needs);
  }
  remover.apply();
}

}  // namespace

WebBackend::StepOutcome loadSelectedBuilds(WebBackend& backend) {
  WebBackendState& state = backend.state();
  // A held component tree means the builds are already loaded. The catalogue test must stay ahead
  // of the call below, which dereferences it.
  if (state.failed() || !state.catalogue.holds() || state.components.holds()) {
    return WebBackend::StepOutcome::kGoOn;
  }
  const std::vector<std::string> ids = state.catalogue->getSelectedReleaseIds();
  if (ids.empty()) return WebBackend::StepOutcome::kGoOn;
  {
    LogStream line(3);
    line << "DEBUG: web_ui: load builds from selected releases: ";
    for (const std::string& id : ids) line << " '" << id << "'";
    line << "\n";
  }

  // These objects are made outside the try below, so an exception here, such as the one for a
  // missing fetcher, goes to the caller and is not recorded by the handlers.
  state.components.reset(new ComponentManager);
  state.sources.reset(
      new SourceManager(state.repository.get(), Options::instance().useProductUpdates));
  state.params.reset(state.settingsHome.empty() ? new ParamManager
                                                : new ParamManager(state.settingsHome));
  if (!state.fetcher.holds()) throw INTERNAL_ERROR();
  state.microUpdates.reset(
      new MicroUpdateManager(state.fetcher.get(), state.components.get(), state.settings));

  try {
    load(state);
  } catch (const BuildLoader::ErrLoadRelease& failure) {
    // The lock gives null when the release no longer exists, hence the test below. Otherwise the
    // shared pointer keeps it alive through removeRelease.
    const boost::shared_ptr<Release> release = failure.release.lock();
    if (state.source.str() != kDefaultUpdateSource && release && release->isInstalled()) {
      LogStream(2) << "Info: Recover on error during working without current release in "
                      "repository.\n(Error was: "
                   << failure.getText() << ")" << std::endl;
      state.catalogue->removeRelease(release);
      // The half-loaded state goes; the next pass loads what is left.
      state.dropComponentState();
      return WebBackend::StepOutcome::kStartOver;
    }
    LogStream(0) << "Error: " << failure.getText() << std::endl;
    page_commands::recordAndAnswer(backend, failure);
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
    backend.startSelfUpgradeJob();
  } catch (...) {
    // currentStepFailure takes no argument and works from the exception in flight, so it must be
    // called inside a handler.
    const error failure = WebBackend::currentStepFailure();
    LogStream(0) << "Error: " << failure.getText() << std::endl;
    if (!Progress::isCancelled() && !failure.hasTag(1)) {
      ErrorReportStream(-1) << "ERROR: " << std::endl << failure.getReport() << std::endl;
      sendErrorReport(failure.getText());
    }
    page_commands::recordAndAnswer(backend, failure);
  }
  // Recorded failures end here too. Later steps look at state.failed() themselves, as
  // askParameters does.
  return WebBackend::StepOutcome::kGoOn;
}

}  // namespace build_load
