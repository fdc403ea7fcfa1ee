/*
 * Ties a request to a browser session through its Cookie header. checkSession parses the header,
 * looks the identifier up in the table, and then renews the logged-in session, takes over the
 * recorded identifier or fills the single visitor object. A login runs through openSession, which
 * makes room, inserts a session under an unused identifier and then logs the others out. Time and
 * random letters pass through two replaceable functions. The table, the visitor and the form key
 * are globals without a lock, so calls must not overlap.
 */
#include "webserver/pages/session.h"

#include <cstring>

#include "core/random_letters.h"
#include "core/utils.h"
#include "webserver/pages/keyed_letters.h"

std::map<std::string, WebSession> sessionTable;

namespace {

// Bounds the name and the value of each cookie separately, not the header as a whole.
constexpr std::size_t kCookieTextLimit = 5000;
// Letters of the login form's key: about 225 bits.
constexpr std::size_t kFormKeyLength = 48;

std::function<timeval()> sessionClock;
std::function<std::string(std::size_t)> sessionLetters;
// The back end's recorded identifier is taken over once per process.
bool recordedSessionTaken = false;
// The key of the login form's tokens; empty until the first use.
std::string formKey;
// The visitor of the request being served (one request at a time).
WebSession visitor;

timeval now() {
  if (sessionClock) return sessionClock();
  timeval t{};
  ::gettimeofday(&t, nullptr);
  return t;
}

bool before(const timeval& a, const timeval& b) {
  // Microseconds count only within the same second: {5, 900000} is before {6, 100000}. Equal times
  // are not before each other.
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_usec < b.tv_usec);
}

// Parses a Cookie header into `cookies`; false when it is malformed.
bool parseCookies(const char* header, std::map<std::string, std::string>& cookies) {
  const char* p = header;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    // Reached at the end of an empty header and also after a trailing semicolon, so "a=1;" is
    // malformed while "a=1" is accepted.
    if (*p == '\0') return false;
    std::string name;
    while (*p != '=') {
      if (*p == '\0' || *p == ';' || *p == '\n' || *p == '\r') return false;
      if (name.size() > kCookieTextLimit) return false;
      name += *p++;
    }
    ++p;
    std::string value;
    while (*p != '\0' && *p != ';' && *p != '\n' && *p != '\r') {
      if (value.size() > kCookieTextLimit) return false;
      value += *p++;
    }
    // The test in the loop runs before each letter is added, so a value of 5001 letters can leave
    // the loop; it is turned away here.
    if (value.size() > kCookieTextLimit) return false;
    // A repeated name keeps its last value.
    cookies[name] = value;
    if (*p != ';') return true;
    ++p;
  }
}

// The form of every identifier this front end makes: 24 letters a-z.
bool isSessionWord(const std::string& word) {
  if (word.size() != kSessionIdLength) return false;
  for (const char c : word) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

std::string letters(std::size_t count, const char* purpose) {
  if (sessionLetters) return sessionLetters(count);
  return randomLetters(count, purpose);
}

// The visitor session under `id` with the request's cookies.
WebSession& visitorSession(const std::string& id, std::map<std::string, std::string> cookies) {
  // Starts from a blank object so that nothing of the previous visitor remains. The returned
  // reference is to this shared object, which the next call overwrites.
  visitor = WebSession();
  visitor.values = std::move(cookies);
  // Set after the cookies, so that `id` replaces whatever sessionID the browser sent.
  visitor.values["sessionID"] = id;
  visitor.csrfToken = loginFormToken(id);
  return visitor;
}

}  // namespace

std::string newSessionWord() { return letters(kSessionIdLength, "the web session"); }

std::string loginFormToken(const std::string& visitorId) {
  if (formKey.empty()) formKey = letters(kFormKeyLength, "the login form key");
  // The same identifier and key give the same token, so a posted form can be checked without
  // storing the token.
  return keyedLetters(formKey, visitorId, kSessionIdLength, "the login form's token");
}

const std::string& sessionId(const WebSession& session) {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string kNone;
  const auto it = session.values.find("sessionID");
  return it != session.values.end() ? it->second : kNone;
}

void renewSession(WebSession& session) {
  session.expiry = now();
  session.expiry.tv_sec += kSessionLifetimeSeconds;
}

bool checkExpiry(WebSession& session) {
  // The moment of expiry itself is too late: renewed at second 1000, a session is valid until just
  // before 4600, and a use at 4599 moves the end to 8199.
  if (before(now(), session.expiry)) {
    renewSession(session);
    return true;
  }
  session.active = false;
  return false;
}

void evictSession() {
  auto victim = sessionTable.end();
  for (auto it = sessionTable.begin(); it != sessionTable.end(); ++it) {
    if (it->second.active) continue;
    // The expiry is the last renewal plus a fixed lifetime, so the earliest one marks the session
    // unused for longest. Equal times keep the first in key order.
    if (victim == sessionTable.end() || before(it->second.expiry, victim->second.expiry)) {
      victim = it;
    }
  }
  if (victim == sessionTable.end()) return;
  sessionTable.erase(victim);
}

namespace {

bool makeRoom() {
  if (sessionTable.size() >= kSessionCapacity) evictSession();
  return sessionTable.size() < kSessionCapacity;
}

WebSession& insertSession(const std::string& id) {
  WebSession& session = sessionTable[id];
  // An entry already stored under this identifier is reset, not reused.
  session = WebSession();
  session.values["sessionID"] = id;
  session.csrfToken = newSessionWord();
  renewSession(session);
  return session;
}

}  // namespace

unsigned createSession(WebSession*& session) {
  session = nullptr;
  if (!makeRoom()) return kSessionTableFull;
  std::string id = newSessionWord();
  while (sessionTable.count(id) != 0) id = newSessionWord();
  session = &insertSession(id);
  return 0;
}

void loginSession(WebSession& session) {
  for (auto& entry : sessionTable) {
    if (entry.second.active && &entry.second != &session) entry.second.displaced = true;
    // Clears `session` as well, so its own flag has to be set after the loop.
    entry.second.active = false;
  }
  session.active = true;
  renewSession(session);
}

unsigned adoptSession(WebSession*& session, const char* identifier) {
  session = nullptr;
  if (!makeRoom()) return kSessionTableFull;
  session = &insertSession(identifier);
  loginSession(*session);
  // Set only after success; a full table leaves the take-over open.
  recordedSessionTaken = true;
  return kSessionTakenOver;
}

WebSession* openSession() {
  WebSession* session = nullptr;
  if (createSession(session) != 0) return nullptr;
  loginSession(*session);
  return session;
}

unsigned checkSession(const char* cookieHeader, WebSession*& session) {
  session = nullptr;
  if (cookieHeader == nullptr || *cookieHeader == '\0') {
    session = &visitorSession(newSessionWord(), {});
    return kSessionNotLoggedIn;
  }
  std::map<std::string, std::string> cookies;
  if (!parseCookies(cookieHeader, cookies) || cookies.count("sessionID") == 0) {
    session = &visitorSession(newSessionWord(), {});
    return kSessionMalformed;
  }
  // A copy, because `cookies` is moved from further down while the identifier is still needed.
  const std::string id = cookies["sessionID"];
  const auto it = sessionTable.find(id);
  if (it != sessionTable.end()) {
    // The active test comes first, so that a logged-out session is never renewed by a request.
    if (it->second.active && checkExpiry(it->second)) {
      it->second.values = cookies;
      session = &it->second;
      return kSessionLoggedIn;
    }
    // Logged out or expired: the identifier is retired with its session.
    const bool displaced = it->second.displaced;
    // Destroys the session, which is why its displaced flag was copied before.
    sessionTable.erase(it);
    session = &visitorSession(newSessionWord(), std::move(cookies));
    session->displaced = displaced;
    return kSessionNotLoggedIn;
  }
  const std::string recorded = get_env("RK_WEB_UI_SESSION_ID");
  if (!recordedSessionTaken && isSessionWord(recorded) && recorded == id) {
    return adoptSession(session, id.c_str());
  }
  // Keeping a well-formed identifier keeps the visitor's form token the same from one request to
  // the next.
  const std::string visitorId = isSessionWord(id) ? id : newSessionWord();
  session = &visitorSession(visitorId, std::move(cookies));
  return kSessionUnknown;
}

void setSessionClockForTesting(std::function<timeval()> clock) { sessionClock = std::move(clock); }

void setSessionLettersForTesting(std::function<std::string(std::size_t)> letters) {
  sessionLetters = std::move(letters);
}

void resetSessionsForTesting() {
  // Pointers to sessions of the table are invalid afterwards. A clock or letter source set by a
  // test stays in place.
  sessionTable.clear();
  recordedSessionTaken = false;
  formKey.clear();
}
