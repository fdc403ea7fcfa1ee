#include "log/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/ziradizi-log-test-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Every test leaves the thresholds as a fresh process has them.
class LogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Log::setConsoleThreshold(0);
    Log::setFileThreshold(2);
  }
  TempDir dir_;
};

struct RoutingCase {
  int level;
  int console_threshold;
  int file_threshold;
  bool to_stderr;
  bool to_mail;
  bool to_file;
  bool to_capture;
};

TEST_F(LogTest, EachSinkTakesThePiecesAtOrBelowItsThreshold) {
  const RoutingCase cases[] = {
      {0, 0, 2, true, true, true, true},
      {1, 0, 2, false, true, true, false},
      {2, 0, 2, false, false, true, false},
      {3, 0, 2, false, false, false, false},
      {3, 0, 3, false, false, true, false},
      {0, -1, 2, false, true, true, true},
      {3, 3, 2, true, false, false, false},
  };
  const std::string path = dir_.file("routing.log");
  Log::open(path, true);
  Log::ConsoleMessages capture;

  int row = 0;
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string marker = "marker-" + std::to_string(row++) + "-";
    Log::setConsoleThreshold(c.console_threshold);
    Log::setFileThreshold(c.file_threshold);

    testing::internal::CaptureStderr();
    LogStream(c.level) << marker << std::endl;
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(c.to_stderr, contains(err, marker));
    EXPECT_EQ(c.to_mail, contains(Log::getMailText(), marker));
    EXPECT_EQ(c.to_file, contains(read_file(path), marker));
    EXPECT_EQ(c.to_capture, contains(capture.get_all(), marker));
    EXPECT_EQ(c.to_stderr || c.to_mail || c.to_file || c.to_capture, Log::wanted(c.level));
  }
}

TEST_F(LogTest, PiecesAreFormattedAsAStreamWouldAndEmptyPiecesAreMarked) {
  const std::string path = dir_.file("pieces.log");
  Log::open(path, true);
  const char* null_text = nullptr;
  LogStream(1) << "[" << std::string() << "|" << null_text << "]" << std::endl;
  LogStream(1) << std::vector<std::string>{"a", ""} << std::endl;
  LogStream(1) << true << ' ' << false << ' ' << 42 << ' ' << -7L << ' ' << 2.5 << ' ' << 1e20
               << ' ' << 0.1 << std::endl;

  const std::string expected =
      "[~empty|~empty]\n"
      " 'a' '~empty'\n"
      "true false 42 -7 2.5 1e+20 0.1\n";
  EXPECT_EQ(expected, read_file(path));
  EXPECT_TRUE(contains(Log::getMailText(), expected));
}

// Inside a trial every line that reaches the file starts with the depth's
// '#'s, child output included; a line kept out of the file leaves none, so
// the next line, logged outside the trial, starts clean.
TEST_F(LogTest, TrialDepthPrefixesTheLinesThatReachTheFile) {
  const std::string path = dir_.file("depth.log");
  Log::open(path, true);
  {
    Log::TrialDepthGuard outer;
    Log::TrialDepthGuard inner;
    EXPECT_EQ(2, Log::trialDepth());
    LogStream(1) << "inside" << std::endl;
    {
      LogStream output(2);
      output.write("child\n", 6);
    }
    LogStream(3) << "debug text stays out" << std::endl;
    Log::setFileThreshold(3);
    LogStream(3) << "debug text with --debug" << std::endl;
    Log::setFileThreshold(2);
    LogStream(3) << "debug text stays out" << std::endl;
  }
  LogStream(1) << "outside" << std::endl;
  EXPECT_EQ("##inside\n##child\n##debug text with --debug\noutside\n", read_file(path));
}

// The file gets a line once its line feed is written, a command's output as
// soon as it arrives, the rest of a line when its stream ends; the bytes
// keep the order of the pieces, also around a line logged while another is
// being written and a write through the descriptor itself.
TEST_F(LogTest, TheFileGetsEachLineWhenItEndsAndCommandOutputAtOnce) {
  const std::string path = dir_.file("lines.log");
  Log::open(path, true);
  {
    LogStream line(1);
    line << "first" << std::endl;
    EXPECT_EQ("first\n", read_file(path));
    line << "running: ";
    line.write("output", 6);
    EXPECT_EQ("first\nrunning: output", read_file(path));
    line << std::endl << "no line feed";
  }
  EXPECT_EQ("first\nrunning: output\nno line feed", read_file(path));
  {
    LogStream outer(1);
    outer << " outer ";
    LogStream(1) << "inner" << std::endl;
    outer << "end" << std::endl;
  }
  EXPECT_EQ("first\nrunning: output\nno line feed outer inner\nend\n", read_file(path));
  {
    LogStream line(1);
    line << "before ";
    const int fd = Log::fileDescriptor();
    ASSERT_EQ(7, ::write(fd, "direct\n", 7));
  }
  EXPECT_EQ("first\nrunning: output\nno line feed outer inner\nend\nbefore direct\n", read_file(path));
}

TEST_F(LogTest, TrialDepthGuardLowersTheDepthWhenAnExceptionLeaves) {
  try {
    Log::TrialDepthGuard guard;
    EXPECT_EQ(1, Log::trialDepth());
    throw std::runtime_error("trial failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(0, Log::trialDepth());
}

// Scenarios that need the state of a process that never opened its log run
// in a freshly started copy of this test program (the "threadsafe" death-test
// style re-executes it), and check their results there.
class FreshProcessLogTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs in the child: removes the child's scratch directory and ends with
// status 0 when `ok`, else prints what went wrong.
[[noreturn]] void finish_child(TempDir* dir, bool ok, const std::string& detail) {
  delete dir;
  if (!ok) std::fprintf(stderr, "%s", detail.c_str());
  std::_Exit(ok ? 0 : 1);
}

TEST_F(FreshProcessLogTest, FileNameIsEmptyBeforeOpenAndThePathAfterwards) {
  EXPECT_EXIT(
      {
        TempDir* dir = new TempDir;
        const std::string path = dir->file("name.log");
        const std::string before = Log::getFileName();
        Log::open(path, false);
        finish_child(dir, before.empty() && Log::getFileName() == path, before);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshProcessLogTest, TextLoggedBeforeOpenStandsBeforeLaterTextAndFollowsOldContent) {
  EXPECT_EXIT(
      {
        TempDir* dir = new TempDir;
        const std::string path = dir->file("append.log");
        write_file(path, "old content\n");
        LogStream(2) << "early line" << std::endl;
        Log::open(path, false);
        LogStream(2) << "late line" << std::endl;
        const std::string text = read_file(path);
        finish_child(dir, text == "old content\nearly line\nlate line\n", text);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshProcessLogTest, TruncateDropsOldContentButKeepsPendingText) {
  EXPECT_EXIT(
      {
        TempDir* dir = new TempDir;
        const std::string path = dir->file("truncate.log");
        write_file(path, "old content\n");
        LogStream(2) << "early line" << std::endl;
        Log::open(path, true);
        const std::string text = read_file(path);
        finish_child(dir, text == "early line\n", text);
      },
      ::testing::ExitedWithCode(0), "");
}

// A run that keeps no log file drops the pending text and what comes later,
// without a word, while the other sinks keep working.
TEST_F(FreshProcessLogTest, KeepingNoFileDropsThePendingAndLaterFileTextQuietly) {
  EXPECT_EXIT(
      {
        LogStream(1) << "pending" << std::endl;
        Log::keepNoFile();
        LogStream(1) << "later" << std::endl;
        const bool state = Log::getFileName().empty() && Log::fileDescriptor() == -1 &&
                           Log::getMailText() == "pending\nlater\n";
        // Nothing is left pending for a file opened afterwards.
        TempDir* dir = new TempDir;
        const std::string path = dir->file("after.log");
        Log::open(path, false);
        const std::string text = read_file(path);
        finish_child(dir, state && text.empty(), text);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// A log file that stops taking text (a full /tmp) is told once on standard
// error, with the file's name and the system's reason, by the notice the
// program set: not for every line that is lost, and not again for the lines
// that the notice itself logs. The other sinks go on.
TEST_F(FreshProcessLogTest, TheFirstFailedWriteToTheFileIsToldOnceOnStandardError) {
  EXPECT_EXIT(
      {
        TempDir* dir = new TempDir;
        const std::string path = dir->file("full.log");
        const std::string err_path = dir->file("stderr");
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) finish_child(dir, false, "no stderr file");
        Log::setFileFailureNotice([](const std::string& file, const std::string& reason) {
          LogStream(1) << "logged by the notice" << std::endl;
          return "lost " + file + ": " + reason + "\n";
        });
        Log::open(path, true);
        LogStream(1) << "written" << std::endl;
        const int full = ::open("/dev/full", O_WRONLY);
        if (full < 0 || ::dup2(full, Log::fileDescriptor()) < 0) finish_child(dir, false, "no /dev/full");
        LogStream(1) << "lost" << std::endl;
        LogStream(2) << "lost too" << std::endl;
        {
          LogStream line(2);
          line.write("command output\n", 15);
        }
        LogStream(0) << "on the console" << std::endl;
        const std::string told = read_file(err_path);
        const std::string expected = "lost " + path + ": No space left on device\non the console\n";
        finish_child(dir,
                     told == expected && read_file(path) == "written\n" &&
                         Log::getMailText() == "written\nlost\nlogged by the notice\non the console\n",
                     told + "|" + read_file(path) + "|" + Log::getMailText());
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshProcessLogTest, ACaptureBeforeTheLogFileIsOpenIsAProgrammingError) {
  EXPECT_DEATH({ Log::ConsoleMessages capture; }, "Log::stream");
}

TEST_F(LogTest, NewFileGetsMode0600AndTheUmaskIsRestored) {
  const std::string path = dir_.file("mode.log");
  const mode_t before = ::umask(0);
  Log::open(path, false);
  const mode_t after = ::umask(before);
  EXPECT_EQ(0u, after);

  struct stat st;
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
}

TEST_F(LogTest, ExistingFileOfOurOwnKeepsItsMode) {
  const std::string path = dir_.file("keep.log");
  write_file(path, "");
  ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
  Log::open(path, false);
  struct stat st;
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
}

// Root opens a predictable name in a world-writable directory. What stands
// there without being root's own file (a planted link, a second name of some
// file, another user's file, a FIFO) is replaced by a new log, never
// followed, which one warning line in the new log tells; what it named is
// left untouched.
TEST_F(LogTest, WhatIsNotOurOwnFileAtTheNameIsReplacedWithoutFollowingIt) {
  ASSERT_EQ(0u, ::geteuid()) << "the log tests run as root";
  const std::string victim = dir_.file("victim");
  write_file(victim, "precious\n");
  const std::string path = dir_.file("ziradizi3.log");

  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* reason;
  };
  const Case cases[] = {
      {"symbolic link", [&] { ASSERT_EQ(0, ::symlink(victim.c_str(), path.c_str())); },
       "a symbolic link"},
      {"dangling symbolic link",
       [&] { ASSERT_EQ(0, ::symlink(dir_.file("nothing").c_str(), path.c_str())); },
       "a symbolic link"},
      {"second hard link", [&] { ASSERT_EQ(0, ::link(victim.c_str(), path.c_str())); },
       "the file has more than one link"},
      {"another owner",
       [&] {
         write_file(path, "someone else's\n");
         ASSERT_EQ(0, ::chown(path.c_str(), 12345, 12345));
       },
       "the file belongs to another user"},
      {"fifo", [&] { ASSERT_EQ(0, ::mkfifo(path.c_str(), 0666)); }, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(path.c_str());
    c.plant();
    testing::internal::CaptureStderr();
    Log::open(path, false);
    LogStream(1) << "after the open" << std::endl;
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ("", err) << "the console stays quiet";
    struct stat st;
    ASSERT_EQ(0, ::lstat(path.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(1u, st.st_nlink);
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_EQ("Warning: the log file " + path + " was made anew (" + c.reason +
                  ").\nafter the open\n",
              read_file(path));
  }
  EXPECT_EQ("precious\n", read_file(victim));
  struct stat st;
  ASSERT_EQ(0, ::stat(victim.c_str(), &st));
  EXPECT_EQ(1u, st.st_nlink);
  EXPECT_FALSE(contains(Log::getMailText(), "Warning: cannot open the log file"));
}

// Another user's directory cannot be removed: it changes places with the new
// log and stands whole at a new name beside it that the warning line gives.
TEST_F(LogTest, AnotherUsersDirectoryAtTheNameIsMovedAsideWithWhatItHolds) {
  ASSERT_EQ(0u, ::geteuid()) << "the log tests run as root";
  const std::string path = dir_.file("ziradizi3.log");
  ASSERT_EQ(0, ::mkdir(path.c_str(), 0755));
  write_file(path + "/x", "kept\n");
  ASSERT_EQ(0, ::chown((path + "/x").c_str(), 12345, 12345));
  ASSERT_EQ(0, ::chown(path.c_str(), 12345, 12345));

  testing::internal::CaptureStderr();
  Log::open(path, false);
  LogStream(1) << "after the open" << std::endl;
  EXPECT_EQ("", testing::internal::GetCapturedStderr());

  struct stat st;
  ASSERT_EQ(0, ::lstat(path.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(0u, st.st_uid);
  EXPECT_EQ(0600u, st.st_mode & 07777);
  const std::string text = read_file(path);
  const std::string prefix =
      "Warning: the log file " + path + " was made anew (a directory of another user, moved to " + path +
      ".moved-";
  ASSERT_EQ(0u, text.rfind(prefix, 0)) << text;
  const std::string::size_type end = text.find(").\n", prefix.size());
  ASSERT_NE(std::string::npos, end) << text;
  const std::string aside = path + ".moved-" + text.substr(prefix.size(), end - prefix.size());
  EXPECT_EQ(6u, end - prefix.size()) << aside;
  EXPECT_EQ("after the open\n", text.substr(end + 3));
  ASSERT_EQ(0, ::lstat(aside.c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(12345u, st.st_uid);
  EXPECT_EQ(0755u, st.st_mode & 07777);
  EXPECT_EQ("kept\n", read_file(aside + "/x"));
}

// A directory of one's own is not moved: it is a failure, the warning on
// the console, and the other sinks keep working.
TEST_F(LogTest, ADirectoryAtTheNameIsRefusedWithAWarningAndOtherSinksKeepWorking) {
  const std::string path = dir_.file("directory.log");
  ASSERT_EQ(0, ::mkdir(path.c_str(), 0755));
  testing::internal::CaptureStderr();
  Log::open(path, true);
  LogStream(0) << "still on the console" << std::endl;
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(contains(err, "Warning: cannot open the log file " + path + ": ")) << err;
  EXPECT_TRUE(contains(err, "still on the console"));
  EXPECT_TRUE(contains(Log::getMailText(), "Warning: cannot open the log file " + path));
  struct stat st;
  ASSERT_EQ(0, ::lstat(path.c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(LogTest, RawWriterFiltersEveryCopyButStandardError) {
  const std::string path = dir_.file("raw.log");
  Log::open(path, true);
  Log::ConsoleMessages capture;
  const char chunk[] = "a\tb\r\nc\xC3\xA9" "d\n";
  const int length = sizeof(chunk) - 1;

  const std::string mail_before = Log::getMailText();
  testing::internal::CaptureStderr();
  {
    LogStream line(0);
    line.write(chunk, length);
  }
  EXPECT_EQ(std::string(chunk, length), testing::internal::GetCapturedStderr());
  EXPECT_EQ("ab\ncd\n", read_file(path));
  EXPECT_EQ(mail_before + "ab\ncd\n", Log::getMailText());
  EXPECT_EQ("ab\ncd\n", capture.get_all());

  // Level 2 reaches only the file: the e-mail buffer takes raw output at
  // level 0 only.
  testing::internal::CaptureStderr();
  {
    LogStream line(2);
    line.write("xy\n", 3);
  }
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ("ab\ncd\nxy\n", read_file(path));
  EXPECT_EQ(mail_before + "ab\ncd\n", Log::getMailText());

  // Level 3 is above the file threshold: nothing anywhere. An empty chunk
  // writes nothing either (no "~empty").
  {
    LogStream line(3);
    line.write("zz\n", 3);
  }
  {
    LogStream line(0);
    line.write("", 0);
  }
  EXPECT_EQ("ab\ncd\nxy\n", read_file(path));
  EXPECT_EQ("ab\ncd\n", capture.get_all());
}

// The passwords of URLs reach no sink: neither in a line's pieces nor in
// either copy of a command's raw output (standard error's, which keeps a
// control character inside the password, and the filtered one's).
TEST_F(LogTest, EverySinkGetsTheUrlPasswordsMasked) {
  const std::string path = dir_.file("masked.log");
  Log::open(path, true);
  Log::ConsoleMessages capture;
  const std::string mail_before = Log::getMailText();
  const char raw[] = "Get:1 http://u:hunter2@mirror bookworm [a@b]\nErr http://u:hu\x1bnter2@m\n";
  const int length = sizeof(raw) - 1;

  testing::internal::CaptureStderr();
  {
    LogStream line(0);
    line << "Failed http://zz:S3cr/et@h:9/p.inf3 in /m/http_/zz_S3cret@h_9/" << std::endl;
    line.write(raw, length);
  }
  const std::string err = testing::internal::GetCapturedStderr();

  const std::string piece = "Failed http://zz:***@h:9/p.inf3 in /m/http_/zz_***@h_9/\n";
  const std::string copied = "Get:1 http://u:***@mirror bookworm [a@b]\nErr http://u:***@m\n";
  EXPECT_EQ(piece + copied, err);
  EXPECT_EQ(piece + copied, read_file(path));
  EXPECT_EQ(mail_before + piece + copied, Log::getMailText());
  EXPECT_EQ(piece + copied, capture.get_all());
}

TEST_F(LogTest, CaptureIsReadInChunksOf256KiB) {
  Log::open(dir_.file("capture.log"), true);
  Log::setConsoleThreshold(-1);
  Log::ConsoleMessages capture;
  const std::string block(1000, 'x');
  for (int i = 0; i < 300; ++i) LogStream(0) << block;

  EXPECT_EQ(262144u, capture.get_all().size());
  EXPECT_EQ(37856u, capture.get_next().size());
  EXPECT_EQ("", capture.get_next());
}

TEST_F(LogTest, GetLogReturnsTheTailFromAWholeLineWhenOneIsInReach) {
  const std::string path = dir_.file("tail.log");
  Log::open(path, true);
  LogStream(2) << "before the capture\n";
  Log::ConsoleMessages capture;

  // 5000 bytes: lines of 100 bytes (99 characters and a line feed).
  std::string written;
  for (int i = 0; i < 50; ++i) {
    std::string line = std::to_string(1000 + i) + std::string(95, 'a') + "\n";
    written += line;
    LogStream(2) << line;
  }
  ASSERT_EQ(5000u, written.size());
  const std::string tail = written.substr(4000);
  EXPECT_EQ(tail.substr(tail.find('\n') + 1), capture.get_log(1000));
  // Everything since the capture began when it fits.
  EXPECT_EQ(written, capture.get_log(100000));
}

TEST_F(LogTest, GetLogCutsAt300BytesWhenNoLineFeedIsInReach) {
  const std::string path = dir_.file("longline.log");
  Log::open(path, true);
  Log::ConsoleMessages capture;
  std::string written;
  for (int i = 0; i < 5000; ++i) written += static_cast<char>('a' + i % 26);
  LogStream(2) << written;
  EXPECT_EQ(written.substr(4000 + 300), capture.get_log(1000));
}

TEST_F(LogTest, GetLogIsEmptyWhenTheFileCannotBeRead) {
  const std::string path = dir_.file("gone.log");
  Log::open(path, true);
  Log::ConsoleMessages capture;
  LogStream(2) << "text\n";
  ASSERT_EQ(0, ::unlink(path.c_str()));
  EXPECT_EQ("", capture.get_log(1000));
}

TEST_F(LogTest, LinesOfConcurrentThreadsNeverMix) {
  const std::string path = dir_.file("threads.log");
  Log::open(path, true);
  constexpr int kThreads = 8;
  constexpr int kLines = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        LogStream(2) << "thread " << t << " line " << i << " end" << std::endl;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::istringstream in(read_file(path));
  const std::regex whole("thread ([0-7]) line ([0-9]+) end");
  std::vector<int> next(kThreads, 0);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << "mixed line: " << line;
    const int t = std::stoi(m[1]);
    EXPECT_EQ(next[t]++, std::stoi(m[2]));
    ++count;
  }
  EXPECT_EQ(kThreads * kLines, count);
}

}  // namespace

namespace other_library {
struct Point {
  int x;
  int y;
};
void log_print(LogStream& line, const Point& p) { line << "(" << p.x << "," << p.y << ")"; }
}  // namespace other_library

namespace {

TEST_F(LogTest, TypesOfOtherLibrariesPrintThroughTheirOwnFunction) {
  const std::string path = dir_.file("types.log");
  Log::open(path, true);
  EXPECT_GE(Log::fileDescriptor(), 0);
  LogStream(2) << other_library::Point{1, 2} << " then " << other_library::Point{3, 4} << std::endl;
  EXPECT_EQ("(1,2) then (3,4)\n", read_file(path));
}

}  // namespace

namespace other_library {
// A type that converts from text, as a location or a name might.
struct Label {
  Label(const char*) {}  // NOLINT: converts on purpose
};
void log_print(LogStream& line, const Label&) { line << "<label>"; }
}  // namespace other_library

namespace {

TEST_F(LogTest, TextIsNeverTakenForATypeThatConvertsFromText) {
  const std::string path = dir_.file("text.log");
  Log::open(path, true);
  char buffer[] = "plain";
  char* pointer = buffer;
  LogStream(2) << pointer << ' ' << buffer << ' ' << other_library::Label("x") << std::endl;
  EXPECT_EQ("plain plain <label>\n", read_file(path));
}

}  // namespace
