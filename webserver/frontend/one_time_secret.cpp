#include "webserver/frontend/one_time_secret.h"

#include <openssl/crypto.h>

#include "log/log.h"

namespace {

std::string keptSecret;
SecretClock::time_point secretDeadline;

// Comparison whose time does not depend on where the texts differ (their
// length is no secret: the launcher's secrets all have one).
bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

void keepOneTimeSecret(const std::string& secret, SecretClock::time_point taken) {
  keptSecret = secret;
  secretDeadline = taken + kOneTimeSecretLifetime;
}

SecretUse useOneTimeSecret(const std::string& offered, SecretClock::time_point now) {
  if (keptSecret.empty() || !sameText(offered, keptSecret)) return SecretUse::kRefused;
  keptSecret.clear();
  if (now >= secretDeadline) {
    LogStream(1) << "Web interface: the one-time login secret has expired" << std::endl;
    return SecretUse::kExpired;
  }
  return SecretUse::kAccepted;
}
