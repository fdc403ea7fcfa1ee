/*
 * Lets go of the back end's service objects in nested groups, each wider drop calling the narrower
 * one, so that dependants go before what they use.
 */
#include "webui/web_state.h"

#include "log/log.h"

WebBackendState::WebBackendState(bool restoreConfiguration) : RunServices(restoreConfiguration) {}

WebBackendState::~WebBackendState() = default;

void WebBackendState::recordFailure(const std::string& text) { failure.set(pages.pages(), text); }

void WebBackendState::clearFailure() {
  // A temporary history supplies the reset page list, so the run's own history in `pages` stays as
  // it is.
  PageHistory reset;
  reset.reset();
  failure.set(reset.pages(), "");
}

bool WebBackendState::installationUnfinished() const {
  // No job, or one kept after finishing, gives false.
  return installationJob && !installationJob->finished();
}

void WebBackendState::dropComponentState() {
  microUpdates.reset();
  installer.reset();
  configurator.restoreAndDrop();
  buildDescriptions.clear();
  params.reset();
  sources.reset();
  components.reset();
}

void WebBackendState::dropCatalogue() {
  dropComponentState();
  catalogue.reset();
  fetcher.reset();
  // The failed icon URLs were the catalogue's.
  productIcons.forgetFailures();
}

void WebBackendState::dropEverything() {
  // The job goes before the objects its thread works on.
  installationJob.reset();
  dropCatalogue();
  repository.reset();
  pages.reset();
  presetProducts.clear();
}

void WebBackendState::release() {
  installationJob.reset();
  microUpdates.reset();
  installer.reset();
  buildDescriptions.clear();
  configurator.restoreNow();
  configurator.reset(nullptr);
  params.reset();
  sources.reset();
  components.reset();
  catalogue.reset();
  fetcher.reset();
  repository.reset();
}
