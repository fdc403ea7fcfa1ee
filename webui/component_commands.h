#ifndef ZIRADIZI_WEBUI_COMPONENT_COMMANDS_H
#define ZIRADIZI_WEBUI_COMPONENT_COMMANDS_H

// The commands of the components and parameters pages, and the steps of the
// preparation pass that carry them out: the component list for an update,
// the component selection with its dependency warnings, the parameters step
// that leads to the parameters page or straight to the installation, and
// the values entered. Once every parameter has its value the start of the
// installation job is requested (WebBackendState::startInstallation).

#include "core/tinybind.h"
#include "webui/web_backend.h"

namespace component_commands {

// The component tree (without the components of preset products); without
// a job the page history becomes ["releases", "components"].
void getComponentsList(WebBackend& backend, const tinybind::ConstElement& request);
// Selects the installed releases (a changed selection drops the component
// state) and asks the components-list step for the tree.
void getComponentsForUpdate(WebBackend& backend, const tinybind::ConstElement& request);
// Stores the selection for the component selection step; refused during a
// job and before the components page was reached.
void componentSelection(WebBackend& backend, const tinybind::ConstElement& request);
// The parameters of the selected components; without a job the page
// history becomes ["releases", "components", "params"].
void getComponentsSettings(WebBackend& backend, const tinybind::ConstElement& request);
// Stores the values for the apply-values step; refused during a job and
// before the parameters page was reached.
void setComponentParams(WebBackend& backend, const tinybind::ConstElement& request);

// Step 7: the tree for get_components_for_update.
WebBackend::StepOutcome sendComponentsForUpdate(WebBackend& backend);
// Step 8: the pending selection. Components it needs but leaves out are
// answered as dependency warnings and the pass starts over; the same
// selection sent again is carried out with them (and with what they need
// in turn).
WebBackend::StepOutcome selectSpecifiedComponents(WebBackend& backend);
// Step 9: the parameters page, or the installation when nothing is left to
// ask.
WebBackend::StepOutcome askParameters(WebBackend& backend);
// Step 10: the values entered. A secret parameter that has a value keeps it
// when the value sent is empty. A refused value answers the parameters
// again.
WebBackend::StepOutcome applyParameterValues(WebBackend& backend);

}  // namespace component_commands

#endif
