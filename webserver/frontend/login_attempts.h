#ifndef ZIRADIZI_WEBSERVER_FRONTEND_LOGIN_ATTEMPTS_H
#define ZIRADIZI_WEBSERVER_FRONTEND_LOGIN_ATTEMPTS_H

// The password checks of the login form, away from the server's poll loop,
// and the slow-down of repeated failures per client address.
//
// A PAM check can take seconds (pam_unix waits after a wrong password), so
// it runs on one of a few worker threads while the server goes on serving
// others. The login form's reply is suspended (ARG_SUSPEND) until the
// worker wakes its connection with the result; the page then runs again and
// finds the result here. A few failures from one address are free; later
// attempts from it wait an increasing delay before PAM is asked.

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "webserver/httpd/shttpd.h"

// Failures per client address and the delay they earn. Bounded: at most
// kMaxAddresses addresses, the one whose last failure is oldest (and that has
// no attempt in flight) forgotten first; failures older than kForgetSeconds
// are forgotten.
class LoginThrottle {
 public:
  static constexpr int kFreeFailures = 3;
  static constexpr int kMaxDelaySeconds = 30;
  static constexpr std::size_t kMaxAddresses = 256;
  static constexpr time_t kForgetSeconds = 15 * 60;

  // An attempt from `address` begins: the seconds it waits before its check,
  // counting the failures so far and the attempts still in flight as
  // failures. The attempt is in flight until finish().
  int begin(const std::string& address, time_t now);
  // How the attempt ended: a failure counts, a success forgets the address.
  void finish(const std::string& address, bool failed, time_t now);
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
    time_t lastFailure = 0;
  };
  Entry* find(const std::string& address);
  const Entry* find(const std::string& address) const;
  Entry& entry(const std::string& address, time_t now);

  std::vector<Entry> entries_;
};

enum class PasswordVerdict { pending, accepted, refused };

// The password check of one login request on `arg`'s connection. The first
// call queues the check and answers `pending`: the caller then suspends its
// reply. The call after the wake-up, with the same login and password,
// answers the result, or throws again what the check threw (PAM that cannot
// start). With too many checks in flight (overall or from the address) the
// attempt is refused at once, without PAM. Each failure is logged with the
// client's address, never with the password.
PasswordVerdict passwordVerdict(url_callback_arg* arg, const std::string& login,
                                const std::string& password);

#endif
