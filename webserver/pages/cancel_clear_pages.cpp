// "/cancel.html" and "/clear.html": one command to the back end each, then
// the browser goes elsewhere; neither renders a page of its own. Both run
// the login guard, and refuse a request that another site started.

#include <tinyxml.h>

#include <string>

#include "core/error.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/login.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/reply.h"

namespace {

// Sends the command; returns the answer's status ("" when it could not be
// read). A caught error is dropped: the user lands on a page either way.
// `caught` tells whether one was.
std::string exchange(url_callback_arg* arg, const char* command, bool& caught) {
  TiXmlDocument document;
  std::string status;
  std::string message;
  caught = false;
  try {
    runPage(arg, document, commandRequest(command), status, message);
  } catch (const error&) {
    caught = true;
  }
  return status;
}

void replyRefreshPage(url_callback_arg* arg) {
  replyHtmlHeader(arg);
  replyRefreshToSummary(arg);
}

}  // namespace

void cancelPage(url_callback_arg* arg) {
  if (!requireLogin(arg)) return;
  if (refuseCrossSiteRequest(arg)) return;
  bool caught = false;
  const std::string status = exchange(arg, "cancel", caught);
  if (status == "bad_page" && !caught) return;  // the 303 is written
  if (status == "ok" && !caught) {
    replyRefreshPage(arg);
  } else {
    redirectToCurrentPage(arg);
  }
}

void clearPage(url_callback_arg* arg) {
  if (!requireLogin(arg)) return;
  if (refuseCrossSiteRequest(arg)) return;
  bool caught = false;
  const std::string status = exchange(arg, "clear", caught);
  if (status == "bad_page" && !caught) return;  // the 303 is written
  replyRefreshPage(arg);
}
