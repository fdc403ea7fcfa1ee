#ifndef ZIRADIZI_WEBSERVER_PAGES_LOGIN_ATTEMPTS_H
#define ZIRADIZI_WEBSERVER_PAGES_LOGIN_ATTEMPTS_H

// The password checks of the login form, away from the server's poll loop,
// and the slow-down of repeated failures per client address.
//
// A PAM check can take seconds (pam_unix waits after a wrong password), so
// it runs on one of a few worker threads while the server goes on serving
// others. The login form's reply is suspended (ARG_SUSPEND) until the
// worker wakes its connection with the result; the page then runs again and
// finds the result here. A few failures from one client are free; after
// them the client may try again only after an increasing delay, and an
// attempt before that is refused at once, without a check. A check whose
// client has gone is dropped. A few of the checks held at once are kept for
// addresses without failures; browsers that proved an earlier login have
// places, a worker thread and a throttle of their own, so that no flood from
// addresses that never logged in keeps the administrator out.

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "webserver/httpd/shttpd.h"

using LoginClock = std::chrono::steady_clock;

// The key under which a client's logins are counted: an IPv4 address as it
// is (also when mapped into IPv6), an IPv6 address by its /64 network, which
// one host commonly holds whole. Any other text stays as it is.
std::string loginAddressKey(const std::string& remoteAddress);

// Failures per client and the delay they earn. A client is an address key,
// or a browser that proved that it logged in before (login_device.h), which
// counts by its mark instead of its address.
//
// Bounded: at most kMaxAddresses addresses, besides the crowd below and the
// proven browsers (whose number only logins raise). A client without
// failures or attempts in flight is forgotten, and so are failures older
// than kForgetSeconds. When the table is full, a client whose last
// failure lies further back than the longest delay makes room (the oldest
// first); while there is none, newcomers count together under kCrowdKey.
// So no client that still fails comes back fresh by crowding others out.
class LoginThrottle {
 public:
  static constexpr int kFreeFailures = 3;
  static constexpr int kMaxDelaySeconds = 30;
  static constexpr std::size_t kMaxAddresses = 4096;
  static constexpr std::chrono::seconds kForgetSeconds{15 * 60};
  // Checks held at once (queued, running, or finished and not yet taken by
  // their page: each holds its connection's request buffers meanwhile) for
  // browsers that did not prove a login, and how many of them only an
  // address without failures or checks in flight may take.
  static constexpr std::size_t kMaxChecks = 16;
  static constexpr std::size_t kReservedChecks = 4;
  // Checks held at once for browsers that proved a login: places of their
  // own, which no flood of others can take.
  static constexpr std::size_t kProvenChecks = 2;
  // The key of the clients that found the table full.
  static constexpr char kCrowdKey[] = "*";

  enum class Admission { check, throttled, busy };

  // The key under which an attempt from `address` counts at `now`: the
  // address itself, or kCrowdKey when the table has no room for it. An
  // unproven attempt is begun under this key.
  std::string keyFor(const std::string& address, LoginClock::time_point now);
  // An attempt of the client `key` while `checksHeld` checks of its kind
  // (`proven` or not) are held. `check`: it is in flight until finish() or
  // cancel(). `throttled`: the client must wait (wait()) before its next
  // check. `busy`: no room for it now.
  Admission begin(const std::string& key, LoginClock::time_point now, std::size_t checksHeld,
                  bool proven = false);
  // The seconds `key` must still wait before its next check: 0 when it may
  // check now. Attempts in flight count as failures, and while one is in
  // flight after the free failures, the next waits for it.
  int wait(const std::string& key, LoginClock::time_point now) const;
  // Whether `key` has failures that are not forgotten.
  bool hasFailures(const std::string& key) const;
  // How the attempt ended: a failure counts, a success forgets the client.
  void finish(const std::string& key, bool failed, LoginClock::time_point now);
  // An attempt that PAM never answered: neither failure nor success.
  void cancel(const std::string& key);
  // Attempts of `key` in flight.
  int inFlight(const std::string& key) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    int failures = 0;
    int inFlight = 0;
    LoginClock::time_point lastFailure;
  };
  Entry* find(const std::string& key);
  const Entry* find(const std::string& key) const;
  // Forgets old failures and clients with nothing left (at most once a
  // second).
  void sweep(LoginClock::time_point now);
  static int wait(const Entry& e, LoginClock::time_point now);

  std::unordered_map<std::string, Entry> entries_;
  LoginClock::time_point lastSweep_;
};

// `throttled`: the attempt was not checked because its client's failures
// make it wait. `busy`: it was not checked because too many checks are
// held.
enum class PasswordVerdict { pending, accepted, refused, throttled, busy };

// The password check of one login request on `arg`'s connection. `device`
// is the identifier of the browser's login device mark when it proved one
// for this login (login_device.h), else empty: a proven browser counts by
// its mark instead of its address and has places of its own. The first
// call queues the check and answers `pending`: the caller then suspends its
// reply. The call after the wake-up, with the same login and password,
// answers the result, or throws again what the check threw (PAM that cannot
// start). An attempt that its client's failures throttle is `throttled` at
// once, without PAM, with the seconds the client must still wait in
// `*wait` (when given); one without room is `busy`. Failures and refusals
// go to the bounded log of login_log.h with the client's address, never
// with the password.
PasswordVerdict passwordVerdict(url_callback_arg* arg, const std::string& login, const std::string& password,
                                const std::string& device = "", int* wait = nullptr);

// A language posted to the login page: one that switched the catalogue, or
// one that is not listed.
enum class LanguageChoice { switched, refused };
// A language that `arg`'s client, not logged in, posted to the login page:
// `detail` is the line that tells it (login_log.h, LanguageLog).
void noteLanguageChoice(url_callback_arg* arg, LanguageChoice what, const std::string& detail);

// Writes the lines of the refused logins' and the languages' logs that are
// due; the server's loop calls it after each pass.
void flushLoginLog();
// The period of those logs (a minute unless a test shortens it).
void setLoginLogPeriodForTesting(LoginClock::duration period);

// The connection of a suspended login reply has ended: its check is dropped
// (one already running is left to end, its result unclaimed).
void dropPasswordCheck(const void* connection);

#endif
