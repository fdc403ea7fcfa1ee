#ifndef ZIRADIZI_WEBUI_BACKEND_WEB_UI_H
#define ZIRADIZI_WEBUI_BACKEND_WEB_UI_H

// The web interface's command loop in the installer process.

namespace driver {

// Serves the web interface and returns when the front end asks it to stop;
// throws WebUiTransport::timeout after 1800 s without a request. This build
// has no web interface: it throws "The web interface is not available in
// this build." (3, 1, 1, 3).
void web_ui();

}  // namespace driver

#endif
