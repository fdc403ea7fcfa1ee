#ifndef ZIRADIZI_WEBSERVER_PAGES_REPLY_H
#define ZIRADIZI_WEBSERVER_PAGES_REPLY_H

// Page replies and templates: the helpers that write a complete HTTP reply
// (status line, headers, body) for a page, the template expansion, the
// language selector, the self-upgrade note and the internal-error page.
//
// A page never writes into the server's reply buffer itself. Every URL
// callback runs its page function through `runPageFunction`, which hands
// the page a record whose `state` points at a `PageOutput`, the context of
// one run of the page function: the login guard leaves there the session it
// let through, the helpers below append the whole reply to it in memory,
// however large, and the wrapper then passes it to the server across as many
// callback calls as the reply buffer needs, raising `ARG_END_OF_OUTPUT` after
// the last byte. A page
// function that throws anything has its partial reply dropped and gets the
// internal-error page with status 500 instead.
//
// Every head these helpers write carries the safe headers: pages
// "Cache-Control: no-store" and the three others, static resources the
// three others only.

#include <cstddef>
#include <map>
#include <string>

#include "webserver/httpd/shttpd.h"

struct WebSession;

// The page variables of one rendering, read by the "{@name}" placeholders.
using PageVars = std::map<std::string, std::string>;

// What a page function answers, built in memory: the head and body bytes,
// then optionally a body of constant data that is sent from where it lies
// (static resources), never copied.
struct PageOutput {
  std::string bytes;
  const char* constantBody = nullptr;
  std::size_t constantLength = 0;
  // How many bytes of `bytes` and then of the constant body were handed to
  // the server so far.
  std::size_t sent = 0;
  // The logged-in session of the request, set by the login guard when it
  // lets the request through (requireLogin); null otherwise. Valid for this
  // run of the page function.
  const WebSession* session = nullptr;
};

// A page function: the body of one URL callback. It receives the server's
// record with `state` pointing at the `PageOutput` to fill, and raises
// `ARG_END_OF_OUTPUT` when its reply is complete. Returning without the flag
// and without writing anything means "call me again" (a POST body that has
// not fully arrived); with `ARG_SUSPEND` as well, "call me again after
// http_server_wakeup" (a verdict that another thread works out).
using PageFunction = void (*)(url_callback_arg* arg);

// The one URL-callback wrapper: runs `page` inside a catch-all (level-1 log
// line and the 500 internal-error page on any exception), then streams the
// finished reply into the server's buffer over as many calls as needed. On
// `ARG_CONNECTION_ERROR` it frees what it holds and returns.
void runPageFunction(url_callback_arg* arg, PageFunction page);

// The reply being built by the page function that `arg` was handed to.
PageOutput& pageOutput(url_callback_arg* arg);

// ---- Heads and typed replies.

// "HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8", the safe
// headers of a page, the empty line.
void replyHtmlHeader(url_callback_arg* arg);
// "HTTP/1.1 200 OK", "Content-Type: " + contentType, "Content-Disposition:
// attachment; filename=" + fileName, the safe headers of a page, the empty
// line. The caller appends the body and raises the end-of-output flag.
void replyAttachmentHeader(url_callback_arg* arg, const std::string& fileName,
                           const std::string& contentType);
// The status line and the safe headers of a page, then `extraHeaders` (each
// ending "\r\n") and the empty line; for the pages' other replies (the feed,
// the login page with its cookie, redirects with a cookie). Without
// `noStore` the page's "Cache-Control: no-store" is left out, for a reply
// that carries cache headers of its own in `extraHeaders` (the feed).
void replyHead(url_callback_arg* arg, const char* status, const std::string& contentType,
               const std::string& extraHeaders, bool noStore = true);

// Appends the bytes unchanged; returns `length`. (A reply is built in
// memory, so everything fits.)
unsigned replyAppend(url_callback_arg* arg, const void* data, unsigned length);
inline unsigned replyAppend(url_callback_arg* arg, const std::string& text) {
  return replyAppend(arg, text.data(), static_cast<unsigned>(text.size()));
}

// Whole-body replies; each raises the end-of-output flag and returns the
// body length. Text and HTML: head (charset=utf-8, safe headers of a page)
// and body, no length header.
unsigned replyText(url_callback_arg* arg, const void* data, unsigned length);
unsigned replyHtml(url_callback_arg* arg, const void* data, unsigned length);
// Static resources: head with "Content-length" and the safe headers of a
// resource; the body is constant data, sent from where it lies.
unsigned replyJavascript(url_callback_arg* arg, const void* data, unsigned length);
unsigned replyCss(url_callback_arg* arg, const void* data, unsigned length);
unsigned replyJpeg(url_callback_arg* arg, const void* data, unsigned length);
unsigned replyPng(url_callback_arg* arg, const void* data, unsigned length);
unsigned replyGif(url_callback_arg* arg, const void* data, unsigned length);

// The internal-error page with status "500 Internal Server Error": an empty
// first line, "Internal error occured:<br>", the message HTML-escaped,
// "<br>", "<hr>". Replaces whatever the page had written; raises the flag.
void replyInternalError(url_callback_arg* arg, const std::string& message);
// The same frame with status "403 Forbidden" holding only the catalogue text
// of "web_err_csrf_token" (a form that did not come from the current page, a
// cross-site cancel or clear).
void replyForbidden(url_callback_arg* arg);
// The frame with status "413 Request Entity Too Large" (a body larger than
// the server's request buffer).
void replyTooLarge(url_callback_arg* arg);
// The body that sends the browser to "/summary.html" at once; no status line
// or header. Raises the flag.
void replyRefreshToSummary(url_callback_arg* arg);
// The same body with another target (the login's refresh to the current
// page). `url` is one of the front end's own fixed URLs.
void replyRefreshTo(url_callback_arg* arg, const std::string& url);
// "HTTP/1.1 303 See Other", "Location: " + url, the safe headers, then
// `extraHeaders` and the empty line. Raises the flag.
void replySeeOther(url_callback_arg* arg, const std::string& url,
                   const std::string& extraHeaders = std::string());

// ---- Page building.

// Appends the template with its placeholders replaced: "{key}" by the
// catalogue text, "{@name}" by the page variable (an absent one becomes ""
// and is added). Names hold up to 48 characters and no white space; anything
// else is copied as text. Nothing is escaped. Returns the bytes written.
int expandTemplate(url_callback_arg* arg, const char* templ, unsigned length, PageVars* vars);
inline int expandTemplate(url_callback_arg* arg, const std::string& templ, PageVars* vars) {
  return expandTemplate(arg, templ.data(), static_cast<unsigned>(templ.size()), vars);
}
// The same into a string (used by expandTemplate, and by pages that build a
// piece of markup from a small template).
void expandTemplateTo(std::string& out, const char* templ, std::size_t length, PageVars* vars);

// The catalogue's current language as the selector names it: the locale
// cut before its first "." ("de_DE.UTF-8" -> "de_DE"), with the catalogue's
// English names "C" and "POSIX" (and an empty name) as "en_US".
std::string currentLocaleId();
// The same cut for any locale name (a form's choice).
std::string localeId(const std::string& locale);

// Replaces `out` with the select element "login_locale" of the catalogue's
// languages, the current one selected; with onChange="submit()" when
// `submitOnChange`.
void languageSelector(std::string& out, bool submitOnChange);
// Appends the self-upgrade note (a centred paragraph with a link to "/").
void selfUpgradeRefreshNote(std::string& out);

#endif
