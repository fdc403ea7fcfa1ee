#ifndef ZIRADIZI_WEBSERVER_PAGES_SESSION_H
#define ZIRADIZI_WEBSERVER_PAGES_SESSION_H

// Browser sessions: one process-wide table of at most 32 sessions keyed by
// a 24-letter identifier from the kernel's random source, at most one of
// them logged in, each valid for 3600 s from its last use. A session enters
// the table only with a login (or the take-over of the back end's recorded
// identifier) and holds the form token that every form of the installer
// posts back. A full table drops its least recently used session that is
// not logged in.
//
// A visitor who is not logged in has no place in the table, so that no
// number of anonymous requests can push a session or a login form out: the
// visitor's cookie carries a pre-login identifier of the same form, and the
// login form's token is derived from it with a key of this process
// (loginFormToken). The one visitor session of the request being served
// lives outside the table.

#include <sys/time.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>

struct WebSession {
  // {"sessionID": identifier} at creation; afterwards the cookies of the
  // session's last request.
  std::map<std::string, std::string> values;
  bool active = false;
  // Logged out by the login of another session (for a visitor: the session
  // its cookie named was), so the login page can say so.
  bool displaced = false;
  timeval expiry{};
  // The form token (24 letters): random for a session of the table, new
  // with every login; loginFormToken of the identifier for a visitor.
  std::string csrfToken;
};

constexpr std::size_t kSessionCapacity = 32;
constexpr long kSessionLifetimeSeconds = 3600;
constexpr std::size_t kSessionIdLength = 24;

extern std::map<std::string, WebSession> sessionTable;

// Result codes of checkSession.
enum SessionCheck : unsigned {
  kSessionLoggedIn = 0,
  kSessionUnknown = 2,
  kSessionNotLoggedIn = 3,
  kSessionMalformed = 4,
  kSessionTableFull = 5,
  kSessionTakenOver = 6,
};

// Classifies a request by its Cookie header (null when absent) and points
// `session` at its session: the table's for a logged-in (0) or taken-over
// (6) one, null for a full table (5), else the visitor session. The
// visitor keeps the cookie's identifier when it has the form of one and
// names no session of the table; otherwise (no cookie, a malformed one, an
// identifier logged out or expired, which leaves the table) it gets a new
// one, marked displaced when the identifier's session was. Nothing enters
// the table here but the taken-over session.
unsigned checkSession(const char* cookieHeader, WebSession*& session);
// A new, not logged-in session in the table: 0, or 5 when the table is
// full.
unsigned createSession(WebSession*& session);
// Takes over the back end's recorded identifier, logged in: 6, or 5.
unsigned adoptSession(WebSession*& session, const char* identifier);
// Makes `session` the only logged-in one and renews it; a session it logs
// out is marked displaced.
void loginSession(WebSession& session);
// Logs a visitor in: a new session in the table (new identifier, new form
// token), the only logged-in one. Returns it; null (and nothing changed)
// when the table is full.
WebSession* openSession();
// The login form's token for a visitor's identifier: the first 24 bytes of
// HMAC-SHA256 under this process's key (48 letters from the letter source,
// made at the first use), each as the letter 'a' + byte mod 26.
std::string loginFormToken(const std::string& visitorId);
void renewSession(WebSession& session);
bool checkExpiry(WebSession& session);
void evictSession();
// The session's identifier.
const std::string& sessionId(const WebSession& session);

// Test seams: the clock (gettimeofday by default) and the letter source of
// identifiers, tokens and the form key (randomLetters by default); an empty
// function puts the default back. The back end's recorded identifier is read
// from "RK_WEB_UI_SESSION_ID" once and taken over at most once per process;
// resetSessionsForTesting empties the table, forgets that and drops the
// form key (as a new process would).
void setSessionClockForTesting(std::function<timeval()> clock);
void setSessionLettersForTesting(std::function<std::string(std::size_t)> letters);
void resetSessionsForTesting();

// 24 letters from the production source (identifiers and tokens).
std::string newSessionWord();

#endif
