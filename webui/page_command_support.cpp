#include "webui/page_command_support.h"

#include "loader/lazy_addon.h"

namespace page_commands {

void refuseDuringJob(const WebBackendState& state) {
  if (!state.installationJob) return;
  // An ended installation waits on its page with its result until the
  // releases list clears it away: a form of an earlier page (the browser's
  // Back) is led there, to the page where the installation stands.
  if (state.installationJob->finished()) throw WebBackend::bad_page();
  throw error(3, 1, 1, 3) << "background installation task in progress";
}

void requireComponents(const WebBackendState& state) {
  if (!state.components.holds()) throw error(3, 1, 1, 3) << "releases not selected yet";
}

void recordAndAnswer(WebBackend& backend, const error& failure) {
  backend.state().recordFailure(failure.getText());
  backend.answer().sendError(failure.getText(), failure.getClassName());
}

void sendComponentTree(WebBackend& backend) {
  WebBackendState& state = backend.state();
  requireComponents(state);
  backend.answer().sendComponents(state.components.get(), state.presetProducts);
  if (!state.installationJob) {
    state.pages.reset();
    state.pages.setCurrent("components");
  }
}

void finishComponentSelection(WebBackendState& state) {
  LazyAddonProcessor lazy(state.repository.get(), state.fetcher.get(), state.sources.get(),
                          state.configurator.get());
  state.components->accept(lazy);
  lazy.apply();
  state.componentsChosen = true;
}

}  // namespace page_commands
