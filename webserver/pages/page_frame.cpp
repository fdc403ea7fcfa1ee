/*
 * Assembles page templates as strings from the outside in: framedDocument supplies the document
 * around a head and a body, and framedPageBody supplies the header, wrapper and footer around a
 * page's content. Names in braces, such as {web_caption}, are left in the text for the later
 * template expansion. The functions share no state that changes, and they insert their arguments
 * unescaped, so callers pass finished markup.
 */
#include "webserver/pages/page_frame.h"

namespace {

constexpr char kXmlDeclarationLine[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr char kDoctype[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n";
constexpr char kHolvantisLink[] =
    "    <h2><a href=\"http://www.holvantis.example/\" target=\"_blank\">Holvantis</a></h2>\n";
constexpr char kFooter[] =
    "  <div id=\"footer\">\n"
    "    <p>{web_ziradizi_using} <a href=\"http://www.holvantis.example/en/company/terms/\" "
    "target=\"_blank\">{web_terms_conditions}</a></p>\n"
    "    <p>&#169;{web_copyright} {web_copyright_notice}</p>\n"
    "  </div>\n";

}  // namespace

// Passes no tabs and no footer, so these pages end right after the wrapper.
std::string installationPageBody(const std::string& content) {
  return framedPageBody("install_upgrade_product", "{web_short_or_intro}", "", content, false);
}

std::string pageStyleSheets(const std::string& indent) {
  // The second link sits in a conditional comment, which other browsers skip as an ordinary
  // comment.
  return indent + "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/style.css\" />\n" + indent +
         "<!--[if lte IE 7]><link rel=\"stylesheet\" type=\"text/css\" href=\"css/ie.css\" /><![endif]-->\n";
}

std::string pageTitle(const std::string& indent) { return indent + "<title>{web_caption}</title>\n"; }

std::string pageTabs(bool summarySelected) {
  // The current page's tab is plain text with the class "selected", and the other one is a link,
  // so exactly one of the two can be followed.
  const std::string summary = summarySelected ? "        <li class=\"selected\">{web_summary_page}</li>\n"
                                              : "        <li><a href=\"summary.html\">{web_summary_page}</a></li>\n";
  const std::string preferences =
      summarySelected ? "        <li><a href=\"preferences.html\">{web_preferences_page}</a></li>\n"
                      : "        <li class=\"selected\">{web_preferences_page}</li>\n";
  return "      <ul class=\"clear\">\n" + summary + preferences + "      </ul>\n";
}

std::string framedDocument(unsigned flags, const std::string& indent, const std::string& head,
                           const std::string& bodyAttributes, const std::string& body) {
  std::string page;
  // XML allows nothing before its declaration, so this has to be the first text added. The flags
  // are single bits and combine: 3 gives both the declaration and the debug attribute.
  if ((flags & kXmlDeclaration) != 0) page += kXmlDeclarationLine;
  page += kDoctype;
  page += "<html xmlns=\"http://www.w3.org/1999/xhtml\"";
  if ((flags & kDebugAttribute) != 0) page += " debug=\"true\"";
  page += ">\n<head>\n";
  page += indent + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n";
  page += head;
  // The attributes follow "<body" directly; without their leading blank they would run into the
  // tag name.
  page += "</head>\n<body" + bodyAttributes + ">\n";
  page += body;
  page += "</body>\n</html>\n";
  return page;
}

std::string framedPageBody(const std::string& headerClass, const std::string& heading,
                           const std::string& tabs, const std::string& content, bool footer) {
  std::string body = "<div id=\"page\">\n  <div id=\"header\"";
  if (!headerClass.empty()) body += " class=\"" + headerClass + "\"";
  body += ">\n    <div class=\"header-container\">\n      <h1>" + heading + "</h1>\n";
  body += tabs;
  body += "    </div>\n";
  body += kHolvantisLink;
  // The message placeholder comes before the content, so an error or warning shows at the top of
  // the wrapper.
  body += "  </div>\n  <div class=\"wrapper\">\n{@error_message}\n";
  body += content;
  body += "  </div>\n";
  // The wrapper is already closed here, which makes the footer its sibling inside the "page" div.
  if (footer) body += kFooter;
  body += "</div>\n";
  return body;
}
