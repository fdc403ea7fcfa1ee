// The slow-down of repeated login failures per client address, the room
// for checks, and the address key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webserver/pages/login_attempts.h"

namespace {

using Admission = LoginThrottle::Admission;
using std::chrono::milliseconds;
using std::chrono::seconds;

LoginClock::time_point at(long long s) { return LoginClock::time_point{} + seconds(s); }

// Failures from `address`, each as soon as its delay allows; `now` moves on
// to the last one.
void failures(LoginThrottle& t, const std::string& address, int count, LoginClock::time_point& now) {
  for (int i = 0; i < count; ++i) {
    now += seconds(t.wait(address, now));
    ASSERT_EQ(t.begin(address, now, 0), Admission::check);
    t.finish(address, true, now);
  }
}

TEST(LoginThrottleTest, AfterTheFreeFailuresAttemptsAreRefusedUntilTheDelayHasPassed) {
  LoginThrottle t;
  LoginClock::time_point now = at(1000);
  std::vector<int> waits;
  for (int i = 0; i < 10; ++i) {
    failures(t, "10.0.0.1", 1, now);
    const int wait = t.wait("10.0.0.1", now);
    waits.push_back(wait);
    if (wait == 0) continue;
    // Refused, and not in flight; so is the last moment before the delay.
    EXPECT_EQ(t.begin("10.0.0.1", now, 0), Admission::throttled);
    EXPECT_EQ(t.begin("10.0.0.1", now + seconds(wait) - milliseconds(1), 0), Admission::throttled);
    EXPECT_EQ(t.inFlight("10.0.0.1"), 0);
  }
  EXPECT_EQ(waits, (std::vector<int>{0, 0, 1, 2, 4, 8, 16, 30, 30, 30}));
  // Another address is not slowed down.
  EXPECT_EQ(t.begin("10.0.0.2", now, 0), Admission::check);
}

TEST(LoginThrottleTest, WhatEndsAnAttemptAndWhatForgetsFailures) {
  struct Case {
    const char* what;
    int failures;      // failed attempts first
    int inFlight;      // then attempts begun, not finished
    bool success;      // then one success
    long long later;   // seconds after the last failure
    Admission next;    // the next attempt
    int wait;          // and the wait after it (one more failure if checked)
  } cases[] = {
      {"attempts in flight count as failures", 1, 2, false, 0, Admission::throttled, 1},
      {"past the free failures, one check at a time", 3, 1, false, 1, Admission::throttled, 2},
      {"a success forgets the failures", 6, 0, true, 0, Admission::check, 0},
      {"old failures are forgotten", 6, 0, false, LoginThrottle::kForgetSeconds.count(), Admission::check, 0},
      {"recent failures are not", 6, 0, false, LoginThrottle::kForgetSeconds.count() - 1, Admission::check, 16},
  };
  for (const Case& c : cases) {
    LoginThrottle t;
    LoginClock::time_point now = at(5000);
    failures(t, "a", c.failures, now);
    for (int i = 0; i < c.inFlight; ++i) {
      now += seconds(t.wait("a", now));
      ASSERT_EQ(t.begin("a", now, 0), Admission::check) << c.what;
    }
    EXPECT_EQ(t.inFlight("a"), c.inFlight) << c.what;
    if (c.success) {
      now += seconds(t.wait("a", now));
      ASSERT_EQ(t.begin("a", now, 0), Admission::check) << c.what;
      t.finish("a", false, now);
    }
    now += seconds(c.later);
    EXPECT_EQ(t.begin("a", now, 0), c.next) << c.what;
    if (c.next == Admission::check) t.finish("a", true, now);
    EXPECT_EQ(t.wait("a", now), c.wait) << c.what;
  }
}

TEST(LoginThrottleTest, CancelledAttemptsLeaveTheFailures) {
  LoginThrottle t;
  LoginClock::time_point now = at(100);
  failures(t, "a", 4, now);
  now += seconds(2);
  EXPECT_EQ(t.begin("a", now, 0), Admission::check);
  t.cancel("a");
  EXPECT_EQ(t.inFlight("a"), 0);
  EXPECT_EQ(t.begin("a", now, 0), Admission::check);
  t.finish("a", true, now);
  EXPECT_EQ(t.wait("a", now), 4);
}

TEST(LoginThrottleTest, TheLastChecksAreKeptForAddressesWithoutFailures) {
  const std::size_t shared = LoginThrottle::kMaxChecks - LoginThrottle::kReservedChecks;
  struct Case {
    const char* what;
    int failures;      // of the address
    int inFlight;      // its checks in flight
    std::size_t held;  // checks of its kind held in all
    bool proven;       // a browser that proved a login
    Admission expected;
  } cases[] = {
      {"a new address below the shared room", 0, 0, shared - 1, false, Admission::check},
      {"a new address in the kept room", 0, 0, LoginThrottle::kMaxChecks - 1, false, Admission::check},
      {"a new address with every place held", 0, 0, LoginThrottle::kMaxChecks, false, Admission::busy},
      {"an address with failures below the shared room", 1, 0, shared - 1, false, Admission::check},
      {"an address with failures in the kept room", 1, 0, shared, false, Admission::busy},
      {"an address with a check in flight in the kept room", 0, 1, shared, false, Admission::busy},
      {"a proven browser in its own room", 1, 0, LoginThrottle::kProvenChecks - 1, true, Admission::check},
      {"a proven browser with its own room held", 0, 0, LoginThrottle::kProvenChecks, true, Admission::busy},
  };
  for (const Case& c : cases) {
    LoginThrottle t;
    LoginClock::time_point now = at(100);
    failures(t, "a", c.failures, now);
    for (int i = 0; i < c.inFlight; ++i) ASSERT_EQ(t.begin("a", now, 0), Admission::check);
    EXPECT_EQ(t.begin("a", now, c.held, c.proven), c.expected) << c.what;
    // A refusal for load is no attempt: nothing is in flight for it.
    EXPECT_EQ(t.inFlight("a"), c.inFlight + (c.expected == Admission::check ? 1 : 0)) << c.what;
  }
}

// Failures from `count` new addresses "<prefix><i>" at `now`, each counted
// under the key the table gives it.
void crowd(LoginThrottle& t, const std::string& prefix, std::size_t count, int each, LoginClock::time_point now) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::string key = t.keyFor(prefix + std::to_string(i), now);
    for (int f = 0; f < each && t.begin(key, now, 0) == Admission::check; ++f) t.finish(key, true, now);
  }
}

TEST(LoginThrottleTest, AFullTableMakesNoClientFreshWithinItsDelay) {
  LoginThrottle t;
  LoginClock::time_point now = at(100);
  failures(t, "old", 8, now);
  ASSERT_EQ(t.wait("old", now), LoginThrottle::kMaxDelaySeconds);
  ASSERT_EQ(t.begin(t.keyFor("running", now), now, 0), Admission::check);
  // Twice as many addresses as the table holds fail once each.
  now += seconds(1);
  crowd(t, "10.1.", 2 * LoginThrottle::kMaxAddresses, 1, now);
  EXPECT_EQ(t.size(), LoginThrottle::kMaxAddresses + 1) << "the clients and the crowd";
  EXPECT_EQ(t.begin(t.keyFor("old", now), now, 0), Admission::throttled);
  EXPECT_EQ(t.wait("old", now), LoginThrottle::kMaxDelaySeconds - 1);
  EXPECT_EQ(t.inFlight("running"), 1);
  EXPECT_TRUE(t.hasFailures("10.1.0"));
  EXPECT_EQ(t.keyFor("10.1." + std::to_string(2 * LoginThrottle::kMaxAddresses - 1), now),
            LoginThrottle::kCrowdKey);
}

TEST(LoginThrottleTest, NewcomersCountTogetherUntilAClientHasBeenQuietForTheLongestDelay) {
  LoginThrottle t;
  LoginClock::time_point now = at(100);
  crowd(t, "10.2.", LoginThrottle::kMaxAddresses, 1, now);
  ASSERT_EQ(t.size(), LoginThrottle::kMaxAddresses);
  for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
    const std::string key = t.keyFor("new-" + std::to_string(i), now);
    EXPECT_EQ(key, LoginThrottle::kCrowdKey);
    ASSERT_EQ(t.begin(key, now, 0), Admission::check);
    t.finish(key, true, now);
  }
  // Their failures are shared: the next newcomer waits as the crowd does.
  EXPECT_EQ(t.begin(t.keyFor("new-x", now), now, 0), Admission::throttled);
  now += seconds(LoginThrottle::kMaxDelaySeconds) - milliseconds(1);
  EXPECT_EQ(t.keyFor("new-y", now), LoginThrottle::kCrowdKey);
  // A client quiet for the longest delay makes room.
  now += milliseconds(1);
  EXPECT_EQ(t.keyFor("new-y", now), "new-y");
  EXPECT_EQ(t.begin("new-y", now, 0), Admission::check);
}

TEST(LoginAddressKeyTest, IPv6ClientsAreCountedByTheirNetwork) {
  struct Case {
    const char* address;
    const char* key;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"192.0.2.17", "192.0.2.17"},
      {"::ffff:192.0.2.17", "192.0.2.17"},
      {"2001:db8:1:2:a:b:c:d", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:0db8:0001:0002:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"fe80::1", "fe80::/64"},
      {"::1", "::/64"},
      {"-", "-"},
      {"not an address", "not an address"},
  };
  for (const Case& c : cases) EXPECT_EQ(loginAddressKey(c.address), c.key) << c.address;
}

}  // namespace
