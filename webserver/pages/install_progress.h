#ifndef ZIRADIZI_WEBSERVER_PAGES_INSTALL_PROGRESS_H
#define ZIRADIZI_WEBSERVER_PAGES_INSTALL_PROGRESS_H

// "/install_progress.html": the running installation, one row per product
// (waiting, started, a gauge while in progress, installed or upgraded,
// failed) and the console output so far. The page is rendered once from
// get_progress; its script then asks the feed "/percentage.html" once a
// second and updates the rows, gauges and console in the browser.

#include <string>

#include "webserver/pages/reply.h"

class TiXmlElement;

// The row of one `product` (id, name, action and version required; the
// last `progress` child's status decides) appended to "products_status";
// "waiting" and "in_progress" hide the OK block through
// "successor_visibility". Every value is escaped for its place.
void addProgressRow(const TiXmlElement* product, PageVars& vars);
// addProgressRow for every `product` child.
void addProgressRows(const TiXmlElement* products, PageVars& vars);
// Appends the console markup of the element's first text node to
// "console_content" (see progressConsoleMarkup).
void addConsoleContent(const TiXmlElement* console, PageVars& vars);
// The back end writes the console as text whose line ends are "<br />\n"
// and whose other characters are raw program output: each piece between
// line ends is HTML-escaped, and the line ends are kept as markup.
std::string progressConsoleMarkup(const std::string& console);

#endif
