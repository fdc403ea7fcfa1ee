#ifndef ZIRADIZI_WEBUI_PAGE_COMMAND_SUPPORT_H
#define ZIRADIZI_WEBUI_PAGE_COMMAND_SUPPORT_H

// What the commands and steps of the releases, components and parameters
// pages share.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "webui/web_backend.h"

class ComponentManager;
class RkComponent;

namespace page_commands {

// The commands that would change what the installation job works on are
// refused while one exists: while it runs, (3, 1, 1, 3) "background
// installation task in progress"; once it has ended, bad_page, which names
// the installation's page and so leads the browser to its result.
void refuseDuringJob(const WebBackendState& state);
// The component tree and the parameters need a loaded selection:
// (3, 1, 1, 3) "releases not selected yet" without one.
void requireComponents(const WebBackendState& state);
// Records a step's failure with the page history and answers it with its
// text and class.
void recordAndAnswer(WebBackend& backend, const error& failure);
// The component tree in the answer (without the components of preset
// products); without an installation job the page history becomes
// ["releases", "components"]. Needs the tree (requireComponents).
void sendComponentTree(WebBackend& backend);

// Which components of the tree are selected, taken when a selection step
// begins, so that a selection it refuses leaves the tree as it found it.
class SelectionSnapshot {
 public:
  explicit SelectionSnapshot(const ComponentManager& components);
  void restore() const;

 private:
  std::vector<std::pair<RkComponent*, bool>> selected_;
};

// The web interface installs no kernel unless the back end was started
// with "--allow-kernel-install". Without it: the text that refuses the
// selected components that would install a new kernel and that `chosen`
// holds for ("err_web_kernel_component", naming each by its title and its
// product and name); empty when there is none, and always with the option.
std::string kernelRefusal(const WebBackendState& state,
                          const std::function<bool(const RkComponent&)>& chosen);

}  // namespace page_commands

#endif
