/*
 * Checks how a Cookie header is turned into a result code and a session, and which sessions the
 * table holds afterwards. The fixture swaps in its own clock and letter source, so a test moves
 * time by changing `now` and gets predictable identifiers. Sessions are made with openSession(),
 * which logs in, or createSession(), which does not; headers then go to checkSession(), and the
 * code, the returned session and sessionTable are compared. The table, clock and letter source
 * outlive a single test, so the fixture resets them before and after. The last test samples the
 * production letters without the fixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "webserver/pages/login.h"
#include "webserver/pages/reply.h"
#include "webserver/pages/session.h"

namespace {

// A controllable clock and a deterministic letter source for the table's
// own rules; the identifier test below uses the production source.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSessionsForTesting();
    // The lambda reads `now` at each call, so adding to now.tv_sec in a test takes effect at the
    // next check.
    setSessionClockForTesting([this] { return now; });
    // Words of letters only, as the production source makes them.
    setSessionLettersForTesting([this](std::size_t n) {
      std::string word(n, 'a');
      // Writes the counter in base 26 from the right end, so successive words differ: 0 leaves all
      // a's, while 27 gives 27 % 26 = 1 and then 1, a word ending in "bb".
      for (int rest = counter++, i = static_cast<int>(n) - 1; rest > 0 && i >= 0; rest /= 26, --i) {
        word[static_cast<std::size_t>(i)] = static_cast<char>('a' + rest % 26);
      }
      return word;
    });
  }
  void TearDown() override {
    // Both lambdas capture this fixture, so they are taken out before it is destroyed.
    setSessionClockForTesting(nullptr);
    setSessionLettersForTesting(nullptr);
    resetSessionsForTesting();
  }

  // A later login only marks this session inactive and leaves it in the table, so the reference
  // can still be read then. It must not be used once a check of the logged-out identifier has
  // removed the entry.
  WebSession& loggedIn() {
    WebSession* session = openSession();
    EXPECT_NE(session, nullptr);
    return *session;
  }

  // The visitor session of a request without cookies (its identifier and
  // form token, as the login form shows them).
  std::pair<std::string, std::string> formLoad() {
    WebSession* session = nullptr;
    EXPECT_EQ(checkSession(nullptr, session), kSessionNotLoggedIn);
    return {sessionId(*session), session->csrfToken};
  }

  timeval now{1000000, 0};
  int counter = 0;
};

TEST_F(SessionTest, CookieClassificationTable) {
  WebSession& active = loggedIn();
  const std::string id = sessionId(active);
  WebSession* idle = nullptr;
  // Enters a session without logging it in, which gives the table an inactive entry; 0 means
  // success.
  ASSERT_EQ(createSession(idle), 0u);
  const std::string idleId = sessionId(*idle);

  struct Case {
    std::string header;
    unsigned code;
  };
  // The long headers fix the limits: a value of 5000 characters passes and 5001 is malformed, a
  // name of 5001 passes and 5002 is malformed. A trailing semicolon spoils even a good pair, and
  // text after a line end does not replace the identifier before it. The idle identifier can be
  // tried only once, as its check removes it from the table.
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
    // Starts non-null, so a null seen below was written by the check itself.
    WebSession* session = reinterpret_cast<WebSession*>(1);
    EXPECT_EQ(checkSession(c.header.c_str(), session), c.code) << c.header.substr(0, 60);
    ASSERT_NE(session, nullptr) << c.header.substr(0, 60);
    // Only a logged-in session is the table's; anyone else is a visitor
    // with the form token of its identifier.
    const bool inTable = c.code == kSessionLoggedIn;
    EXPECT_EQ(sessionTable.count(sessionId(*session)) != 0, inTable) << c.header.substr(0, 60);
    EXPECT_EQ(session->active, inTable) << c.header.substr(0, 60);
    if (!inTable) {
      EXPECT_EQ(session->csrfToken, loginFormToken(sessionId(*session)));
    }
  }
  EXPECT_EQ(sessionTable.count(idleId), 0u) << "a logged-out identifier leaves the table";
  WebSession* session = nullptr;
  const std::string twoCookies = "a=1; sessionID=" + id;
  // Exact equality also shows that the values are replaced at each check: the same session was
  // found with the long x and n cookies before, and neither is left.
  ASSERT_EQ(checkSession(twoCookies.c_str(), session), 0u);
  EXPECT_EQ(session->values, (std::map<std::string, std::string>{{"a", "1"}, {"sessionID", id}}));
}

// A visitor keeps an unknown identifier of the right form (the one its
// login form was shown with); any other gets a new one.
TEST_F(SessionTest, VisitorIdentifiers) {
  struct Case {
    std::string header;
    unsigned code;
    std::string kept;  // empty: a new identifier
  };
  // Both kept identifiers have 24 small letters. Those of 25 and 5 letters get the same
  // kSessionUnknown but are replaced, so the code alone does not tell whether the identifier
  // survived.
  const std::vector<Case> cases = {
      {"", kSessionNotLoggedIn, ""},
      {"sessionID=unknownunknownunknownunk", kSessionUnknown, "unknownunknownunknownunk"},
      {"a=1; sessionID=visitorvisitorvisitorvis", kSessionUnknown, "visitorvisitorvisitorvis"},
      {"sessionID=unknownunknownunknownunkn", kSessionUnknown, ""},
      {"sessionID=short", kSessionUnknown, ""},
      {"sessionID=UNKNOWNUNKNOWNUNKNOWNUNKN", kSessionUnknown, ""},
      {"sessionID=unknownunknownunknownunkn;", kSessionMalformed, ""},
      {"other=1", kSessionMalformed, ""},
  };
  std::set<std::string> fresh;
  for (const Case& c : cases) {
    WebSession* session = nullptr;
    EXPECT_EQ(checkSession(c.header.c_str(), session), c.code) << c.header;
    ASSERT_NE(session, nullptr) << c.header;
    const std::string id = sessionId(*session);
    if (c.kept.empty()) {
      EXPECT_EQ(c.header.find(id), std::string::npos) << c.header;
      // A repeated identifier makes insert() report false, so new identifiers must also differ
      // from case to case.
      EXPECT_TRUE(fresh.insert(id).second) << id;
    } else {
      EXPECT_EQ(id, c.kept);
    }
    EXPECT_EQ(session->csrfToken, loginFormToken(id)) << c.header;
  }
  // The token follows from the identifier, so a visitor needs no entry for the posted form to be
  // checked.
  EXPECT_TRUE(sessionTable.empty());
}

// No number of anonymous requests pushes a login form or a logged-in
// session out: the form posted afterwards still carries a valid token.
TEST_F(SessionTest, AnonymousRequestsLeaveTheTableAlone) {
  WebSession& active = loggedIn();
  const std::string activeId = sessionId(active);
  const auto [formId, formToken] = formLoad();
  // 40 rounds of four headers are 160 requests, five times the 32 sessions of a full table.
  for (int i = 0; i < 40; ++i) {
    WebSession* session = nullptr;
    const std::string unknown = "sessionID=" + std::string(23, 'q') + static_cast<char>('a' + i % 26);
    // The cast gives the braced list a single element type, which a bare nullptr would prevent.
    for (const char* header : {static_cast<const char*>(nullptr), "", "other=1", unknown.c_str()}) {
      ASSERT_NE(checkSession(header, session), kSessionLoggedIn);
    }
  }
  EXPECT_EQ(sessionTable.size(), 1u);
  WebSession* session = nullptr;
  const std::string activeHeader = "sessionID=" + activeId;
  EXPECT_EQ(checkSession(activeHeader.c_str(), session), kSessionLoggedIn);
  const std::string formHeader = "sessionID=" + formId;
  // The form's identifier was never in the table, so it counts as unknown, yet it is kept and
  // gives the same token again.
  EXPECT_EQ(checkSession(formHeader.c_str(), session), kSessionUnknown);
  EXPECT_EQ(sessionId(*session), formId);
  EXPECT_EQ(session->csrfToken, formToken);
}

// The token is the identifier's under this process's key: another
// identifier or another process (a new key) gives another token.
TEST_F(SessionTest, LoginFormTokenDependsOnIdentifierAndKey) {
  const std::string id(kSessionIdLength, 'v');
  const std::string token = loginFormToken(id);
  ASSERT_EQ(token.size(), kSessionIdLength);
  for (const char c : token) ASSERT_TRUE(c >= 'a' && c <= 'z') << token;
  EXPECT_EQ(loginFormToken(id), token);
  EXPECT_NE(loginFormToken(std::string(kSessionIdLength - 1, 'v') + "w"), token);
  // The reset also changes the key, so tokens from before and after it cannot be compared.
  resetSessionsForTesting();
  EXPECT_NE(loginFormToken(id), token);
}

TEST_F(SessionTest, UseRenewsAndExpiryLogsOut) {
  WebSession& active = loggedIn();
  // Built while the session exists: the expiry below removes the entry, and `active` may not be
  // read after that.
  const std::string header = "sessionID=" + sessionId(active);
  WebSession* session = nullptr;
  now.tv_sec += 3599;
  EXPECT_EQ(checkSession(header.c_str(), session), kSessionLoggedIn);
  EXPECT_EQ(session->expiry.tv_sec, now.tv_sec + 3600) << "renewed";
  // The check at 1003599 moved the expiry to 1007199, and this step makes the clock exactly
  // 1007199. A session is therefore over at its expiry second, not one second later.
  now.tv_sec += 3600;
  EXPECT_EQ(checkSession(header.c_str(), session), kSessionNotLoggedIn);
  EXPECT_FALSE(session->active);
  EXPECT_FALSE(session->displaced) << "expired, not ended by another login";
  EXPECT_NE("sessionID=" + sessionId(*session), header) << "a new identifier";
  EXPECT_TRUE(sessionTable.empty());
}

// One logged-in session and 31 others fill the table to 32. The logged-in one is the oldest of
// all, so its survival shows that being active counts before age.
TEST_F(SessionTest, FullTableEvictsTheEarliestNotLoggedInSession) {
  WebSession& active = loggedIn();
  const std::string activeId = sessionId(active);
  std::string earliest;
  for (int i = 0; i < 31; ++i) {
    // A second between sessions gives each its own time, so there is just one earliest.
    now.tv_sec += 1;
    WebSession* session = nullptr;
    ASSERT_EQ(createSession(session), 0u);
    if (i == 0) earliest = sessionId(*session);
  }
  ASSERT_EQ(sessionTable.size(), 32u);
  WebSession* fresh = nullptr;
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
  // With all 32 sessions active there is none to evict, so the call fails and hands out no
  // session. The visitor check below still works because visitors take no place in the table.
  EXPECT_EQ(createSession(session), kSessionTableFull);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(openSession(), nullptr);
  // A visitor still gets the login form.
  EXPECT_EQ(checkSession(nullptr, session), kSessionNotLoggedIn);
  EXPECT_EQ(sessionTable.size(), 32u);
}

// The displaced session stays in the table, inactive, until its own browser asks again; that
// request is what reports the displacement.
TEST_F(SessionTest, LoginLogsEveryOtherSessionOut) {
  WebSession& first = loggedIn();
  WebSession& second = loggedIn();
  EXPECT_FALSE(first.active);
  EXPECT_TRUE(second.active);
  WebSession* session = nullptr;
  const std::string header = "sessionID=" + sessionId(first);
  EXPECT_EQ(checkSession(header.c_str(), session), kSessionNotLoggedIn);
  // Its browser learns why, once: the identifier is retired.
  EXPECT_TRUE(session->displaced);
  // The argument is built from the session of the previous answer before the call sets the pointer
  // anew. That identifier is not in the table, so it is plainly unknown and carries no displaced
  // mark.
  EXPECT_EQ(checkSession(("sessionID=" + sessionId(*session)).c_str(), session), kSessionUnknown);
  EXPECT_FALSE(session->displaced);
}

TEST_F(SessionTest, RecordedIdentifierIsTakenOverOnce) {
  core_test::ScopedEnv recorded("RK_WEB_UI_SESSION_ID", "recordedrecordedrecorded");
  WebSession* session = nullptr;
  EXPECT_EQ(checkSession("sessionID=recordedrecordedrecorded", session), kSessionTakenOver);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->active);
  // Without this the second check would find the session in the table and could not show that the
  // recorded identifier is refused a second time.
  sessionTable.clear();
  EXPECT_EQ(checkSession("sessionID=recordedrecordedrecorded", session), kSessionUnknown);
}

TEST_F(SessionTest, LoginOpensASessionUnderANewIdentifierAndToken) {
  WebSession& earlier = loggedIn();
  const std::string earlierId = sessionId(earlier);
  const auto [formId, formToken] = formLoad();
  WebSession* opened = openSession();
  ASSERT_NE(opened, nullptr);
  EXPECT_NE(sessionId(*opened), formId);
  EXPECT_NE(opened->csrfToken, formToken);
  // A visitor's token is derived from the identifier, but a logged-in session's is not, so knowing
  // the identifier's form token does not give it.
  EXPECT_NE(opened->csrfToken, loginFormToken(sessionId(*opened)));
  EXPECT_TRUE(opened->active);
  // The earlier session is logged out but still present; at() would throw if the login had erased
  // it.
  EXPECT_FALSE(sessionTable.at(earlierId).active);
  EXPECT_EQ(sessionTable.count(formId), 0u);
}

// A false result means the guard has already written the answer, so the page must not go on.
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
    // The reply is collected in this PageOutput, where the test reads it back as raw bytes.
    arg.state = &out;
    EXPECT_FALSE(answerSessionCheck(&arg, c.code, nullptr));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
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
      ASSERT_TRUE(c >= 'a' && c <= 'z') << word;
      ++letters[static_cast<std::size_t>(c - 'a')];
    }
    seen.insert(word);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
  // 100000 words of 24 letters are 2400000 letters, about 92308 for each of the 26. The 5 % margin
  // is about 4615, some fifteen standard deviations, so chance alone practically never fails the
  // test.
  const double expected = 24.0 * kCount / 26.0;
  for (int l = 0; l < 26; ++l) {
    EXPECT_NEAR(letters[static_cast<std::size_t>(l)] / expected, 1.0, 0.05)
        << static_cast<char>('a' + l);
  }
}

}  // namespace
