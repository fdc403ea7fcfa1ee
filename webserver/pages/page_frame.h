#ifndef ZIRADIZI_WEBSERVER_PAGES_PAGE_FRAME_H
#define ZIRADIZI_WEBSERVER_PAGES_PAGE_FRAME_H

// The XHTML frame of the installer's pages, written once for the seven page
// templates: the document (doctype, html element, the head with its
// content-type meta and what the page adds, the body), and inside the body
// the frame of a logged-in page: the header with the page's heading and the
// Holvantis link, the wrapper that opens with the page's message box
// ("{@error_message}") and the copyright footer. A page builds its template
// once from these and expands it like any template.

#include <string>

// How a page's document begins.
enum PageDocumentFlags : unsigned {
  kPlainDocument = 0,
  // "<?xml version="1.0" encoding="UTF-8"?>" before the doctype.
  kXmlDeclaration = 1,
  // The html element's debug="true" (the component pages).
  kDebugAttribute = 2,
};

// The indentation of the head's elements in the pages with a header (the
// login page's are not indented).
constexpr char kHeadIndent[] = "  ";

// The whole document: the content-type meta (indented by `indent`) opens
// the head, `head` (whole lines) follows it; the body element carries
// `bodyAttributes` (each with its leading blank) and holds `body`.
std::string framedDocument(unsigned flags, const std::string& indent, const std::string& head,
                           const std::string& bodyAttributes, const std::string& body);

// The body of a page with a header: the header (class attribute
// `headerClass` unless empty, `heading` in its h1, then `tabs`), the
// wrapper with the message box and `content` (whole lines), the copyright
// footer when `footer`.
std::string framedPageBody(const std::string& headerClass, const std::string& heading,
                           const std::string& tabs, const std::string& content, bool footer);

// The same body for the pages of an installation (product selection,
// component parameters, progress): the header of class
// "install_upgrade_product" under the catalogue's "web_short_or_intro".
std::string installationPageBody(const std::string& content);

// The two style sheet links (the second for old Internet Explorer).
std::string pageStyleSheets(const std::string& indent);
// The title element with the catalogue's "web_caption".
std::string pageTitle(const std::string& indent);
// The tab list of the summary and preferences pages, `summarySelected`
// telling which of the two is the current page.
std::string pageTabs(bool summarySelected);

#endif
