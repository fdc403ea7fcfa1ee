/*
 * Checks the session table's rules through its public functions: how cookies are classified, and
 * how sessions expire, are evicted, log in, are taken over and are renamed. The fixture replaces
 * the clock and the letter source, so times and identifiers are predictable, and resets the
 * process-wide table around each test. Two tests go beyond the table: one checks the error pages
 * that the guard sends, the other runs without the fixture and samples the production letter
 * source.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "webui/frontend/login.h"
#include "webui/frontend/reply.h"
#include "webui/frontend/session.h"

namespace {

// A controllable clock and a deterministic letter source for the table's
// own rules; the identifier test below uses the production source.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSessionsForTesting();
    setSessionClockForTesting([this] { return now; });
    setSessionLettersForTesting([this](std::size_t n) {
      std::string word = std::to_string(counter++);
      // Pads the counter on the left to the requested length, so each word is distinct: counter 12
      // with n = 24 gives 22 times "a" and then "12".
      return std::string(n - word.size(), 'a') + word;
    });
  }
  void TearDown() override {
    // Both replacements capture this fixture, so they must be gone before it is destroyed.
    setSessionClockForTesting(nullptr);
    setSessionLettersForTesting(nullptr);
    resetSessionsForTesting();
  }

  WebSession& loggedIn() {
    WebSession* session = nullptr;
    // An ASSERT macro returns without a value and so cannot stand in a function that returns a
    // reference.
    EXPECT_EQ(createSession(session), 0u);
    loginSession(*session);
    return *session;
  }

  // Time stands still unless a test moves it.
  timeval now{1000000, 0};
  int counter = 0;
};

TEST_F(SessionTest, CookieClassificationTable) {
  WebSession& active = loggedIn();
  const std::string id = sessionId(active);
  WebSession* idle = nullptr;
  ASSERT_EQ(createSession(idle), 0u);
  const std::string idleId = sessionId(*idle);

  struct Case {
    std::string header;
    unsigned code;
  };
  // The long entries pin the size limits from both sides: a value of 5000 characters passes and
  // 5001 is malformed, a name of 5001 passes and 5002 is malformed. The others show that the
  // cookie name is case-sensitive, that a trailing semicolon spoils the header, and that a second
  // line after CR LF does not change the outcome.
  const std::vector<Case> cases = {
      {"sessionID=" + id, kSessionLoggedIn},
      {"a=1; sessionID=" + id, kSessionLoggedIn},
      {"sessionID=" + idleId, kSessionNotLoggedIn},
      {"sessionID=unknownunknownunknownunkn", kSessionUnknown},
      {"sessionID", kSessionMalformed},
      {"sessionID=" + id + ";", kSessionMalformed},
      {"sessionID=" + id + "; ", kSessionMalformed},
      {"other=1", kSessionMalformed},
      {"SessionID=" + id, kSessionMalformed},
      {"x=" + std::string(5000, 'v') + "; sessionID=" + id, kSessionLoggedIn},
      {"x=" + std::string(5001, 'v') + "; sessionID=" + id, kSessionMalformed},
      {std::string(5001, 'n') + "=1; sessionID=" + id, kSessionLoggedIn},
      {std::string(5002, 'n') + "=1; sessionID=" + id, kSessionMalformed},
      {"sessionID=" + id + "\r\nsessionID=unknown", kSessionLoggedIn},
  };
  for (const Case& c : cases) {
    // Starts from a non-null dummy that is never dereferenced, so the null check below also proves
    // that checkSession resets the pointer when it finds no session.
    WebSession* session = reinterpret_cast<WebSession*>(1);
    EXPECT_EQ(checkSession(c.header.c_str(), session), c.code) << c.header.substr(0, 60);
    const bool named = c.code == kSessionLoggedIn || c.code == kSessionNotLoggedIn;
    EXPECT_EQ(session != nullptr, named) << c.header.substr(0, 60);
  }
  WebSession* session = nullptr;
  const std::string twoCookies = "a=1; sessionID=" + id;
  ASSERT_EQ(checkSession(twoCookies.c_str(), session), 0u);
  // The request's cookies have replaced the values that the session got at creation.
  EXPECT_EQ(session->values, (std::map<std::string, std::string>{{"a", "1"}, {"sessionID", id}}));
}

TEST_F(SessionTest, NoHeaderCreatesANewSession) {
  WebSession* session = nullptr;
  EXPECT_EQ(checkSession(nullptr, session), kSessionNotLoggedIn);
  ASSERT_NE(session, nullptr);
  EXPECT_FALSE(session->active);
  EXPECT_EQ(sessionTable.size(), 1u);
  // An empty header counts like an absent one and creates a second session.
  EXPECT_EQ(checkSession("", session), kSessionNotLoggedIn);
  EXPECT_EQ(sessionTable.size(), 2u);
}

TEST_F(SessionTest, UseRenewsAndExpiryLogsOut) {
  WebSession& active = loggedIn();
  const std::string header = "sessionID=" + sessionId(active);
  WebSession* session = nullptr;
  // The login at 1000000 expires at 1003600, so a request at 1003599 is still in time and moves
  // the expiry to 1007199.
  now.tv_sec += 3599;
  EXPECT_EQ(checkSession(header.c_str(), session), kSessionLoggedIn);
  EXPECT_EQ(session->expiry.tv_sec, now.tv_sec + 3600) << "renewed";
  // This reaches 1007199, exactly the expiry, which already counts as expired. The session is
  // still found, but logged out.
  now.tv_sec += 3600;
  EXPECT_EQ(checkSession(header.c_str(), session), kSessionNotLoggedIn);
  EXPECT_FALSE(session->active);
}

TEST_F(SessionTest, FullTableEvictsTheEarliestNotLoggedInSession) {
  WebSession& active = loggedIn();
  const std::string activeId = sessionId(active);
  std::string earliest;
  for (int i = 0; i < 31; ++i) {
    // A second between creations gives every session its own expiry, so which one is the earliest
    // is unambiguous.
    now.tv_sec += 1;
    WebSession* session = nullptr;
    ASSERT_EQ(createSession(session), 0u);
    if (i == 0) earliest = sessionId(*session);
  }
  ASSERT_EQ(sessionTable.size(), 32u);
  WebSession* fresh = nullptr;
  // The logged-in session is older than all the others, so its survival shows that eviction goes
  // by login state before age.
  ASSERT_EQ(createSession(fresh), 0u);
  EXPECT_EQ(sessionTable.size(), 32u);
  EXPECT_EQ(sessionTable.count(earliest), 0u);
  EXPECT_EQ(sessionTable.count(activeId), 1u);
}

TEST_F(SessionTest, ATableOfLoggedInSessionsCannotMakeRoom) {
  for (int i = 0; i < 32; ++i) {
    WebSession* session = nullptr;
    ASSERT_EQ(createSession(session), 0u);
    session->active = true;  // a state no login makes; the guard's last resort
  }
  WebSession* session = nullptr;
  EXPECT_EQ(createSession(session), kSessionTableFull);
  // A request without cookies needs a new session too, so it meets the same limit.
  EXPECT_EQ(checkSession(nullptr, session), kSessionTableFull);
  EXPECT_EQ(session, nullptr);
}

TEST_F(SessionTest, LoginLogsEveryOtherSessionOut) {
  WebSession& first = loggedIn();
  WebSession& second = loggedIn();
  EXPECT_FALSE(first.active);
  EXPECT_TRUE(second.active);
  WebSession* session = nullptr;
  const std::string header = "sessionID=" + sessionId(first);
  // The displaced session stays in the table, hence "not logged in" and not "unknown".
  EXPECT_EQ(checkSession(header.c_str(), session), kSessionNotLoggedIn);
}

TEST_F(SessionTest, RecordedIdentifierIsTakenOverOnce) {
  // Must be set before the first checkSession, because the variable is read only once; the reset
  // in SetUp makes that first reading happen here.
  core_test::ScopedEnv recorded("RK_WEB_UI_SESSION_ID", "recordedrecordedrecorded");
  WebSession* session = nullptr;
  EXPECT_EQ(checkSession("sessionID=recordedrecordedrecorded", session), kSessionTakenOver);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->active);
  // With the table emptied, only a second takeover could make the identifier known again.
  sessionTable.clear();
  EXPECT_EQ(checkSession("sessionID=recordedrecordedrecorded", session), kSessionUnknown);
}

TEST_F(SessionTest, RenamingMovesIdentifierAndToken) {
  WebSession* session = nullptr;
  ASSERT_EQ(createSession(session), 0u);
  currentSession = session;
  // Identifier and token are copied, because the old reference must not be used once the session
  // has moved.
  const std::string oldId = sessionId(*session);
  const std::string oldToken = session->csrfToken;
  WebSession& moved = renameSession(*session);
  EXPECT_NE(sessionId(moved), oldId);
  EXPECT_NE(moved.csrfToken, oldToken);
  EXPECT_EQ(sessionTable.count(oldId), 0u);
  EXPECT_EQ(currentSession, &moved);
}

TEST_F(SessionTest, GuardAnswersImpossibleCodesAndAFullTable) {
  struct Case {
    unsigned code;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{7, "Undefined result from checkSession() function."},
                                         {1000, "Undefined result from checkSession() function."},
                                         {kSessionTableFull, "Too many sessions."}}) {
    PageOutput out;
    url_callback_arg arg{};
    // The reply is collected in this object, so the test can read it without a connection.
    arg.state = &out;
    EXPECT_FALSE(answerSessionCheck(&arg, c.code));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(out.bytes.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << out.bytes;
    EXPECT_NE(out.bytes.find(std::string("occured:<br>\r\n") + c.text + "<br>"), std::string::npos)
        << out.bytes;
  }
}

// The production source: 24 letters a-z, all distinct, each letter's share
// within 5 % of 1/26.
TEST(SessionWordTest, IdentifiersAndTokensAreUniformAndDistinct) {
  constexpr int kCount = 100000;
  std::set<std::string> seen;
  std::vector<long> letters(26, 0);
  for (int i = 0; i < kCount; ++i) {
    const std::string word = newSessionWord();
    ASSERT_EQ(word.size(), 24u);
    for (const char c : word) {
      // Must stop the test on a bad character, since the next line uses it to compute an index.
      ASSERT_TRUE(c >= 'a' && c <= 'z') << word;
      ++letters[static_cast<std::size_t>(c - 'a')];
    }
    seen.insert(word);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
  // 2400000 letters over 26 give about 92308 each, so the 5 % tolerance is about 4615, far beyond
  // chance variation.
  const double expected = 24.0 * kCount / 26.0;
  for (int l = 0; l < 26; ++l) {
    EXPECT_NEAR(letters[static_cast<std::size_t>(l)] / expected, 1.0, 0.05)
        << static_cast<char>('a' + l);
  }
}

}  // namespace
