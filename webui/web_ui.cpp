/*
 * Binds the command loop's callbacks to the real web server, package repository and self-upgrade,
 * then runs the loop to its end.
 */
#include "webui/web_ui.h"

#include <memory>

#include "packages/repository.h"
#include "self_upgrade/self_upgrade.h"
#include "services/factories.h"
#include "webui/web_server.h"

WebBackendSettings productWebBackendSettings() {
  WebBackendSettings settings;
  settings.transport = WebUiTransport::Settings();
  settings.restartPause = std::chrono::seconds(2);
  settings.cancelWait = std::chrono::seconds(20);
  settings.makeRepository = []() {
    // Held here so that an exception from the next two calls frees it; release() then passes
    // ownership to the caller.
    std::unique_ptr<Repository> repository(new Repository);
    createSystemSource(repository.get(), false);
    repository->getBriefInfo();
    return repository.release();
  };
  settings.startWebServer = [](int& pid) { startWebInterface(pid); };
  // This overload allows kWebServerStopLimit (5000 ms) before SIGKILL.
  settings.stopWebServer = [](const int& pid) { stopWebServer(pid); };
  settings.downloadNewVersion = [](const SourceUrl& source) { SelfUpgrade::getNewVersion(source); };
  settings.restart = [](char** argv) { SelfUpgrade::restart(argv); };
  return settings;
}

namespace driver {

void web_ui() {
  WebBackend backend(productWebBackendSettings());
  backend.run();
}

}  // namespace driver
