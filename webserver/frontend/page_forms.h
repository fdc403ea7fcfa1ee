#ifndef ZIRADIZI_WEBSERVER_FRONTEND_PAGE_FORMS_H
#define ZIRADIZI_WEBSERVER_FRONTEND_PAGE_FORMS_H

// What the summary, product selection, component and parameter pages share:
// one run of the page driver, the one message box of a page, and the reply
// of a filled template.

#include <string>

#include <tinyxml.h>

#include "webserver/frontend/exchange.h"
#include "webserver/frontend/reply.h"
#include "webserver/httpd/shttpd.h"

// One run of the page driver, with the `error` it may throw caught.
struct PageAnswer {
  TiXmlElement* first = nullptr;  // the first element below the answer's root
  std::string status;             // as runPage left it
  std::string fieldError;         // "web_bad_fields_values" after a rejected form
  std::string errorText;          // the caught error's full text
  bool answered = true;           // false when an error was caught
  // The driver has written a redirect: the page writes nothing more.
  bool replied() const { return status == "redirect" || status == "bad_page"; }
};

// runPage inside a handler for `error` (the page shows its text).
PageAnswer askBackend(url_callback_arg* arg, TiXmlDocument& doc, const std::string& request,
                      const FormHandler& handler = FormHandler());

// The page's message box: the error text (escaped) in a "msg-error" box,
// else the warning markup in a "msg-warning" box, else nothing.
std::string messageBox(const std::string& errorText, const std::string& warningMarkup);

// Writes the page: the form token into the variable "csrf_token", the HTML
// head, the expanded template, and the end of the output.
void replyPage(url_callback_arg* arg, const char* templ, unsigned length, PageVars& vars);

#endif
