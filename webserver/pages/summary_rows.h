#ifndef ZIRADIZI_WEBSERVER_PAGES_SUMMARY_ROWS_H
#define ZIRADIZI_WEBSERVER_PAGES_SUMMARY_ROWS_H

// The product rows of the summary page and the operation bits they raise.

#include <string>

#include <tinyxml.h>

// Bits of the summary's action flags.
enum SummaryAction {
  kInstallOrUpgrade = 1,  // a product is not installed, or a release is an upgrade
  kUpdateComponents = 2,  // a release has component updates
  kAddComponents = 4,     // the installed release still has components to add
};

// The tail of a link that opens in a new window: "\" target=\"_blank\">"
// followed by the text.
std::string targetBlankTail(const std::string& text);

// Appends the row of every `product` child of `products` to `rows` and ors
// the operation bits into `flags`.
void productsSummaryRows(const TiXmlElement* products, std::string& rows, int& flags);

// Appends the row of one product (nothing when it has no name or a release
// lacks id, action or version). A release whose version cannot be read is
// logged and left out of the upgrade and update tracking; the row stays.
void productSummaryRow(const TiXmlElement* product, std::string& rows, int& flags);

#endif
