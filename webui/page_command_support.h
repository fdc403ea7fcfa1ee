#ifndef ZIRADIZI_WEBUI_PAGE_COMMAND_SUPPORT_H
#define ZIRADIZI_WEBUI_PAGE_COMMAND_SUPPORT_H

// What the commands and steps of the releases, components and parameters
// pages share.

#include "core/error.h"
#include "webui/web_backend.h"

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
// The component selection is final (an installation type taken as it is,
// or the components page's selection carried out): the package sources of
// the lazy addons are switched on or off to match it, and the parameters
// step takes it on (componentsChosen). The sources' and the configurator's
// errors pass on, and the selection is then not handed on.
void finishComponentSelection(WebBackendState& state);

}  // namespace page_commands

#endif
