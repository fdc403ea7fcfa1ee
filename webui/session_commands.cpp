/*
 * Answers the session's commands from the back end's state, writing into the answer already
 * started. The commands that need the installation job get it through requireJob, which rejects
 * them when there is none, and both progress commands share sendProgress. A progress answer that
 * reports the job's end also marks that end as seen, which the release list waits for before it
 * lets the job go.
 */
#include "webui/session_commands.h"

#include <cstdint>

#include "core/error.h"
#include "core/progress.h"
#include "core/utils.h"
#include "log/log.h"
#include "messages/messages.h"
#include "webui/web_backend.h"

namespace session_commands {

namespace {

InstallationThread& requireJob(WebBackend& backend) {
  if (!backend.state().installationJob) throw WebBackend::bad_page();
  return *backend.state().installationJob;
}

void sendProgress(WebBackend& backend, bool delta) {
  InstallationThread& job = requireJob(backend);
  LogStream(3) << "DEBUG: web_ui: begin of 'get_progress' command processing.\n";
  // Read before the console: a job seen finished has its whole text
  // captured.
  const bool finished = job.finished();
  // The delta goes out as JSON-escaped text, the whole capture converted to HTML.
  const std::string console =
      delta ? json_html_string(job.console().get_next()) : text_to_html(job.console().get_all());
  WebBackendState& state = backend.state();
  backend.answer().sendProgress(console, finished, finished && job.succeeded(),
                                state.catalogue.get(), state.components.get());
  LogStream(3) << "DEBUG: web_ui: bg_installation_job: finished = " << (finished ? "true" : "false")
               << "\n";
  // The end counts as seen only after the answer was filled: if that throws, the flag stays unset
  // and the status can be asked again. Clearing the cancellation keeps an old request from
  // stopping later work.
  if (finished) {
    Progress::resetCancel();
    job.final_status_asked = true;
    LogStream(3) << "DEBUG: web_ui: bg_installation_job->final_status_asked = true in "
                    "get_progress.\n";
  }
  LogStream(3) << "DEBUG: web_ui: end of 'get_progress' command processing.\n";
}

}  // namespace

void getCurrentPage(WebBackend& backend, const tinybind::ConstElement&) {
  backend.answer().sendPage(backend.state().pages.current());
}

void getProgress(WebBackend& backend, const tinybind::ConstElement&) {
  sendProgress(backend, false);
}

void getProgressDelta(WebBackend& backend, const tinybind::ConstElement&) {
  sendProgress(backend, true);
}

void getLog(WebBackend& backend, const tinybind::ConstElement& request) {
  InstallationThread& job = requireJob(backend);
  // The size is a file position of 32 bits, as the front end sends it.
  const auto size = static_cast<std::uint32_t>(BackendProtocol::parseLogSize(request));
  backend.answer().sendLog(job.console().get_log(size));
}

void cancel(WebBackend& backend, const tinybind::ConstElement&) {
  InstallationThread& job = requireJob(backend);
  Progress::requestCancel(0);
  // The wait is bounded. A job that ends in time is answered without an error, but its final
  // status remains to be read with a progress command, which also clears the cancellation
  // requested here.
  if (!job.waitFinished(backend.settings().cancelWait)) {
    backend.answer().sendError(Messages::getMessage("not_canceled_yet"), "user");
  }
}

void clear(WebBackend& backend, const tinybind::ConstElement&) {
  // A finished job goes only with the clean-up of get_releases_list.
  if (backend.state().installationJob) throw WebBackend::bad_page();
  backend.state().dropEverything();
}

void exit(WebBackend& backend, const tinybind::ConstElement&) {
  if (backend.state().installationUnfinished()) {
    backend.answer().sendError("Unable to exit now. Background job is active", "user");
    return;
  }
  // Only a flag is set, so the answer to this command can still go out.
  backend.state().exitRequested = true;
}

void anotherCommand(WebBackend&, const tinybind::ConstElement&) {
  throw error(3, 1, 1, 3) << "not implemented yet";
}

}  // namespace session_commands
