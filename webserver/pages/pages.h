#ifndef ZIRADIZI_WEBSERVER_PAGES_PAGES_H
#define ZIRADIZI_WEBSERVER_PAGES_PAGES_H

// The page functions of the URL table, one per URL, and the static
// resources. Each page function is a `PageFunction` (reply.h): it runs
// inside the URL-callback wrapper, writes its whole reply through the reply
// helpers and raises ARG_END_OF_OUTPUT.

#include <cstddef>

#include "webserver/httpd/shttpd.h"

void rootPage(url_callback_arg* arg);                 // "/"
void summaryPage(url_callback_arg* arg);              // "/summary.html"
void preferencesPage(url_callback_arg* arg);          // "/preferences.html"
void productSelectionPage(url_callback_arg* arg);     // "/iup.html"
void selectComponentsPage(url_callback_arg* arg);     // "/select_components.html"
void updateComponentsPage(url_callback_arg* arg);     // "/update_components.html"
void addComponentsPage(url_callback_arg* arg);        // "/add_components.html"
void componentParamsPage(url_callback_arg* arg);      // "/cp.html"
void installProgressPage(url_callback_arg* arg);      // "/install_progress.html"
void progressFeedPage(url_callback_arg* arg);         // "/percentage.html"
void clearPage(url_callback_arg* arg);                // "/clear.html"
void cancelPage(url_callback_arg* arg);               // "/cancel.html"
void logPage(url_callback_arg* arg);                  // "/log.html"
void enabledProductIconPage(url_callback_arg* arg);   // "/get_enabled_product_icon"
void disabledProductIconPage(url_callback_arg* arg);  // "/get_disabled_product_icon"

struct PageUrl {
  const char* url;
  void (*page)(url_callback_arg* arg);
};
// The fifteen URLs in registration order.
extern const PageUrl kPageUrls[];
extern const std::size_t kPageUrlCount;

// A static resource: path, content type, constant bytes.
struct StaticResource {
  const char* path;
  const char* contentType;
  const char* data;
  std::size_t length;
};
extern const StaticResource kStaticResources[];
extern const std::size_t kStaticResourceCount;
// The resource of `path`, or null.
const StaticResource* findStaticResource(const char* path);

struct server_context;
// Registers the URL table and then every static resource.
void registerPages(server_context* ctx);

#endif
