#ifndef ZIRADIZI_WEBUI_SESSION_COMMANDS_H
#define ZIRADIZI_WEBUI_SESSION_COMMANDS_H

// The commands about the installation job and the web session as a whole:
// the progress, the log, cancel, clear, exit, the placeholder command, and
// the current page. Each reads the request and the back end's state and
// writes into the answer that the loop started before the request was read.

#include "core/tinybind.h"

class WebBackend;

namespace session_commands {

// The page element of the current page.
void getCurrentPage(WebBackend& backend, const tinybind::ConstElement& request);
// The progress answer with the whole console capture (get_progress) or
// what was captured since the last read (get_progress_delta); once the job
// has finished, its end counts as seen and the cancellation state is
// cleared. Without an installation job: bad_page.
void getProgress(WebBackend& backend, const tinybind::ConstElement& request);
void getProgressDelta(WebBackend& backend, const tinybind::ConstElement& request);
// The log written since the job started, at most the request's "size"
// bytes. Without an installation job: bad_page.
void getLog(WebBackend& backend, const tinybind::ConstElement& request);
// Requests the cancellation and waits for the job's end, at most the
// settings' cancel wait; a job still running then is answered with
// "not_canceled_yet" (class "user"). Without an installation job: bad_page.
void cancel(WebBackend& backend, const tinybind::ConstElement& request);
// Drops every service object and resets the page history; the next pass
// makes the repository and the catalogue again. With an installation job,
// running or finished: bad_page.
void clear(WebBackend& backend, const tinybind::ConstElement& request);
// Ends the loop after this answer; while the installation job runs it is
// refused: "Unable to exit now. Background job is active" (class "user").
void exit(WebBackend& backend, const tinybind::ConstElement& request);
// "not implemented yet" (3, 1, 1, 3).
void anotherCommand(WebBackend& backend, const tinybind::ConstElement& request);

}  // namespace session_commands

#endif
