#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "webserver/pages/one_time_secret.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

constexpr char kSecret[] = "abcdefghijklmnopqrst";
constexpr char kExpiredLine[] = "Web interface: the one-time login secret has expired\n";

// The secret offered once at a time after it was taken: what the check
// answers, and what the right secret gets right afterwards.
TEST(OneTimeSecretTest, AcceptedOnceWithinThirtyMinutesOfItsStart) {
  struct Case {
    std::string offered;
    milliseconds after;
    SecretUse answer;
    SecretUse thenRight;
  };
  const milliseconds limit = minutes(30);
  const std::vector<Case> cases = {
      {kSecret, milliseconds(0), SecretUse::kAccepted, SecretUse::kRefused},
      {kSecret, limit - milliseconds(1), SecretUse::kAccepted, SecretUse::kRefused},
      {kSecret, limit, SecretUse::kExpired, SecretUse::kRefused},
      {kSecret, minutes(600), SecretUse::kExpired, SecretUse::kRefused},
      {"abcdefghijklmnopqrsu", milliseconds(0), SecretUse::kRefused, SecretUse::kAccepted},
      {"abcdefghijklmnopqrs", milliseconds(0), SecretUse::kRefused, SecretUse::kAccepted},
      {"", milliseconds(0), SecretUse::kRefused, SecretUse::kAccepted},
      {"abcdefghijklmnopqrsu", limit, SecretUse::kRefused, SecretUse::kExpired},
  };
  const SecretClock::time_point taken = SecretClock::now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered + " after " + std::to_string(c.after.count()) + " ms");
    keepOneTimeSecret(kSecret, taken);
    core_test::LogTail log;
    EXPECT_EQ(useOneTimeSecret(c.offered, taken + c.after), c.answer);
    EXPECT_EQ(log.text() == kExpiredLine, c.answer == SecretUse::kExpired) << log.text();
    EXPECT_EQ(useOneTimeSecret(kSecret, taken + c.after), c.thenRight);
  }
}

// The web server of an installer that a self-upgrade restarted takes the
// secret with the deadline handed on in WEB_SECRET_DEADLINE: the secret
// keeps its original deadline and gets no fresh thirty minutes. The
// variable can only shorten the lifetime; a malformed one closes the secret
// login. Both variables leave the environment.
TEST(OneTimeSecretTest, AHandedOnDeadlineIsKeptAndOnlyEverShortens) {
  const SecretClock::time_point now = SecretClock::now();
  const milliseconds lifetime = minutes(30);
  const auto text = [](SecretClock::time_point at) { return secretDeadlineText(at); };
  struct Case {
    const char* name;
    std::optional<std::string> deadline;
    milliseconds validFor;  // from now; 0: expired at once
  };
  const std::vector<Case> cases = {
      {"none: a fresh secret", std::nullopt, lifetime},
      {"ten minutes left", text(now + minutes(10)), minutes(10)},
      {"passed", text(now - minutes(1)), milliseconds(0)},
      {"later than a fresh one", text(now + minutes(90)), lifetime},
      {"far beyond the clock", std::string("999999999999999999"), lifetime},
      {"not a number", std::string("soon"), milliseconds(0)},
      {"negative", std::string("-5"), milliseconds(0)},
      {"empty", std::string(""), milliseconds(0)},
      {"too long", std::string(19, '1'), milliseconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_test::ScopedEnv secret("WEB_SECRET", kSecret);
    std::optional<core_test::ScopedEnv> deadline;
    if (c.deadline) deadline.emplace(kSecretDeadlineVariable, *c.deadline);
    takeOneTimeSecret(now);
    EXPECT_EQ(std::getenv("WEB_SECRET"), nullptr);
    EXPECT_EQ(std::getenv(kSecretDeadlineVariable), nullptr);
    // The text has whole milliseconds: one less is within for sure.
    if (c.validFor > milliseconds(1)) {
      EXPECT_EQ(useOneTimeSecret(kSecret, now + c.validFor - milliseconds(2)), SecretUse::kAccepted);
      takeOneTimeSecret(now);  // nothing in the environment any more
      EXPECT_EQ(useOneTimeSecret(kSecret, now), SecretUse::kRefused);
      core_test::ScopedEnv again("WEB_SECRET", kSecret);
      if (c.deadline) deadline.emplace(kSecretDeadlineVariable, *c.deadline);
      takeOneTimeSecret(now);
    }
    EXPECT_EQ(useOneTimeSecret(kSecret, now + c.validFor), SecretUse::kExpired);
  }
}

// The hook hears of every use that spends the secret, and of no other.
TEST(OneTimeSecretTest, TheHookHearsWhenTheSecretIsSpent) {
  int calls = 0;
  setOneTimeSecretSpentHook([&calls] { ++calls; });
  const SecretClock::time_point taken = SecretClock::now();
  keepOneTimeSecret(kSecret, taken);
  EXPECT_EQ(useOneTimeSecret("abcdefghijklmnopqrsu", taken), SecretUse::kRefused);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(useOneTimeSecret(kSecret, taken), SecretUse::kAccepted);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(useOneTimeSecret(kSecret, taken), SecretUse::kRefused);
  EXPECT_EQ(calls, 1);
  keepOneTimeSecret(kSecret, taken);
  EXPECT_EQ(useOneTimeSecret(kSecret, taken + minutes(31)), SecretUse::kExpired);
  EXPECT_EQ(calls, 2);
  setOneTimeSecretSpentHook(nullptr);
}

TEST(OneTimeSecretTest, NoSecretNeverLogsIn) {
  keepOneTimeSecret("", SecretClock::now());
  EXPECT_EQ(useOneTimeSecret("", SecretClock::now()), SecretUse::kRefused);
  EXPECT_EQ(useOneTimeSecret("x", SecretClock::now()), SecretUse::kRefused);
}

}  // namespace
