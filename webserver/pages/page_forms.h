#ifndef ZIRADIZI_WEBSERVER_PAGES_PAGE_FORMS_H
#define ZIRADIZI_WEBSERVER_PAGES_PAGE_FORMS_H

// What the summary, product selection, component, parameter and preferences
// pages share: one run of the page driver, the one message box of a page,
// and the reply of a filled template.

#include <string>

#include <tinyxml.h>

#include "webserver/pages/exchange.h"
#include "webserver/pages/reply.h"
#include "webserver/httpd/shttpd.h"

// One run of the page driver, with the `error` it may throw caught.
struct PageAnswer {
  TiXmlElement* first = nullptr;  // the first element below the answer's root
  std::string status;             // as runPage left it
  std::string fieldError;         // "web_bad_fields_values" after a rejected form
  std::string errorText;          // the caught error's full text
  bool answered = true;           // false when an error was caught
  bool selfUpgradeShown = false;  // the self-upgrade note has been written
  // The reply has been written (a redirect, or the self-upgrade note): the
  // page writes nothing more.
  bool replied() const { return selfUpgradeShown || status == "redirect" || status == "bad_page"; }
};

// runPage inside a handler for `error` (the page shows its text). A form
// that the back end answers with its self-upgrade gets the summary page's
// self-upgrade reply (replySelfUpgradeSummary).
PageAnswer askBackend(url_callback_arg* arg, TiXmlDocument& doc, const std::string& request,
                      const FormHandler& handler = FormHandler());

// The summary page while the back end replaces itself by a newer installer
// (`status`, a selfUpgradeStatus): the note of the download or of the
// restart, every operation disabled, no products, and a reload of
// "/summary.html" after 5 s. Defined with the summary page.
void replySelfUpgradeSummary(url_callback_arg* arg, const std::string& status);

// The text of the first "warning" element among `first` and the elements
// after it (an answer with the status "warning": why the back end did not
// take the choice as it stands), escaped for the page; "" without one. A
// warning that is not one text is tinybind::err.
std::string answerWarningText(const TiXmlElement* first);

// The page's message box: the error text (escaped) in a "msg-error" box,
// else the warning markup in a "msg-warning" box, else nothing.
std::string messageBox(const std::string& errorText, const std::string& warningMarkup);

// Writes the page: the form token into the variable "csrf_token", the HTML
// head, the expanded template, and the end of the output.
void replyPage(url_callback_arg* arg, const std::string& templ, PageVars& vars);

#endif
