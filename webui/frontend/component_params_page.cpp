// TEMP until web-pages: a stand-in that answers until the real page lands
// (the owner replaces this whole file).
#include "webui/frontend/login.h"
#include "webui/frontend/pages.h"
#include "webui/frontend/reply.h"

void componentParamsPage(url_callback_arg* arg) {
  if (!requireLogin(arg)) return;
  replyInternalError(arg, "This page is not written yet.");
}
