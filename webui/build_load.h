#ifndef ZIRADIZI_WEBUI_BUILD_LOAD_H
#define ZIRADIZI_WEBUI_BUILD_LOAD_H

// The build load of the web back end: whenever releases are selected and
// the component state is missing (after the catalogue was read, after a
// changed product selection, after get_components_for_update), the builds
// of the selected releases are loaded into a new component tree, package
// sources, parameters and micro-update manager, the system's package tool
// is configured for them, and the default selection is made (main
// components required, micro-updates marked, upgradable components and the
// needs of required components selected).

#include "webui/web_backend.h"

namespace build_load {

// Step 4 of the preparation pass; does nothing while a failure is
// recorded, without a catalogue, with a component tree or with no release
// selected. A release whose build fails to load while the source is not the
// maker's server and the release is the installed one is dropped from the
// catalogue and the pass starts over without it; other failures are
// recorded and answered (with an error report unless the run was cancelled
// or nothing was left to install). A build that needs a newer installer
// starts the self-upgrade job.
WebBackend::StepOutcome loadSelectedBuilds(WebBackend& backend);

}  // namespace build_load

#endif
