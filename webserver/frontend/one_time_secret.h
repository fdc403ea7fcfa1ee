#ifndef ZIRADIZI_WEBSERVER_FRONTEND_ONE_TIME_SECRET_H
#define ZIRADIZI_WEBSERVER_FRONTEND_ONE_TIME_SECRET_H

// The one-time login secret of the web interface: the value of WEB_SECRET
// that the launcher prints. It logs one browser in, once, and only within
// kOneTimeSecretLifetime of the moment the web server took it (the launcher
// prints it at that time); afterwards the right secret is refused, logged as
// expired and forgotten. The time is the monotonic clock's, so that a
// change of the system time neither shortens nor extends the limit.

#include <chrono>
#include <string>

// How long the printed secret is valid; the launcher's text says so.
constexpr std::chrono::minutes kOneTimeSecretLifetime{30};

using SecretClock = std::chrono::steady_clock;

enum class SecretUse { kRefused, kAccepted, kExpired };

// Keeps `secret` (empty: the secret login is closed), valid until `taken`
// plus kOneTimeSecretLifetime; replaces an earlier one.
void keepOneTimeSecret(const std::string& secret, SecretClock::time_point taken);

// Checks an offered secret at `now`, in a time that does not depend on where
// the texts differ. The kept secret before its limit: kAccepted, and it is
// used up. At or after the limit: kExpired, logged ("Web interface: the
// one-time login secret has expired", level 1), and it is forgotten. Any
// other text, or no kept secret: kRefused, nothing changes.
SecretUse useOneTimeSecret(const std::string& offered, SecretClock::time_point now);

#endif
