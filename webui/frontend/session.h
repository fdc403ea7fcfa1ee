#ifndef ZIRADIZI_WEBUI_FRONTEND_SESSION_H
#define ZIRADIZI_WEBUI_FRONTEND_SESSION_H

// Browser sessions: one process-wide table of at most 32 sessions keyed by
// a 24-letter identifier from the kernel's random source, at most one of
// them logged in, each valid for 3600 s from its last use. Each session also
// holds the form token that every form of the installer posts back.

#include <sys/time.h>

#include <functional>
#include <map>
#include <string>

struct WebSession {
  // {"sessionID": identifier} at creation; afterwards the cookies of the
  // session's last request.
  std::map<std::string, std::string> values;
  bool active = false;
  timeval expiry{};
  // The form token (24 letters), new with the session and with every login.
  std::string csrfToken;
};

constexpr std::size_t kSessionCapacity = 32;
constexpr long kSessionLifetimeSeconds = 3600;
constexpr std::size_t kSessionIdLength = 24;

extern std::map<std::string, WebSession> sessionTable;
// The session of the request being served, or null.
extern WebSession* currentSession;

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
// `session` at its session (or null).
unsigned checkSession(const char* cookieHeader, WebSession*& session);
// A new, not logged-in session: 0, or 5 when the table is full.
unsigned createSession(WebSession*& session);
// Takes over the back end's recorded identifier, logged in: 6, or 5.
unsigned adoptSession(WebSession*& session, const char* identifier);
// Makes `session` the only logged-in one and renews it.
void loginSession(WebSession& session);
// Moves a session to a new identifier and a new form token (a login), and
// points currentSession at it when it pointed at the old one. Returns the
// moved session.
WebSession& renameSession(WebSession& session);
void renewSession(WebSession& session);
bool checkExpiry(WebSession& session);
void evictSession();
// The session's identifier.
const std::string& sessionId(const WebSession& session);

// Test seams: the clock (gettimeofday by default) and the letter source of
// identifiers and tokens (randomLetters by default); an empty function puts
// the default back. The back end's recorded identifier is read from
// "RK_WEB_UI_SESSION_ID" once and taken over at most once per process;
// resetSessionsForTesting empties the table and forgets that.
void setSessionClockForTesting(std::function<timeval()> clock);
void setSessionLettersForTesting(std::function<std::string(std::size_t)> letters);
void resetSessionsForTesting();

// 24 letters from the production source (identifiers and tokens).
std::string newSessionWord();

#endif
