#ifndef ZIRADIZI_CORE_TESTS_TIME_FACTOR_H
#define ZIRADIZI_CORE_TESTS_TIME_FACTOR_H

// The time bounds of the tests: how long a test waits for something at
// most, or how long something may take. They are written for the plain
// build; a sanitized build runs several times slower, and CTest hands every
// test the factor of its build in ZIRADIZI_TIME_FACTOR (the factor of the
// build's own CTest limits, cmake/Sanitize.cmake; the shell cases read the
// same variable). A program run by hand without it has factor 1.
//
// Upper bounds grow, and so do the windows in which something must not
// happen (a longer wait only makes such a check stricter); a lower bound (a
// configured pause waited in full) stays as it is.

#include <chrono>
#include <cstdlib>
#include <type_traits>

namespace core_test {

inline int time_factor() {
  static const int factor = [] {
    const char* text = std::getenv("ZIRADIZI_TIME_FACTOR");
    const long value = text == nullptr ? 1 : std::strtol(text, nullptr, 10);
    return value >= 1 && value <= 100 ? static_cast<int>(value) : 1;
  }();
  return factor;
}

// An upper bound of the plain build, in the build's time.
template <typename Rep, typename Period>
std::chrono::duration<Rep, Period> time_bound(std::chrono::duration<Rep, Period> bound) {
  return bound * time_factor();
}
// The same for a bound given as a number (of seconds, milliseconds, rounds
// of a polling loop).
template <typename Number, std::enable_if_t<std::is_arithmetic_v<Number>, int> = 0>
Number time_bound(Number bound) {
  return static_cast<Number>(bound * time_factor());
}

}  // namespace core_test

#endif
