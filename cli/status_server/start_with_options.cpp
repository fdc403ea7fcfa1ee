// startStatusServer() with the options' cookie, apart from the server itself
// so that code using only the server and the answer does not need Options.
#include "cli/status_server/server_process.h"
#include "services/options.h"

void startStatusServer() { startStatusServer(Options::instance().statusCookie); }
