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

void cancelPage(url_callback_arg* arg) { notWritten(arg); }
void clearPage(url_callback_arg* arg) { notWritten(arg); }
