#ifndef ZIRADIZI_WEBUI_WEB_BACKEND_H
#define ZIRADIZI_WEBUI_WEB_BACKEND_H

// `WebBackend`: the web interface's command loop in the installer process.
//
// It creates the back-end transport (the listening socket), starts the
// web-server process, and then runs passes until the command "exit":
//   1. the preparation steps (preparationSteps(), in order), which create
//      the service objects and do the work that the previous command left
//      (a step may skip to the send, or start the pass over: the answer
//      built so far is kept and no request is read);
//   2. the answer of the previous request is sent (in every pass but the
//      first);
//   3. a fresh answer ("ok") is started;
//   4. one request is awaited and read;
//   5. its command is dispatched by name (commands()), unless a
//      self-upgrade job exists: then the job's state answers every command
//      but set_locale (which stays ok and changes nothing).
// So the work a command defers to the preparation pass lands in that
// command's own answer.
//
// Failures inside the command scope become the answer: bad_page the
// current page, a tinybind::err its text with class "user", an `error`
// its text and class, a std::exception its what() and anything else
// "Unexpected exception caught", both with class "internal". The
// preparation steps record their failures (WebBackendState::failure); the
// commands that need the catalogue answer with that record.
//
// The wait gives up after the transport's wait time-out (1800 s) without
// activity; while an installation job is unfinished the time-out is
// ignored, otherwise the loop ends with WebUiTransport::timeout. Every end
// (exit, time-out, a failure that leaves the loop) tears the state down in
// a fixed order: web server stopped, socket removed, icon downloads
// stopped, self-upgrade download stopped and joined, installation job
// joined, then the service objects (the configurator restored unless
// "--skip-cleanup").

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/tinybind.h"
#include "webserver/transport/transport.h"
#include "webui/backend_protocol.h"
#include "webui/self_upgrade_job.h"
#include "webui/web_state.h"

// The product's values and the outside actions of a back end. The product
// reads no environment variable or option for any of them; in-process
// tests build their own.
struct WebBackendSettings {
  // Socket path, wait time-out (1800 s), per-connection limit (60 s).
  WebUiTransport::Settings transport;
  // The pause between the answer start_self_upgrade and the restart.
  std::chrono::milliseconds restartPause{2000};
  // How long "cancel" waits for the installation job to end.
  std::chrono::milliseconds cancelWait{20000};
  // Makes the package repository of preparation step 1 (the product's: a
  // new Repository with the source of installed system packages, whose
  // brief information is read).
  std::function<Repository*()> makeRepository;
  // Starts the web-server process (the product's startWebInterface) and
  // stores its process id.
  std::function<void(int& pid)> startWebServer;
  // Ends the web-server process (the product's stopWebServer).
  std::function<void(const int& pid)> stopWebServer;
  // Fetches the newer installer into the self-upgrade cache (the product's
  // SelfUpgrade::getNewVersion).
  SelfUpgradeJob::Download downloadNewVersion;
  // Executes the cached newer installer in this process with the argument
  // vector (the product's SelfUpgrade::restart, which never returns).
  std::function<void(char** argv)> restart;
};

class WebBackend {
 public:
  // Thrown by a command whose request does not fit the state: answered
  // with status bad_page and the current page.
  class bad_page {};

  // A command handler: reads the request (the root element "request")
  // and the state, writes into the answer.
  using Command = std::function<void(WebBackend& backend, const tinybind::ConstElement& request)>;
  using Commands = std::map<std::string, Command>;

  // What a preparation step tells the pass.
  enum class StepOutcome { kGoOn, kSkipToSend, kStartOver };
  struct PreparationStep {
    // The step's number in the pass (1 to 11), for the log and the tests.
    int number;
    std::function<StepOutcome(WebBackend& backend)> run;
  };

  // Takes the options' update source, target directory, start page and
  // "--skip-cleanup"; creates nothing yet.
  explicit WebBackend(const WebBackendSettings& settings);
  // Tears down what run() has not.
  ~WebBackend();
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  // The start (transport, web server) and the passes; returns after "exit",
  // throws WebUiTransport::timeout at the inactivity time-out and passes
  // every failure it does not answer. The state is torn down before it
  // returns or throws.
  void run();

  // The command table: the standard commands (command_table.cpp) and those
  // set here, which replace a standard one of the same name. A name that is
  // not in the table is an unknown command.
  const Commands& commands() const { return commands_; }
  void setCommand(const std::string& name, Command handler);
  static Commands standardCommands();

  // The preparation steps of a pass, in order (preparation_steps.cpp).
  static const std::vector<PreparationStep>& preparationSteps();

  WebBackendState& state() { return *state_; }
  BackendProtocol& answer() { return answer_; }
  const WebBackendSettings& settings() const { return settings_; }

  // The failure of a preparation step as an `error`: an `error` as it is, a
  // tinybind::err as (1, 1, 1, 2) "An error occurred while parsing XML
  // data: " and its text, a std::exception as (3, 1, 1, 3) with its
  // what(). Call only inside a catch block; any other exception is
  // rethrown.
  static error currentStepFailure();

  // The self-upgrade download, once the catalogue or a build demanded a
  // newer installer; a download still running is joined first.
  void startSelfUpgradeJob();

  // Serves one request text into the answer already started: parses it,
  // checks its root and command, takes a get_releases_list's session id,
  // and dispatches it (or answers from the self-upgrade job); every failure
  // becomes the answer. The loop gives it each request it reads; the fuzz
  // target of the dispatcher gives it bytes without a transport.
  void serveRequest(const std::string& text);

 private:
  void start();
  // One pass; false when the loop ends.
  bool pass();
  StepOutcome runPreparation();
  void dispatch(const std::string& name, const tinybind::ConstElement& request);
  void answerFromSelfUpgradeJob();
  [[noreturn]] void restartFromCache();
  void teardown();

  WebBackendSettings settings_;
  Commands commands_;
  std::unique_ptr<WebBackendState> state_;
  BackendProtocol answer_;
  bool answerStarted_ = false;
  std::unique_ptr<WebUiTransport> transport_;
  // The web-server process; 0 when none runs.
  int webServerPid_ = 0;
  bool webServerStarted_ = false;
  bool tornDown_ = false;
};

#endif
