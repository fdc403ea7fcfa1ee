#ifndef ZIRADIZI_WEBSERVER_PAGES_LOGIN_ATTEMPTS_H
#define ZIRADIZI_WEBSERVER_PAGES_LOGIN_ATTEMPTS_H

// The password checks of the login form, away from the server's poll loop,
// and the slow-down of repeated failures per client address.
//
// A PAM check can take seconds (pam_unix waits after a wrong password), so
// it runs on one of a few worker threads while the server goes on serving
// others. The login form's reply is suspended (ARG_SUSPEND) until the
// worker wakes its connection with the result; the page then runs again and
// finds the result here. A few failures from one address are free; after
// them the address may try again only after an increasing delay, and an
// attempt before that is refused at once, without a check. A check whose
// client has gone is dropped. A few of the checks held at once are kept for
// addresses without failures.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "webserver/httpd/shttpd.h"

using LoginClock = std::chrono::steady_clock;

// The key under which a client's logins are counted: an IPv4 address as it
// is (also when mapped into IPv6), an IPv6 address by its /64 network, which
// one host commonly holds whole. Any other text stays as it is.
std::string loginAddressKey(const std::string& remoteAddress);

// Failures per client address and the delay they earn. Bounded: at most
// kMaxAddresses addresses, the one whose last failure is oldest (and that has
// no attempt in flight) forgotten first; failures older than kForgetSeconds
// are forgotten.
class LoginThrottle {
 public:
  static constexpr int kFreeFailures = 3;
  static constexpr int kMaxDelaySeconds = 30;
  static constexpr std::size_t kMaxAddresses = 256;
  static constexpr std::chrono::seconds kForgetSeconds{15 * 60};
  // Checks held at once (queued, running, or finished and not yet taken by
  // their page: each holds its connection's request buffers meanwhile), and
  // how many of them only an address without failures or checks in flight
  // may take.
  static constexpr std::size_t kMaxChecks = 16;
  static constexpr std::size_t kReservedChecks = 4;

  enum class Admission { check, throttled, busy };

  // An attempt from `address` while `checksHeld` checks are held. `check`:
  // it is in flight until finish() or cancel(). `throttled`: its address
  // must wait (wait()) before its next check. `busy`: no room for it now.
  Admission begin(const std::string& address, LoginClock::time_point now, std::size_t checksHeld);
  // The seconds `address` must still wait before its next check: 0 when it
  // may check now. Attempts in flight count as failures, and while one is
  // in flight after the free failures, the next waits for it.
  int wait(const std::string& address, LoginClock::time_point now) const;
  // Whether `address` has failures that are not forgotten.
  bool hasFailures(const std::string& address) const;
  // How the attempt ended: a failure counts, a success forgets the address.
  void finish(const std::string& address, bool failed, LoginClock::time_point now);
  // An attempt that PAM never answered: neither failure nor success.
  void cancel(const std::string& address);
  // Attempts of `address` in flight.
  int inFlight(const std::string& address) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string address;
    int failures = 0;
    int inFlight = 0;
    LoginClock::time_point lastFailure;
  };
  Entry* find(const std::string& address);
  const Entry* find(const std::string& address) const;
  Entry& entry(const std::string& address, LoginClock::time_point now);
  static int wait(const Entry& e, LoginClock::time_point now);

  std::vector<Entry> entries_;
};

// `busy`: the attempt was not checked because too many checks are held.
enum class PasswordVerdict { pending, accepted, refused, busy };

// The password check of one login request on `arg`'s connection. The first
// call queues the check and answers `pending`: the caller then suspends its
// reply. The call after the wake-up, with the same login and password,
// answers the result, or throws again what the check threw (PAM that cannot
// start). An attempt that its address's failures throttle is `refused` at
// once, without PAM; one without room is `busy`. Each failure and refusal is
// logged with the client's address, never with the password.
PasswordVerdict passwordVerdict(url_callback_arg* arg, const std::string& login,
                                const std::string& password);

// The connection of a suspended login reply has ended: its check is dropped
// (one already running is left to end, its result unclaimed).
void dropPasswordCheck(const void* connection);

#endif
