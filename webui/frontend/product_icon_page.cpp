// TEMP until web-progress: stand-ins that answer until the real pages land
// (the owner replaces this whole file).
#include "webui/frontend/login.h"
#include "webui/frontend/pages.h"
#include "webui/frontend/reply.h"

namespace {
void notWritten(url_callback_arg* arg) {
  if (!requireLogin(arg)) return;
  replyInternalError(arg, "This page is not written yet.");
}
}  // namespace

void enabledProductIconPage(url_callback_arg* arg) { notWritten(arg); }
void disabledProductIconPage(url_callback_arg* arg) { notWritten(arg); }
