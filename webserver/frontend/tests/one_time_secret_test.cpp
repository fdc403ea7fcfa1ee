/*
 * Drives keepOneTimeSecret and useOneTimeSecret with time points computed here, so thirty minutes
 * pass without waiting. Both work on one secret kept for the whole process, so what one call does
 * shows in the next. Each table case therefore keeps the secret anew, offers a text, then offers
 * the right secret to see what the first offer left behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "webserver/frontend/one_time_secret.h"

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
  // The limit itself is already too late: one millisecond before it is accepted, exactly thirty
  // minutes is expired. A wrong text, even one letter off or short, leaves the secret usable.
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
    // Compared before the second offer, because in the last case that offer is the one that logs
    // the expiry.
    EXPECT_EQ(log.text() == kExpiredLine, c.answer == SecretUse::kExpired) << log.text();
    EXPECT_EQ(useOneTimeSecret(kSecret, taken + c.after), c.thenRight);
  }
}

TEST(OneTimeSecretTest, NoSecretNeverLogsIn) {
  keepOneTimeSecret("", SecretClock::now());
  // Whether a secret is kept is asked before the texts are compared.
  EXPECT_EQ(useOneTimeSecret("", SecretClock::now()), SecretUse::kRefused);
  EXPECT_EQ(useOneTimeSecret("x", SecretClock::now()), SecretUse::kRefused);
}

}  // namespace
