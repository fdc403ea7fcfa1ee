/*
 * Answers a call for the web interface with not_available's error.
 */
#include "webui/backend/web_ui.h"

#include "common/not_available.h"

namespace driver {

void web_ui() { not_available("The web interface"); }

}  // namespace driver
