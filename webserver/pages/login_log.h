#ifndef ZIRADIZI_WEBSERVER_PAGES_LOGIN_LOG_H
#define ZIRADIZI_WEBSERVER_PAGES_LOGIN_LOG_H

// The log lines of refused logins, bounded whatever the flood.
//
// A refused login from an address that had no line within the last period
// (a minute) is told at once, as it was refused. Further refusals from that
// address are counted, and once its period has passed one line gives their
// count: an address adds at most one line a period. At most kLinesPerPeriod
// address lines are written in a period; the addresses over that limit wait
// for a later period, those never named first, and a summary line at the
// end of the period tells how many refusals from how many addresses wait.
// So a flood of any size adds at most kLinesPerPeriod lines and a summary a
// minute, and every address that was refused is named, late when the flood
// is large. At most kMaxAddresses addresses are kept apart; refusals from
// further addresses are only counted in the summary.
//
// The class is plain data: it answers the lines to write, and the caller
// writes them (outside its locks).

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "webserver/pages/login_attempts.h"

enum class LoginRefusal { failed, throttled, busy };

// A line to write, at its log level.
struct LoginLogLine {
  int level;
  std::string text;
};
using LoginLogLines = std::vector<LoginLogLine>;

class LoginLog {
 public:
  static constexpr std::size_t kLinesPerPeriod = 300;
  static constexpr std::size_t kMaxAddresses = 4096;

  explicit LoginLog(LoginClock::duration period = std::chrono::minutes(1));

  // A refused login from `address` at `now`. `detail` (may be empty) is a
  // line told before the address's own line when that is written at once
  // (PAM's reason for a failure, at level 2; the others are at level 1);
  // `wait` the seconds a throttled address must still wait. Answers the
  // lines to write now.
  LoginLogLines note(const std::string& address, LoginRefusal what, const std::string& detail, int wait,
                     LoginClock::time_point now);
  // The lines that are due at `now`: the counts of addresses whose period
  // has passed, and the summary of a period that has ended. Cheap while
  // nothing is due.
  LoginLogLines flush(LoginClock::time_point now);

 private:
  struct Entry {
    bool named = false;             // it had a line
    bool heldBack = false;          // a line of it was due, over the limit
    LoginClock::time_point since;   // its last line, or its first counted refusal
    int counts[3] = {0, 0, 0};      // refusals since, by LoginRefusal
    int total() const { return counts[0] + counts[1] + counts[2]; }
  };

  // When the next line of `e` (an entry with refusals counted) is due.
  LoginClock::time_point dueAt(const Entry& e) const;
  bool due(const Entry& e, LoginClock::time_point now) const;
  std::string countLine(const std::string& address, const Entry& e, LoginClock::time_point now) const;
  void endPeriod(LoginClock::time_point now, LoginLogLines& lines);
  void writeDue(LoginClock::time_point now, LoginLogLines& lines);

  LoginClock::duration period_;
  std::unordered_map<std::string, Entry> entries_;
  LoginClock::time_point periodStart_;
  bool started_ = false;
  std::size_t linesInPeriod_ = 0;
  // Refusals from addresses beyond kMaxAddresses in this period.
  long long unkept_ = 0;
  // No line is due before this moment (nor the end of the period).
  LoginClock::time_point nextDue_ = LoginClock::time_point::max();
};

#endif
