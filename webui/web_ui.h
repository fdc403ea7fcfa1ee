#ifndef ZIRADIZI_WEBUI_WEB_UI_H
#define ZIRADIZI_WEBUI_WEB_UI_H

// The web interface's command loop in the installer process, as the
// program runs it.

#include "webui/web_backend.h"

// The product's settings of the back end: the socket
// "/tmp/zizezore_dezad_erirez", a wait time-out of 1800 s, 60 s per
// connection, 2 s before a restart, 20 s for a cancel, the web server
// started and announced by startWebInterface and ended by stopWebServer,
// the newer installer fetched by SelfUpgrade::getNewVersion and started by
// SelfUpgrade::restart.
WebBackendSettings productWebBackendSettings();

namespace driver {

// Serves the web interface (a WebBackend with the product's settings) and
// returns after the command "exit"; throws WebUiTransport::timeout after
// 1800 s without a request while no installation runs.
void web_ui();

}  // namespace driver

#endif
