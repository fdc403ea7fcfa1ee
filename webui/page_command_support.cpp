#include "webui/page_command_support.h"

#include <boost/format.hpp>

#include "components/component.h"
#include "components/component_manager.h"
#include "messages/messages.h"
#include "services/options.h"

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

SelectionSnapshot::SelectionSnapshot(const ComponentManager& components) {
  for (const boost::shared_ptr<RkComponent>& component : components.components) {
    selected_.emplace_back(component.get(), component->selected);
  }
}

void SelectionSnapshot::restore() const {
  for (const auto& entry : selected_) entry.first->selected = entry.second;
}

std::string kernelRefusal(const WebBackendState& state,
                          const std::function<bool(const RkComponent&)>& chosen) {
  if (Options::instance().allowKernelInstall) return std::string();
  std::string names;
  for (const RkComponent* component : state.components->getSelectedKernelComponents(
           state.repository.get(), state.configurator.get())) {
    if (!chosen(*component)) continue;
    if (!names.empty()) names += ", ";
    const std::string title = component->getTitle();
    names += title.empty() ? component->getQualifiedName()
                           : title + " (" + component->getQualifiedName() + ")";
  }
  if (names.empty()) return names;
  return (boost::format(Messages::getMessage("err_web_kernel_component")) % names).str();
}

}  // namespace page_commands
