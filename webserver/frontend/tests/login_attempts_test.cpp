// The slow-down of repeated login failures per client address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webserver/frontend/login_attempts.h"

namespace {

// One attempt that fails at once.
int failedAttempt(LoginThrottle& t, const std::string& address, time_t now) {
  const int delay = t.begin(address, now);
  t.finish(address, true, now);
  return delay;
}

TEST(LoginThrottleTest, DelaysGrowAfterTheFreeFailuresUpToTheCap) {
  LoginThrottle t;
  std::vector<int> delays;
  for (int i = 0; i < 10; ++i) delays.push_back(failedAttempt(t, "10.0.0.1", 1000 + i));
  EXPECT_EQ(delays, (std::vector<int>{0, 0, 0, 1, 2, 4, 8, 16, 30, 30}));
  // Another address is not slowed down.
  EXPECT_EQ(t.begin("10.0.0.2", 1010), 0);
}

TEST(LoginThrottleTest, WhatEndsAnAttemptAndWhatForgetsFailures) {
  struct Case {
    const char* what;
    int failures;       // failed attempts first
    int inFlight;       // attempts begun, not finished
    bool success;       // then one success
    time_t later;       // seconds after the last failure
    int expected;       // the next attempt's delay
  } cases[] = {
      {"attempts in flight count as failures", 1, 3, false, 0, 2},
      {"a success forgets the failures", 6, 0, true, 0, 0},
      {"old failures are forgotten", 6, 0, false, LoginThrottle::kForgetSeconds, 0},
      {"recent failures are not", 6, 0, false, LoginThrottle::kForgetSeconds - 1, 8},
  };
  for (const Case& c : cases) {
    LoginThrottle t;
    time_t now = 5000;
    for (int i = 0; i < c.failures; ++i) failedAttempt(t, "a", now);
    for (int i = 0; i < c.inFlight; ++i) t.begin("a", now);
    EXPECT_EQ(t.inFlight("a"), c.inFlight) << c.what;
    if (c.success) {
      t.begin("a", now);
      t.finish("a", false, now);
    }
    EXPECT_EQ(t.begin("a", now + c.later), c.expected) << c.what;
  }
}

TEST(LoginThrottleTest, CancelledAttemptsLeaveTheFailures) {
  LoginThrottle t;
  for (int i = 0; i < 4; ++i) failedAttempt(t, "a", 100);
  EXPECT_EQ(t.begin("a", 100), 2);
  t.cancel("a");
  EXPECT_EQ(t.inFlight("a"), 0);
  EXPECT_EQ(t.begin("a", 100), 2);
}

TEST(LoginThrottleTest, TheTableIsBoundedTheOldestFailureGoesFirst) {
  LoginThrottle t;
  for (int i = 0; i < 5; ++i) failedAttempt(t, "old", 100);
  t.begin("busy", 100);  // in flight: never forgotten
  for (std::size_t i = 0; i < LoginThrottle::kMaxAddresses; ++i)
    failedAttempt(t, "10.1." + std::to_string(i), 200 + static_cast<time_t>(i));
  EXPECT_LE(t.size(), LoginThrottle::kMaxAddresses);
  EXPECT_EQ(t.inFlight("busy"), 1);
  EXPECT_EQ(t.begin("old", 1000), 0);
  EXPECT_EQ(t.begin("10.1.255", 1000), 0);  // one failure: still free
  EXPECT_EQ(t.inFlight("10.1.255"), 1);
}

}  // namespace
