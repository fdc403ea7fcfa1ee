/*
 * Ties each address of the web interface to the function that answers it and registers them with
 * the HTTP server. registerPages() passes every page's table entry as user data, and
 * pageCallback() reads the function back from it when a request comes. Static resources share one
 * callback, which looks the resource up by path and picks the reply by content type.
 */
#include "webserver/pages/exchange.h"
#include "webserver/pages/login.h"
#include "webserver/pages/login_attempts.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/reply.h"

// The server is given pointers to these entries, so the table must stay in place while it runs.
const PageUrl kPageUrls[] = {
    {"/", rootPage},
    {"/summary.html", summaryPage},
    {"/preferences.html", preferencesPage},
    {"/iup.html", productSelectionPage},
    {"/select_components.html", selectComponentsPage},
    {"/update_components.html", updateComponentsPage},
    {"/add_components.html", addComponentsPage},
    {"/cp.html", componentParamsPage},
    {"/install_progress.html", installProgressPage},
    {"/percentage.html", progressFeedPage},
    {"/clear.html", clearPage},
    {"/cancel.html", cancelPage},
    {"/log.html", logPage},
    {"/get_enabled_product_icon", enabledProductIconPage},
    {"/get_disabled_product_icon", disabledProductIconPage},
};
const std::size_t kPageUrlCount = sizeof(kPageUrls) / sizeof(kPageUrls[0]);

namespace {

void pageCallback(url_callback_arg* arg) {
  // A page whose connection ended while it waited for a password check
  // leaves the check behind: nobody would take its result.
  if ((arg->flags & ARG_CONNECTION_ERROR) != 0) dropPasswordCheck(arg->connection);
  // The cast relies on registerPages() having passed a table entry, so this callback must not be
  // registered without one.
  runPageFunction(arg, static_cast<const PageUrl*>(arg->user_data)->page);
}

void resourcePage(url_callback_arg* arg);

void resourceCallback(url_callback_arg* arg) { runPageFunction(arg, resourcePage); }

// The resource is found again from the request's path, so the registration
// needs no user data per resource.
void resourcePage(url_callback_arg* arg) {
  const char* uri = http_request_env(arg, "REQUEST_URI");
  // A request without a path is treated like an unknown resource.
  const StaticResource* resource = uri != nullptr ? findStaticResource(uri) : nullptr;
  if (resource == nullptr) {
    replyInternalError(arg, "No such resource.");
    return;
  }
  const std::string type = resource->contentType;
  const unsigned length = static_cast<unsigned>(resource->length);
  if (type == "image/gif") {
    replyGif(arg, resource->data, length);
  } else if (type == "image/png") {
    replyPng(arg, resource->data, length);
  } else if (type == "text/css") {
    // Any remaining type is sent as JavaScript, so a new content type needs its own branch above.
    replyCss(arg, resource->data, length);
  } else {
    replyJavascript(arg, resource->data, length);
  }
}

}  // namespace

void rootPage(url_callback_arg* arg) {
  if (requireLogin(arg)) redirectToCurrentPage(arg);
}

void registerPages(server_context* ctx) {
  for (std::size_t i = 0; i < kPageUrlCount; ++i) {
    // User data is a non-const pointer, hence the cast; the callback reads it as const again and
    // does not change the entry.
    http_server_register_url(ctx, kPageUrls[i].url, pageCallback,
                             const_cast<PageUrl*>(&kPageUrls[i]));
  }
  for (std::size_t i = 0; i < kStaticResourceCount; ++i) {
    http_server_register_url(ctx, kStaticResources[i].path, resourceCallback, nullptr);
  }
}
