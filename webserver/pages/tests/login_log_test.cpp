// The log lines of refused logins: a line a period per address with its
// count, a bounded number of lines whatever the flood, every address named.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "webserver/pages/login_log.h"

namespace {

using std::chrono::seconds;

LoginClock::time_point moment(long long s) { return LoginClock::time_point{} + seconds(s); }

std::vector<std::string> texts(const LoginLogLines& lines) {
  std::vector<std::string> out;
  for (const LoginLogLine& line : lines) out.push_back(std::to_string(line.level) + " " + line.text);
  return out;
}

void append(std::vector<std::string>& all, const LoginLogLines& lines) {
  const std::vector<std::string> more = texts(lines);
  all.insert(all.end(), more.begin(), more.end());
}

TEST(LoginLogTest, AnAddressIsToldAtOnceThenCountedOnceAPeriod) {
  LoginLog log;
  std::vector<std::string> lines;
  append(lines, log.flush(moment(0)));
  append(lines, log.note("10.0.0.1", LoginRefusal::failed, "DEBUG: pam_authenticate failed. x", 0, moment(1)));
  append(lines, log.note("10.0.0.1", LoginRefusal::failed, "DEBUG: pam_authenticate failed. y", 0, moment(2)));
  for (int i = 0; i < 5; ++i) append(lines, log.note("10.0.0.1", LoginRefusal::throttled, "", 4, moment(3 + i)));
  append(lines, log.note("10.0.0.1", LoginRefusal::busy, "", 0, moment(9)));
  append(lines, log.note("10.0.0.2", LoginRefusal::throttled, "", 7, moment(10)));
  append(lines, log.flush(moment(60)));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "2 DEBUG: pam_authenticate failed. x",
                       "1 Web interface: failed login from 10.0.0.1",
                       "1 Web interface: refused the login from 10.0.0.2 unchecked, after its failures it may "
                       "try again in 7 s",
                   }));
  lines.clear();
  // A period after its line, the rest of it in one line.
  append(lines, log.flush(moment(61)));
  append(lines, log.note("10.0.0.1", LoginRefusal::failed, "DEBUG: z", 0, moment(62)));
  append(lines, log.flush(moment(70)));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1 Web interface: 7 more refused logins from 10.0.0.1 in the last 60 s: 1 failed, 5 "
                       "refused unchecked after earlier failures, 1 refused while too many logins were in "
                       "progress",
                   }));
  lines.clear();
  append(lines, log.flush(moment(121)));
  // Quiet for a period: the next refusal is told at once again.
  append(lines, log.flush(moment(200)));
  append(lines, log.note("10.0.0.1", LoginRefusal::busy, "", 0, moment(201)));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1 Web interface: 1 more refused login from 10.0.0.1 in the last 60 s: 1 failed",
                       "1 Web interface: too many logins in progress, refused the login from 10.0.0.1",
                   }));
}

TEST(LanguageLogTest, AnAddressIsToldAtOnceThenCountedOnceAPeriodAllAtLevelTwo) {
  LanguageLog log;
  std::vector<std::string> lines;
  append(lines, log.flush(moment(0)));
  append(lines, log.note("10.0.0.1", LanguageChoice::switched,
                         "Messages::setLocale: try to create object for locale: de_DE.UTF-8", moment(1)));
  for (int i = 0; i < 4000; ++i) {
    append(lines, log.note("10.0.0.1", LanguageChoice::switched, "Messages::setLocale: x", moment(1 + i / 100)));
  }
  append(lines, log.note("10.0.0.1", LanguageChoice::refused, "Web interface: refused the language \"xx\"",
                         moment(50)));
  append(lines, log.note("10.0.0.2", LanguageChoice::refused, "Web interface: refused the language \"yy\"",
                         moment(50)));
  append(lines, log.flush(moment(60)));
  append(lines, log.flush(moment(61)));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "2 Messages::setLocale: try to create object for locale: de_DE.UTF-8",
                       "2 Web interface: login page language switched from 10.0.0.1",
                       "2 Web interface: refused the language \"yy\"",
                       "2 Web interface: login page language refused from 10.0.0.2",
                       "2 Web interface: 4001 more login page language choices from 10.0.0.1 in the last 60 s: "
                       "4000 switched, 1 refused",
                   }));
}

TEST(LoginLogTest, AFloodOfAnySizeAddsABoundedNumberOfLinesAndNamesEveryAddress) {
  const std::size_t addresses = 3 * LoginLog::kLinesPerPeriod + 17;
  const int periods = 6;
  LoginLog log;
  std::set<std::string> named;
  std::vector<std::size_t> linesPerPeriod(periods + 1);
  std::vector<std::size_t> bytesPerPeriod(periods + 1);
  const std::regex address(R"(from (10\.\d+\.\d+) )");
  for (long long second = 0; second < periods * 60; ++second) {
    for (std::size_t a = 0; a < addresses; ++a) {
      const std::string name = "10.0." + std::to_string(a);
      // Every address, every second, from a cold start.
      LoginLogLines lines = log.note(name, LoginRefusal::throttled, "", 30, moment(second));
      const LoginLogLines flushed = log.flush(moment(second));
      lines.insert(lines.end(), flushed.begin(), flushed.end());
      for (const LoginLogLine& line : lines) {
        ++linesPerPeriod[second / 60];
        bytesPerPeriod[second / 60] += line.text.size() + 1;
        std::smatch match;
        const std::string text = line.text + " ";
        if (std::regex_search(text, match, address)) named.insert(match[1]);
      }
    }
  }
  for (int p = 0; p < periods; ++p) {
    // The address lines and one summary.
    EXPECT_LE(linesPerPeriod[p], LoginLog::kLinesPerPeriod + 1) << "period " << p;
    EXPECT_LT(bytesPerPeriod[p], 40000u) << "period " << p;
  }
  EXPECT_EQ(named.size(), addresses);
}

TEST(LoginLogTest, TheSummaryTellsWhatWaitsAndWhatCameFromAddressesNotKept) {
  LoginLog log;
  std::vector<std::string> lines;
  const std::size_t over = 5;
  for (std::size_t a = 0; a < LoginLog::kMaxAddresses + over; ++a) {
    append(lines, log.note("10.9." + std::to_string(a), LoginRefusal::failed, "", 0, moment(1)));
  }
  ASSERT_EQ(lines.size(), LoginLog::kLinesPerPeriod);
  lines.clear();
  append(lines, log.flush(moment(61)));
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], "1 Web interface: " + std::to_string(LoginLog::kMaxAddresses - LoginLog::kLinesPerPeriod) +
                          " refused logins from " +
                          std::to_string(LoginLog::kMaxAddresses - LoginLog::kLinesPerPeriod) +
                          " addresses wait for their lines (at most " + std::to_string(LoginLog::kLinesPerPeriod) +
                          " a minute); 5 refused logins came from addresses beyond the " +
                          std::to_string(LoginLog::kMaxAddresses) + " that the log keeps apart");
  // The next period names as many of those that wait as it may.
  EXPECT_EQ(lines.size(), 1 + LoginLog::kLinesPerPeriod);
  const std::regex waited(R"(1 Web interface: 1 refused login from 10\.9\.\d+ in the last 60 s: 1 failed)");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], waited)) << lines[i];
}

}  // namespace
