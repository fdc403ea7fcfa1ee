#ifndef ZIRADIZI_WEBSERVER_PAGES_LOGIN_H
#define ZIRADIZI_WEBSERVER_PAGES_LOGIN_H

// The login guard and the login page.

#include <string>

#include "webserver/httpd/shttpd.h"

struct WebSession;

// Every guarded page calls this first and goes on only when it returns true
// (a logged-in, valid browser session; for a POST, its form token matched).
// The session then rides with the request to the page (loggedInSession).
// Otherwise the guard has answered (login form, 303, 403, 413, 500) or waits
// for the rest of a POST body (nothing written, no end-of-output flag).
bool requireLogin(url_callback_arg* arg);

// The session that requireLogin let through for this request; null when
// the guard has not let it through.
const WebSession* loggedInSession(url_callback_arg* arg);

// The hidden form field that every form of a logged-in page carries:
// <input type="hidden" name="csrf_token" value="<token>" />, with the token
// of the request's logged-in session.
std::string csrfHiddenInput(url_callback_arg* arg);

// For "/cancel.html" and "/clear.html": when the request's "Sec-Fetch-Site"
// is "cross-site" or "same-site", writes the 403 reply and returns true.
bool refuseCrossSiteRequest(url_callback_arg* arg);

// A query with the one-time secret (one_time_secret.h) still valid logs
// the visitor in and refreshes to the current page: true. Otherwise false,
// nothing written.
bool loginBySecret(WebSession& session, const char* queryString, url_callback_arg* arg);
void showLoginPage(url_callback_arg* arg, WebSession& session);
// "HTTP/1.1 303 See Other", the current page as Location, the session cookie.
void redirectWithSessionCookie(url_callback_arg* arg, WebSession& session);

// The Set-Cookie header line (with "\r\n") for a session:
// "sessionID=<id>; Path=/; HttpOnly; SameSite=Strict", plus "; Secure" when
// the front end serves TLS.
std::string sessionCookieHeader(const WebSession& session);
// Whether the front end serves TLS (set by runWebServer).
void setServingTls(bool tls);

// For the guard's unit test: the reply to a classification code and the
// session that checkSession pointed at.
bool answerSessionCheck(url_callback_arg* arg, unsigned code, WebSession* session);

#endif
