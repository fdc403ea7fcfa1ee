#include "webui/web_backend.h"

#include <tinyxml.h>

#include <exception>
#include <thread>
#include <utility>

#include "core/error.h"
#include "core/progress.h"
#include "core/utils.h"
#include "core/xml_guard.h"
#include "log/log.h"
#include "messages/messages.h"
#include "self_upgrade/self_upgrade.h"
#include "services/factories.h"
#include "services/options.h"
#include "sources/downloader.h"
#include "webui/secret_mask.h"
#include "webui/web_server.h"

namespace {

const char kSessionVariable[] = "RK_WEB_UI_SESSION_ID";

}  // namespace

WebBackend::WebBackend(const WebBackendSettings& settings)
    : settings_(settings), commands_(standardCommands()) {
  const Options& options = Options::instance();
  state_ = std::make_unique<WebBackendState>(!options.skipCleanup);
  state_->source = options.source;
  state_->target = options.target;
  state_->settings = runSettingsOf(options);
  state_->startPage = options.webUiStartPage;
}

WebBackend::~WebBackend() { teardown(); }

void WebBackend::setCommand(const std::string& name, Command handler) {
  commands_[name] = std::move(handler);
}

error WebBackend::currentStepFailure() {
  try {
    throw;
  } catch (const error& failure) {
    return failure;
  } catch (const tinybind::err& failure) {
    error converted(1, 1, 1, 2);
    converted << "An error occurred while parsing XML data: " << failure.text;
    return converted;
  } catch (const std::exception& failure) {
    error converted(3, 1, 1, 3);
    converted << failure.what();
    return converted;
  }
}

void WebBackend::run() {
  try {
    start();
    while (pass()) {
    }
  } catch (...) {
    teardown();
    throw;
  }
  teardown();
}

void WebBackend::start() {
  // The shared status is this run's from its start, as the wizard's is: an
  // earlier run's finished state is neither reported as this one's nor ends
  // the status server that still answers while this run holds the lock.
  Progress::stage(Progress::kInit, 0);
  transport_ = std::make_unique<WebUiTransport>(1, settings_.transport);
  webServerStarted_ = true;
  settings_.startWebServer(webServerPid_);
}

bool WebBackend::pass() {
  if (runPreparation() == StepOutcome::kStartOver) return !state_->exitRequested;

  const auto logCopy = [this](const TiXmlElement& root) {
    return maskedForLog(root, state_->params.get());
  };
  if (answerStarted_) transport_->sendAnswer(answer_.answerRoot(), logCopy);
  answer_.startAnswer();
  answerStarted_ = true;

  try {
    transport_->waitRequest();
  } catch (const WebUiTransport::timeout&) {
    // An unfinished installation keeps the back end serving, however long
    // the browser stays away.
    if (state_->installationUnfinished()) return !state_->exitRequested;
    throw;
  }
  serveRequest(transport_->getRequest());

  if (!state_->exitRequested) return true;
  transport_->sendAnswer(answer_.answerRoot(), logCopy);
  return false;
}

WebBackend::StepOutcome WebBackend::runPreparation() {
  for (const PreparationStep& step : preparationSteps()) {
    const StepOutcome outcome = step.run(*this);
    if (outcome != StepOutcome::kGoOn) return outcome;
  }
  return StepOutcome::kGoOn;
}

void WebBackend::serveRequest(const std::string& text) {
  TiXmlDocument document;
  // Only the root is checked: a request with a root is dispatched even when
  // the rest of it is not well formed.
  tinybind::guardedParse(document, text);
  const TiXmlElement* root = document.RootElement();
  if (Log::wanted(3)) {
    // Made before the line starts: the look-up of secret settings logs.
    const std::string copy = root != nullptr
                                 ? maskedForLog(*root, state_->params.get())
                                 : "(" + std::to_string(text.size()) + " bytes without XML)";
    LogStream(3) << "DEBUG: web_ui: command arrives:\n" << copy << "\n  =======\n";
  }
  try {
    if (root == nullptr) throw error(3, 1, 1, 3) << "no XML root node in request package";
    if (root->ValueStr() != "request") {
      throw error(3, 1, 1, 3) << "XML root node in request must have named 'request'.";
    }
    const tinybind::ConstElement request(root);
    const tinybind::ConstElement command = tinybind::requiredChild(request, "command");
    const std::string name = tinybind::attribute(command, "value");
    // The session id goes only into the restart's environment
    // (restartFromCache), never into the commands and package scripts
    // that this run starts.
    if (name == "get_releases_list") state_->sessionId = tinybind::attribute(command, "session_id");
    if (state_->selfUpgradeJob) {
      // The language stays as it is until the new installer runs.
      if (name != "set_locale") answerFromSelfUpgradeJob();
      return;
    }
    dispatch(name, request);
  } catch (const bad_page&) {
    answer_.sendBadPage(state_->pages.current());
  } catch (const tinybind::err& failure) {
    answer_.sendError(failure.text, "user");
  } catch (const error& failure) {
    answer_.sendError(failure.getText(), failure.getClassName());
  } catch (const std::exception& failure) {
    answer_.sendError(failure.what(), "internal");
  } catch (...) {
    answer_.sendError("Unexpected exception caught", "internal");
  }
}

void WebBackend::dispatch(const std::string& name, const tinybind::ConstElement& request) {
  const auto command = commands_.find(name);
  if (command == commands_.end()) throw error(3, 1, 1, 3) << "Unknown command '" << name << "'";
  command->second(*this, request);
}

void WebBackend::answerFromSelfUpgradeJob() {
  const SelfUpgradeJob& job = *state_->selfUpgradeJob;
  switch (job.state()) {
    case SelfUpgradeJob::kRunning:
      answer_.sendPrepareSelfUpgrade();
      break;
    case SelfUpgradeJob::kDone:
      restartFromCache();
    case SelfUpgradeJob::kFailed:
      answer_.sendError(Messages::getMessage("err_self_upgrade_failed") + job.message(),
                        job.errorClass());
      break;
    default:
      break;
  }
}

void WebBackend::restartFromCache() {
  answer_.sendStartSelfUpgrade();
  transport_->sendAnswer(answer_.answerRoot(), [this](const TiXmlElement& root) {
    return maskedForLog(root, state_->params.get());
  });
  std::this_thread::sleep_for(settings_.restartPause);
  settings_.stopWebServer(webServerPid_);
  webServerPid_ = 0;
  state_->selfUpgradeJob->join();
  state_->productIcons.stopDownloads();

  char** arguments = SelfUpgrade::get_arguments_with_state("webUI", state_->source, state_->target,
                                                           Downloader::proxy, state_->catalogue);
  // No other thread runs now: the environment is the new installer's.
  restoreWebSecret();
  set_env(kSessionVariable, state_->sessionId);
  settings_.restart(arguments);
  throw internal_error("main", 2667);
}

void WebBackend::teardown() {
  if (tornDown_) return;
  tornDown_ = true;
  // A termination signal that the waiting loop took has stopped the run,
  // but a command runner stops its command only for a cancel request that
  // it takes itself: an installation job would go on to its end. The
  // request is made pending again, for the job to take and stop at its next
  // checkpoint; once the job is joined the run stands cancelled as before.
  // A job whose command took the request first is stopping already, and
  // its roll-back commands run in the cancelled run: a request made again
  // would stop them.
  const bool cancelJob = Progress::isCancelled() && Progress::cancelTakenHere() &&
                         state_->installationUnfinished();
  if (cancelJob) {
    const int signal = Progress::cancelSignal();
    Progress::resetCancel();
    Progress::requestCancel(signal);
  }
  if (webServerStarted_) settings_.stopWebServer(webServerPid_);
  webServerPid_ = 0;
  transport_.reset();
  answerStarted_ = false;
  state_->productIcons.stopDownloads();
  if (state_->selfUpgradeJob) state_->selfUpgradeJob->join();
  state_->selfUpgradeJob.reset();
  state_->release();
  if (cancelJob) {
    try {
      Progress::checkCancel();
    } catch (const error&) {
      // The job ended before a checkpoint took the request: the run still
      // stands cancelled, which is all this call is for.
    }
  }
}
