#include <gtest/gtest.h>

#include <atomic>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/format.hpp>

#include "core/tests/test_support.h"
#include "error_reports/error_report_stream.h"

namespace {

// What the buffer gained while `write` ran.
template <typename F>
std::string appended(F&& write) {
  const std::string before = errorReportText();
  write();
  const std::string after = errorReportText();
  EXPECT_EQ(before, after.substr(0, before.size())) << "the buffer lost text";
  return after.substr(before.size());
}

// One report line per level: where its pieces go. Level -1 is the report
// only; 0 to 3 are the log levels, the file keeping all of them here.
TEST(ErrorReportStreamTest, PiecesReachTheLogAtTheirLevelAndAlwaysTheBuffer) {
  core_test::LogTail log;
  struct Case {
    int level;
    std::string marker;
    bool logged;
  };
  const Case cases[] = {
      {-1, "report-only-piece", false},
      {0, "console-piece", true},
      {1, "normal-piece", true},
      {3, "debug-piece", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string added =
        appended([&] { ErrorReportStream(c.level) << c.marker << " " << 42 << std::endl; });
    EXPECT_EQ(c.marker + " 42\n", added);
    EXPECT_EQ(c.logged, log.text().find(c.marker + " 42\n") != std::string::npos);
  }
}

// The report leaves the machine: a URL's password is masked in the buffer
// as in the log.
TEST(ErrorReportStreamTest, UrlPasswordsAreMaskedInTheBufferAndTheLog) {
  core_test::LogTail log;
  const std::string added = appended([] {
    ErrorReportStream(1) << "Error: " << "Failed http://zz:S3cr/et@h:9/p.inf3 [a@b]" << std::endl;
    ErrorReportStream(-1) << "Output:\n" << "Get:1 http://u:hush@m bookworm\n/m/http_/zz_S3cret@h_9/\n";
  });
  EXPECT_EQ("Error: Failed http://zz:***@h:9/p.inf3 [a@b]\n"
            "Output:\nGet:1 http://u:***@m bookworm\n/m/http_/zz_***@h_9/\n",
            added);
  EXPECT_NE(std::string::npos, log.text().find("Error: Failed http://zz:***@h:9/p.inf3 [a@b]\n"))
      << log.text();
  EXPECT_EQ(std::string::npos, log.text().find("S3cr")) << log.text();
}

// The pieces of one line are written one by one and nothing is added to
// them; empty pieces leave the buffer unchanged.
TEST(ErrorReportStreamTest, FormatsEachValueAsAStreamWouldAndSkipsEmptyPieces) {
  struct Case {
    const char* what;
    void (*write)();
    std::string expected;
  };
  const Case cases[] = {
      {"texts, numbers and a character",
       [] {
         ErrorReportStream(-1) << std::string("Return code: ") << -3 << ' ' << 2.5 << 'x'
                               << 18446744073709551615ull << std::endl;
       },
       "Return code: -3 2.5x18446744073709551615\n"},
      {"a boost::format",
       [] { ErrorReportStream(-1) << boost::format("%s of %d") % "two" % 3 << std::endl; },
       "two of 3\n"},
      {"empty and null pieces",
       [] {
         const char* none = nullptr;
         ErrorReportStream(-1) << "" << std::string() << none << std::flush;
       },
       ""},
      {"output without a final end of line", [] { ErrorReportStream(-1) << "Output:\n" << "tail"; },
       "Output:\ntail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, appended(c.write));
  }
}

// The web interface installs in its own thread while the main thread may
// report too: concurrent appends must not lose or tear a piece.
TEST(ErrorReportStreamTest, ConcurrentWritersKeepEveryLineWhole) {
  const int kLines = 10000;
  const std::string added = appended([&] {
    auto writer = [&](char name) {
      for (int i = 0; i < kLines; ++i) {
        std::ostringstream line;
        line << "writer " << name << " line " << std::setw(5) << std::setfill('0') << i
             << " padding-to-make-a-longer-piece\n";
        ErrorReportStream(-1) << line.str();
      }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
  });
  std::map<char, int> next{{'a', 0}, {'b', 0}};
  std::istringstream lines(added);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    ASSERT_EQ(0u, line.rfind("writer ", 0)) << line;
    ASSERT_GE(line.size(), 8u) << line;
    const char name = line[7];
    ASSERT_TRUE(next.count(name)) << line;
    std::ostringstream expected;
    expected << "writer " << name << " line " << std::setw(5) << std::setfill('0') << next[name]
             << " padding-to-make-a-longer-piece";
    ASSERT_EQ(expected.str(), line);
    ++next[name];
  }
  EXPECT_EQ(2 * kLines, count);
  EXPECT_EQ(kLines, next['a']);
  EXPECT_EQ(kLines, next['b']);
}

// A report taken while other threads write lines: every piece is either in
// one of the texts taken or left for the next taker, whole and in order.
TEST(ErrorReportStreamTest, TakingTheBufferLosesNoPieceOfConcurrentWriters) {
  takeErrorReportText();
  const int kLines = 5000;
  std::string taken;
  std::atomic<bool> writing{true};
  std::thread taker([&] {
    while (writing) taken += takeErrorReportText();
  });
  auto writer = [&](char name) {
    for (int i = 0; i < kLines; ++i) {
      ErrorReportStream(-1) << std::string("writer ") + name + " line " + std::to_string(i) + "\n";
    }
  };
  std::thread a(writer, 'a');
  std::thread b(writer, 'b');
  a.join();
  b.join();
  writing = false;
  taker.join();
  taken += takeErrorReportText();
  EXPECT_EQ("", errorReportText());

  std::map<char, int> next{{'a', 0}, {'b', 0}};
  std::istringstream lines(taken);
  std::string line;
  while (std::getline(lines, line)) {
    ASSERT_EQ(0u, line.rfind("writer ", 0)) << line;
    ASSERT_GE(line.size(), 8u) << line;
    const char name = line[7];
    ASSERT_TRUE(next.count(name)) << line;
    ASSERT_EQ(std::string("writer ") + name + " line " + std::to_string(next[name]), line);
    ++next[name];
  }
  EXPECT_EQ(kLines, next['a']);
  EXPECT_EQ(kLines, next['b']);
}

}  // namespace
