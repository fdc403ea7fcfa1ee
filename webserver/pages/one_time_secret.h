#ifndef ZIRADIZI_WEBSERVER_PAGES_ONE_TIME_SECRET_H
#define ZIRADIZI_WEBSERVER_PAGES_ONE_TIME_SECRET_H

// The one-time login secret of the web interface: the value of WEB_SECRET
// that the launcher prints. It logs one browser in, once, and only within
// kOneTimeSecretLifetime of the moment the web server took it (the launcher
// prints it at that time); afterwards the right secret is refused, logged as
// expired and forgotten. The time is the monotonic clock's, so that a
// change of the system time neither shortens nor extends the limit.
//
// A self-upgrade restarts the installer, and with it the web server. Its
// back end hands the secret on only while it is unused, together with its
// original deadline in WEB_SECRET_DEADLINE (the monotonic clock's
// milliseconds, which the whole system shares), so that the restart neither
// revives a used secret nor gives a fresh one more time. The web server
// tells its back end through a hook when the secret is used up.

#include <chrono>
#include <functional>
#include <string>

// How long the printed secret is valid; the launcher's text says so.
constexpr std::chrono::minutes kOneTimeSecretLifetime{30};

using SecretClock = std::chrono::steady_clock;

enum class SecretUse { kRefused, kAccepted, kExpired };

// The variable that carries a handed-on secret's deadline.
constexpr char kSecretDeadlineVariable[] = "WEB_SECRET_DEADLINE";

// Keeps `secret` (empty: the secret login is closed), valid until `taken`
// plus kOneTimeSecretLifetime; replaces an earlier one.
void keepOneTimeSecret(const std::string& secret, SecretClock::time_point taken);
// The same, valid until `deadline`.
void keepOneTimeSecretUntil(const std::string& secret, SecretClock::time_point deadline);

// The deadline, at `now`, of the secret that WEB_SECRET holds: `now` plus
// kOneTimeSecretLifetime, or the value of WEB_SECRET_DEADLINE when that is
// earlier (the variable only ever shortens the lifetime); `now` itself, so
// that the secret counts as expired, when the variable is set but is no
// decimal number of milliseconds.
SecretClock::time_point handedOnSecretDeadline(SecretClock::time_point now);
// The text of `deadline` for WEB_SECRET_DEADLINE.
std::string secretDeadlineText(SecretClock::time_point deadline);

// What the web server does at its start: takes WEB_SECRET and
// WEB_SECRET_DEADLINE out of its environment (the secret's bytes also out
// of /proc) and keeps the secret until handedOnSecretDeadline(now).
void takeOneTimeSecret(SecretClock::time_point now);

// Called once the kept secret is used up (accepted, or offered after its
// deadline); null calls nothing.
void setOneTimeSecretSpentHook(std::function<void()> hook);

// Checks an offered secret at `now`, in a time that does not depend on where
// the texts differ. The kept secret before its limit: kAccepted, and it is
// used up. At or after the limit: kExpired, logged ("Web interface: the
// one-time login secret has expired", level 1), and it is forgotten. Any
// other text, or no kept secret: kRefused, nothing changes. Using it up
// calls the hook.
SecretUse useOneTimeSecret(const std::string& offered, SecretClock::time_point now);

#endif
