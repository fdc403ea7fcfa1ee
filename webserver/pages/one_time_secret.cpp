/*
 * Holds one login secret with its deadline in file-level variables and lets it be used up once.
 * takeOneTimeSecret fills them from the environment, and useOneTimeSecret compares an offered
 * text, clears the secret on a match and only then looks at the deadline. handedOnSecretDeadline
 * and secretDeadlineText read and write the same millisecond format, which carries the deadline
 * over a restart.
 */
#include "webserver/pages/one_time_secret.h"

#include <openssl/crypto.h>

#include <cstdlib>

#include "core/utils.h"
#include "log/log.h"

namespace {

std::string keptSecret;
SecretClock::time_point secretDeadline;
std::function<void()> spentHook;

// Comparison whose time does not depend on where the texts differ (their
// length is no secret: the launcher's secrets all have one).
bool sameText(const std::string& a, const std::string& b) {
  // The sizes must be equal before CRYPTO_memcmp, which reads a.size() bytes from both texts.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A decimal count of milliseconds, at most 18 digits (no overflow); false
// for anything else.
bool readMilliseconds(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

void keepOneTimeSecret(const std::string& secret, SecretClock::time_point taken) {
  keepOneTimeSecretUntil(secret, taken + kOneTimeSecretLifetime);
}

void keepOneTimeSecretUntil(const std::string& secret, SecretClock::time_point deadline) {
  keptSecret = secret;
  secretDeadline = deadline;
}

SecretClock::time_point handedOnSecretDeadline(SecretClock::time_point now) {
  const SecretClock::time_point fresh = now + kOneTimeSecretLifetime;
  const char* handed = std::getenv(kSecretDeadlineVariable);
  if (handed == nullptr) return fresh;
  long long milliseconds = 0;
  if (!readMilliseconds(handed, milliseconds)) return now;
  // Compared in milliseconds: a huge value must not overflow the clock.
  const long long freshMilliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(fresh.time_since_epoch()).count();
  // With `now` at 1,000,000 ms the fresh deadline is 2,800,000 ms: a handed 1,500,000 is kept, and
  // 5,000,000 is cut to 2,800,000.
  if (milliseconds >= freshMilliseconds) return fresh;
  return SecretClock::time_point{std::chrono::milliseconds{milliseconds}};
}

std::string secretDeadlineText(SecretClock::time_point deadline) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.time_since_epoch());
  // A negative count becomes 0 because readMilliseconds accepts digits only, no sign.
  return std::to_string(since.count() > 0 ? since.count() : 0);
}

void takeOneTimeSecret(SecretClock::time_point now) {
  // The deadline has to be read before its variable is unset; afterwards the secret would get a
  // full fresh lifetime.
  const SecretClock::time_point deadline = handedOnSecretDeadline(now);
  unset_env(kSecretDeadlineVariable);
  keepOneTimeSecretUntil(take_env_secret("WEB_SECRET"), deadline);
}

void setOneTimeSecretSpentHook(std::function<void()> hook) { spentHook = std::move(hook); }

SecretUse useOneTimeSecret(const std::string& offered, SecretClock::time_point now) {
  // Without the empty check, an empty offer would match when no secret is kept.
  if (keptSecret.empty() || !sameText(offered, keptSecret)) return SecretUse::kRefused;
  // Cleared before the hook and the deadline test, so an expired match is used up as well and a
  // second offer is refused.
  keptSecret.clear();
  if (spentHook) spentHook();
  if (now >= secretDeadline) {
    LogStream(1) << "Web interface: the one-time login secret has expired" << std::endl;
    return SecretUse::kExpired;
  }
  return SecretUse::kAccepted;
}
