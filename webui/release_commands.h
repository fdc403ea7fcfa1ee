#ifndef ZIRADIZI_WEBUI_RELEASE_COMMANDS_H
#define ZIRADIZI_WEBUI_RELEASE_COMMANDS_H

// The commands of the releases and preferences pages, and the steps of the
// preparation pass that carry out a product selection. The commands check,
// store what the request carries and answer at once where nothing more is
// needed; the steps do the work on the catalogue and the component tree and
// write into the answer of the command that caused them.

#include "core/tinybind.h"
#include "webui/web_backend.h"

namespace release_commands {

// The release list, written by the release-list step. While the
// installation job runs, or before its final status was read, bad_page;
// after that, the job and every service object go (the next pass reads the
// catalogue afresh). Without a catalogue, the recorded failure.
void getReleasesList(WebBackend& backend, const tinybind::ConstElement& request);
// Switches the message catalogue's language; refused during a job.
void setLocale(WebBackend& backend, const tinybind::ConstElement& request);
// The update source, the target directory and the download proxy in use.
void getPreferences(WebBackend& backend, const tinybind::ConstElement& request);
// Applies the request's `preferences`: a new source or target drops the
// catalogue, a proxy is applied, the FreeBSD ports settings are kept for the
// next build load; the page history starts again. Refused during a job; a
// rejected section is answered "bad_values" and changes nothing.
void setPreferences(WebBackend& backend, const tinybind::ConstElement& request);
// Stores the requested releases for the selection step; refused during a
// job and while a failure is recorded. A feedback consent in the request is
// recorded at once.
void productSelection(WebBackend& backend, const tinybind::ConstElement& request);
// The enabled or disabled icon of the request's product (sendProductIcon).
void getProductIcon(WebBackend& backend, const tinybind::ConstElement& request);

// Step 3: selects the requested releases. A changed selection drops the
// component state and is checked for compatibility: best-with advice or an
// incompatible pair is answered with the releases, and the pass starts
// over. An unknown release is answered, not recorded.
WebBackend::StepOutcome selectRequestedReleases(WebBackend& backend);
// Step 5: the requested installation types mark the loaded components; a
// selection without customising is final: the lazy addons' sources follow
// it and it goes on to the parameters.
WebBackend::StepOutcome applyInstallationTypePreset(WebBackend& backend);
// Step 6: the release list of get_releases_list.
WebBackend::StepOutcome sendReleaseList(WebBackend& backend);

}  // namespace release_commands

#endif
