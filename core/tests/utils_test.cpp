/*
 * Checks the text, quoting, file, environment, sleep and console helpers of core/utils.h by their
 * results and side effects. Most tests walk a table that sets each input beside its exact output,
 * with a trace that names the failing row. Tests that depend on outside state make their own: a
 * temporary directory, variable names carrying the process id, a signal handler, a pipe in place
 * of stdout. The signal and stdout tests alter the whole process, so they put the old state back
 * before their closing expectations.
 */
#include "core/utils.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::TempDir;
using core_test::thrown_error;
using core_test::write_file;

// ---- Trimming and case

TEST(UtilsTrim, StringAndCharPointerAgree) {
  struct Case {
    std::string text, trimmed;
  };
  const Case cases[] = {
      {" \t two words\r\n", "two words"},
      {" \f\n\r\t\v", ""},
      {"", ""},
      {"x", "x"},
      {"inner \t blanks stay", "inner \t blanks stay"},
      {"\xa0word\xa0", "\xa0word\xa0"},  // a non-ASCII byte is not white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim(c.text), c.trimmed);
    // The pointer overload trims in place and needs writable, NUL-terminated memory. For the empty
    // text the buffer is just the terminator.
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    trim(buffer.data());
    EXPECT_STREQ(buffer.data(), c.trimmed.c_str());
  }
  // There is no result to compare; the check is that the call returns.
  trim(static_cast<char*>(nullptr));  // accepted
}

TEST(UtilsTrim, StripNewlineRemovesOneFinalLineFeed) {
  struct Case {
    const char* text;
    const char* stripped;
  };
  // Only the very last byte is a candidate: "a\r\n" keeps its carriage return, "a\n\n" its first
  // line feed, and "a\nb" is unchanged.
  const Case cases[] = {{"a\n", "a"}, {"a\n\n", "a\n"}, {"a\r\n", "a\r"}, {"\n", ""}, {"", ""}, {"a\nb", "a\nb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<char> buffer(c.text, c.text + std::strlen(c.text) + 1);
    strip_newline(buffer.data());
    EXPECT_STREQ(buffer.data(), c.stripped);
  }
}

TEST(UtilsText, ToLowerChangesOnlyAsciiCapitals) {
  // '@' and '[' stand just outside A to Z, '`' and '{' just outside a to z, so a range off by one
  // shows. The byte 0xC9 is a capital in Latin-1, which a locale-aware conversion could change.
  std::string text = "AZaz09@[`{ \xc3\x89\xc9\xff";
  to_lower(text);
  EXPECT_EQ(text, "azaz09@[`{ \xc3\x89\xc9\xff");
}

TEST(UtilsText, EndsWith) {
  struct Case {
    std::string text, suffix;
    bool result;
  };
  // A suffix longer than the text must give false, as in "rpm" with ".rpm", where subtracting the
  // lengths would wrap below zero.
  const Case cases[] = {
      {"x.rpm", ".rpm", true}, {"rpm", ".rpm", false}, {"anything", "", true}, {"", "", true},
      {"", "a", false},        {"x.rpm", "x.rpm", true}, {"x.rpm", ".RPM", false}, {"a.rpm.gz", ".rpm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.suffix);
    EXPECT_EQ(ends_with(c.text, c.suffix), c.result);
  }
}

TEST(UtilsText, HasControlByte) {
  // Where char is signed, 0xE4 is negative, so a bare "less than 0x20" test would wrongly count it
  // as a control byte.
  EXPECT_FALSE(has_control_byte("plain text, blanks and \xe4 stay"));
  EXPECT_FALSE(has_control_byte(""));
  // The last text needs its explicit length: built from the literal alone it would end at the NUL
  // and be just "a", with no control byte in it.
  for (const std::string& text : {std::string("a\nb"), std::string("\t"), std::string("x\x7f"),
                                  std::string("\r"), std::string("a\0b", 3)}) {
    EXPECT_TRUE(has_control_byte(text)) << text.size();
  }
}

// The bytes that split a word: the blank and the control bytes, not other
// punctuation or bytes above 0x7F.
TEST(UtilsText, IsBlankOrControl) {
  for (const char c : {' ', '\t', '\n', '\0', '\x1f', '\x7f'}) {
    EXPECT_TRUE(is_blank_or_control(c)) << static_cast<int>(c);
  }
  // '!' (0x21) and '~' (0x7E) are the printable bytes next to the blank and to 0x7F, so they pin
  // both edges of the range.
  for (const char c : {'!', 'a', '~', '%', '\x80', '\xe4'}) {
    EXPECT_FALSE(is_blank_or_control(c)) << static_cast<int>(c);
  }
}

TEST(UtilsText, MajorMinor) {
  struct Case {
    std::string text, result;
  };
  // The text is cut before its second dot, wherever the dots stand: ".5.1" gives ".5" and ".."
  // gives ".". With fewer than two dots it comes back whole, so "5." keeps its dot.
  const Case cases[] = {{"10.4.3", "10.4"}, {"5.2.1.3", "5.2"}, {"10", "10"},  {"5.", "5."},
                        {".5.1", ".5"},     {"1.2", "1.2"},     {"..", "."},   {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(major_minor(c.text), c.result);
  }
}

// ---- Quoting

TEST(UtilsQuoting, JsonHtmlString) {
  struct Case {
    std::string text, quoted;
  };
  // HTML and JSON escaping are combined. In the first row each blank becomes &nbsp;, the line feed
  // becomes <br> plus the JSON escape \n, and the carriage return vanishes. A double quote gets
  // only the JSON backslash, and 0x7F passes unescaped.
  const Case cases[] = {
      {"  \n\r", "\"&nbsp;&nbsp;<br>\\n\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"<&>", "\"&lt;&amp;&gt;\""},
      {"a\tb", "\"a\\u0009b\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"\xc3\xa9", "\"\xc3\xa9\""},  // UTF-8 passes through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(json_html_string(c.text), c.quoted);
  }
}

TEST(UtilsQuoting, TextToHtmlEscapesMarkup) {
  struct Case {
    std::string text, html;
  };
  // An existing entity is escaped again, so "&amp;" becomes "&amp;amp;" and displays as typed. A
  // carriage return before a line feed is dropped, while the line feed stays after its <br />.
  const Case cases[] = {
      {"a<b\r\nc", "a&lt;b<br />\nc"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"&amp;", "&amp;amp;"},
      {"\n\n", "<br />\n<br />\n"},
      {"say \"hi\"\t", "say \"hi\"\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_to_html(c.text), c.html);
  }
}

// Only a '%' with two hex digits of either case is decoded; any other '%'
// stays, and the decoding is not repeated over what it gave.
TEST(UtilsQuoting, PercentDecode) {
  // In "%2541" the part %25 gives '%' and reading goes on at "41", which is copied. "%4" and
  // "100%" end before two digits are there, so the lookahead must respect the end of the text.
  const std::pair<std::string, std::string> cases[] = {
      {"p%20w%2Fx", "p w/x"},   {"%41%4a%4A", "AJJ"},   {"100%", "100%"},
      {"%4", "%4"},             {"%zz%4g", "%zz%4g"},   {"%2541", "%41"},
      {"%00", std::string(1, '\0')}, {"", ""},
  };
  for (const auto& [encoded, decoded] : cases) {
    EXPECT_EQ(percent_decode(encoded), decoded) << encoded;
  }
  // The round trip ties the two functions together without fixing which bytes percent_encode
  // chooses to escape.
  EXPECT_EQ(percent_decode(percent_encode("a b/\xe4%")), "a b/\xe4%");
}

TEST(UtilsQuoting, QuoteStringAndQuoteValue) {
  struct Case {
    std::string text, quoted;
  };
  // Bytes from 0x20 to 0x7E stay, with a backslash before a quote or backslash; others become \x
  // and two lowercase hex digits. This works per byte, so a two-byte UTF-8 letter gives two
  // escapes.
  const Case cases[] = {
      {"", "\"\""},
      {"\"", "\"\\\"\""},
      {"\xe9", "\"\\xe9\""},
      {"\n", "\"\\x0a\""},
      {"a\\b", "\"a\\\\b\""},
      {" ~", "\" ~\""},
      {std::string("\x00\x1f\x7f\x80\xff", 5), "\"\\x00\\x1f\\x7f\\x80\\xff\""},
      {"\xc3\xa9t\xc3\xa9", "\"\\xc3\\xa9t\\xc3\\xa9\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quote_string(c.text), c.quoted);
    EXPECT_EQ(quote_value(c.text), c.quoted);
  }
}

// ---- string_to_int

TEST(UtilsStringToInt, AcceptedTexts) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  // A sign after the first character ends the number without an error: "1-2" gives 1 and "--5"
  // gives 0. No digits at all also gives 0. The lowest value is written as a difference because
  // 2147483648 does not fit an int.
  const Case cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+", 0},
      {"", 0},
      {"1-2", 1},
      {"--5", 0},
      {"+13", 13},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(string_to_int(c.text), c.value);
  }
}

TEST(UtilsStringToInt, RejectedTexts) {
  // Out of the int range also where long is wider, and bytes other than
  // digits and signs wherever they stand.
  for (const std::string text : {"2147483648", "-2147483649", "12345678901", "99999999999999999999", "4 2",
                                 " 42", "42\n", "0x10", "1.5", "\xd9\xa1"}) {
    SCOPED_TRACE(text);
    auto e = thrown_error([&] { string_to_int(text); });
    // This must be an ASSERT: the following lines dereference e, which holds nothing if no error
    // was thrown.
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(e->getMessages().back(), "Invalid number format.");
  }
}

// ---- file_contains_line

TEST(UtilsFileContainsLine, ComparesTrimmedLines) {
  TempDir dir;
  write_file(dir / "f", "first\n   indented words\t\r\nlast line without end");
  write_file(dir / "empty", "");
  struct Case {
    std::string file, line;
    bool found;
  };
  // Both sides are trimmed, as "  first  " shows, and then the whole line must match, so
  // "indented" alone is not found. The empty text is not found because f has no blank line.
  const Case cases[] = {
      {"f", "indented words", true},
      {"f", "  first  ", true},
      {"f", "last line without end", true},
      {"f", "indented", false},
      {"f", "", false},
      {"empty", "", false},
      {"empty", "first", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + ": " + c.line);
    EXPECT_EQ(file_contains_line(dir / c.file, c.line), c.found);
  }
}

TEST(UtilsFileContainsLine, LongLinesAreComparedInPieces) {
  TempDir dir;
  const std::string head(4095, 'x');
  write_file(dir / "f", head + "tail\nshort\n");
  // The line is read as the piece of 4095 bytes and the piece "tail".
  EXPECT_TRUE(file_contains_line(dir / "f", "tail"));
  EXPECT_TRUE(file_contains_line(dir / "f", head));
  // Only the first 4095 bytes of the wanted text count.
  EXPECT_TRUE(file_contains_line(dir / "f", head + "tail"));
  EXPECT_TRUE(file_contains_line(dir / "f", head + "anything"));
  // This is 4094 bytes against a piece of 4095: pieces must be equal, and containing the text is
  // not enough.
  EXPECT_FALSE(file_contains_line(dir / "f", head.substr(1)));
  EXPECT_TRUE(file_contains_line(dir / "f", "short"));
}

TEST(UtilsFileContainsLine, MissingFileRaises) {
  TempDir dir;
  auto e = thrown_error([&] { file_contains_line(dir / "missing", "x"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(codes(*e), std::vector<int>({4, 1, 1, 2}));
  EXPECT_EQ(e->getMessages().back(), catalogue("err_fileread1", dir / "missing", "No such file or directory"));
}

TEST(UtilsFileContainsLine, LeavesNoDescriptorOpen) {
  TempDir dir;
  write_file(dir / "f", "a\nb\n");
  // Counted after the file is written, so only the two searches can change it. They leave by
  // different exits, and each must close the file.
  const int before = core_test::open_descriptor_count();
  file_contains_line(dir / "f", "a");  // found: returns early
  file_contains_line(dir / "f", "z");  // read to the end
  EXPECT_EQ(core_test::open_descriptor_count(), before);
}

// ---- Environment

TEST(UtilsEnvironment, SetGetUnset) {
  // The process id keeps the name clear of variables inherited from the caller.
  const std::string name = "ZIRADIZI_UTILS_TEST_" + std::to_string(::getpid());
  EXPECT_EQ(get_env(name), "");
  EXPECT_EQ(set_env(name, "one"), 0);
  EXPECT_EQ(get_env(name), "one");
  EXPECT_EQ(set_env(name, "two words"), 0);  // replaces
  EXPECT_EQ(get_env(name), "two words");
  EXPECT_EQ(unset_env(name), 0);
  // get_env gives "" for an unset variable and an empty one alike, so only getenv can show that
  // the name is really gone.
  EXPECT_EQ(::getenv(name.c_str()), nullptr);
  EXPECT_EQ(get_env(name), "");
  EXPECT_NE(set_env("", "x"), 0);  // the system call's failure comes back
}

// A taken secret leaves the very bytes that held it, as the block the
// process was started with (which /proc/PID/environ shows) holds them: the
// entry reads as an empty value, followed by nothing but NULs.
TEST(UtilsEnvironment, ATakenSecretLeavesNoCharacterWhereItStood) {
  const std::string name = "ZIRADIZI_UTILS_SECRET_" + std::to_string(::getpid());
  // putenv stores this very buffer in the environment instead of a copy, which lets the test look
  // at the bytes afterwards. The block must therefore not be resized or destroyed while the entry
  // exists.
  std::string block = name + "=S3cretValue";
  block += '\0';
  ASSERT_EQ(::putenv(&block[0]), 0);
  EXPECT_EQ(take_env_secret(name), "S3cretValue");
  EXPECT_EQ(::getenv(name.c_str()), nullptr);
  // The value has 11 characters, and the NUL appended above makes 12 zero bytes after the '='.
  EXPECT_EQ(block, name + "=" + std::string(std::strlen("S3cretValue") + 1, '\0'));
  EXPECT_EQ(take_env_secret(name), "");  // taken once
}

// ---- Sleeping

TEST(UtilsSleep, SleepsAtLeastTheTime) {
  const auto start = std::chrono::steady_clock::now();
  sleep_ms(100);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  const auto again = std::chrono::steady_clock::now();
  sleep_ms(0);
  // A negative time must count as no sleep; taken as unsigned it would become a very long one.
  sleep_ms(-5);
  msleep(0);
  EXPECT_LT(std::chrono::steady_clock::now() - again, core_test::time_bound(std::chrono::milliseconds(100)));
}

// An empty handler is still needed: by default SIGUSR1 ends the process, and an ignored signal
// would not interrupt a sleep.
void ignore_signal(int) {}

// A caught signal ends the sleep: sleeps of half a minute return within moments.
TEST(UtilsSleep, CaughtSignalEndsTheSleep) {
  struct sigaction action {};
  action.sa_handler = ignore_signal;  // caught, not ignored, no SA_RESTART
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);

  // Taken here because inside the lambda it would name the signalling thread. Aiming at one thread
  // matters, since a signal sent to the process could be delivered to the other.
  const pthread_t sleeper = ::pthread_self();
  std::atomic<bool> done{false};
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Repeat in case the first signal came before the sleep began.
    while (!done) {
      ::pthread_kill(sleeper, SIGUSR1);
      // The repetition also serves the second sleep, which needs a signal of its own.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  msleep(30);
  const auto ms_slept = std::chrono::steady_clock::now() - start;
  sleep_ms(30000);
  const auto both_slept = std::chrono::steady_clock::now() - start;
  done = true;
  // Join before the old handler returns, or a late SIGUSR1 could meet the default action and end
  // the process.
  signaller.join();
  ::sigaction(SIGUSR1, &old, nullptr);
  // Signals come after about 0.1 s and then every 0.2 s, while uninterrupted sleeps would take 30
  // s and 60 s. The wide gap leaves room for slow machines.
  EXPECT_LT(ms_slept, core_test::time_bound(std::chrono::seconds(10)));
  EXPECT_LT(both_slept, core_test::time_bound(std::chrono::seconds(20)));
}

// ---- Console

TEST(UtilsPutChar, WritesAndFlushes) {
  // Output buffered earlier must go to the real stdout now, or it would land in the pipe and spoil
  // the byte count.
  std::fflush(stdout);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(pipe_fds[1], STDOUT_FILENO);
  // stdout is line or fully buffered: without a flush the bytes would stay in
  // its buffer.
  put_char('z');
  put_char('\0');
  ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  char buffer[8];
  // The read end is non-blocking, so if nothing was flushed this returns -1 at once; otherwise it
  // would wait forever, as the write end is still open. The buffer has room for more than two
  // bytes, so surplus output shows.
  const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  // Checked only once stdout is restored, so a failure report reaches the console, and before the
  // buffer is read, since fewer bytes would leave it partly unset.
  ASSERT_EQ(n, 2);
  EXPECT_EQ(buffer[0], 'z');
  EXPECT_EQ(buffer[1], '\0');
}

}  // namespace
