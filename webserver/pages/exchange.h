#ifndef ZIRADIZI_WEBSERVER_PAGES_EXCHANGE_H
#define ZIRADIZI_WEBSERVER_PAGES_EXCHANGE_H

// The front end's side of the exchange with the back end: request
// documents, sending, answer checks, the page driver `runPage`, the back
// end's current page and the language switch of both processes.

#include <functional>
#include <string>

#include "webserver/httpd/shttpd.h"

class TiXmlDocument;
class TiXmlElement;
class WebUiTransport;

// "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>"
extern const char kRequestDeclaration[];

// The plain-text request frame: the declaration, "\n", "<request>",
// `elements`, "</request>" (no line end). Values placed in `elements` go
// through xmlEscape (escape.h) first.
std::string requestDocument(const std::string& elements);
// The frame around two blanks and the command element without attributes:
// requestDocument("  <command value=\"" + command + "\" />").
std::string commandRequest(const std::string& command);

// A request document built with TinyXML: startRequest gives `document` the
// declaration ("1.0", "UTF-8", "yes") and the root "request" holding
// <command value="command" />, and returns the root for further elements;
// printRequest prints it compactly (TiXmlPrinter's stream printing), with no
// line end.
TiXmlElement* startRequest(TiXmlDocument& document, const char* command);
std::string printRequest(const TiXmlDocument& document);

// A page's form handler: reads the posted form of `arg` (form_value.h),
// builds its request, sends it with sendToBackend and stores the answer text.
using FormHandler = std::function<void(url_callback_arg* arg, std::string& answer)>;

// Sends `request` over the caller's transport handle (made in client mode
// when `*handle` is null, kept for the life of the process) and returns the
// answer document. Transport errors propagate.
std::string sendToBackend(WebUiTransport** handle, const std::string& request);

// True when the answer may be rendered ("ok", "warning", "bad_values",
// "bad_page"); otherwise false with `errorText` set (the catalogue's
// "Bad response from backend: ..." texts, the answer's error_message, or
// "Unknown error occured in backend."). `status` gets the status text.
bool checkAnswer(const std::string& answer, std::string& errorText, std::string& status);

// True for the statuses of the back end's answers while it replaces itself
// by a newer installer: "prepare_self_upgrade", "start_self_upgrade".
bool selfUpgradeStatus(const std::string& status);

// The page driver. POST with a handler: the handler's answer is checked;
// "ok" writes a 303 to the current page, sets `status` to "redirect" and
// returns null; "bad_values" sets `fieldError` to "web_bad_fields_values";
// a self-upgrade status is shown like the answer of a page request.
// Otherwise (GET, or a POST whose answer is shown again): the "unit" file
// (GET only, a plain file name in the working directory) or the back end's
// answer to `request` is parsed into `document`; "ok", "warning",
// "bad_values" return the root's first child element; "bad_page" writes the
// 303 and returns null; "error" throws its text; the self-upgrade statuses
// return null. Broken answers throw `error` (4, 2, 1, 2) with the
// catalogue's texts. Every parse goes through the guarded parse.
TiXmlElement* runPage(url_callback_arg* arg, TiXmlDocument& document, const std::string& request,
                      std::string& status, std::string& fieldError,
                      const FormHandler& handler = FormHandler());

// The back end's answer to `request` alone, for a URL that answers visitors
// without a session: no "unit" file is read and nothing is written to the
// reply. The answer is parsed into `document` and checked as runPage checks
// it (broken answers and "error" throw the same errors); "ok", "warning" and
// "bad_values" return the root's first child element, every other status
// null, with `status` set.
TiXmlElement* askBackend(TiXmlDocument& document, const std::string& request, std::string& status);

// The URL of the page the back end stands at ("/summary.html" on any
// failure). Never throws.
const char* currentPageUrl();
// A 303 to currentPageUrl(); raises the end-of-output flag. Never throws.
void redirectToCurrentPage(url_callback_arg* arg);

// Tells the back end (set_locale, the name XML-escaped; failures dropped)
// and switches the front end's catalogue.
void switchLocale(const std::string& locale);
// The language id of Messages::getLanguages that a client's choice names
// (a form's "login_locale" or the query's "locale": "de_DE", "de_DE.UTF-8";
// "", "C" and "POSIX" name "en_US"), or "" when it names none of them. A
// refused choice is logged (level 2) escaped and, past 64 bytes, cut (with
// the length it had): any client may send it. With
// `refusal`, that line is put there instead, for a caller that bounds its
// log.
std::string listedLocaleId(const std::string& choice, std::string* refusal = nullptr);
// Applies the query parameter "locale", if any and listed.
void applyLocaleQuery(url_callback_arg* arg);

// The text of the element's first "description" child that has text, or "".
std::string descriptionText(const TiXmlElement* element);

#endif
