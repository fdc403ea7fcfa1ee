// shell_quote and shell_operand: the exact quoting, and what /bin/sh makes
// of the result.

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shell_quote.h"
#include "core/tests/test_support.h"

namespace {

using core_test::lexists;
using core_test::read_file;
using core_test::TempDir;

// Compares whole strings, so quoting a word that needs none fails just as a missing quote does.
TEST(ShellQuote, QuotesOnlyWhatTheShellWouldInterpret) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // A single quote cannot stand inside single quotes, so it closes them, follows as \' and reopens
  // them: it's becomes 'it'\''s'. Empty text becomes '' because it would otherwise vanish as an
  // argument.
  const std::vector<Case> cases = {
      {"root@localhost", "root@localhost"},
      {"/var/cache/pkg-1.0_x86-64.rpm", "/var/cache/pkg-1.0_x86-64.rpm"},
      {"a+b,c%d:e", "a+b,c%d:e"},
      {"", "''"},
      {"Report for host1", "'Report for host1'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"x'; touch /tmp/pwned; '", "'x'\\''; touch /tmp/pwned; '\\'''"},
      {"$HOME", "'$HOME'"},
      {"~root", "'~root'"},
      {"A=1", "'A=1'"},
      {"a\nb", "'a\nb'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell_quote(c.text), c.quoted) << "text: " << c.text;
  }
}

// An operand keeps '=' unquoted as well; everything else is quoted as
// shell_quote quotes it.
TEST(ShellQuote, OperandsKeepTheEqualsSign) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // The parentheses in perl(Foo)=2 still force quotes around the whole word, equals sign included.
  const std::vector<Case> cases = {
      {"/root/holvantis/zf-base-1.0-2.noarch.rpm", "/root/holvantis/zf-base-1.0-2.noarch.rpm"},
      {"A=1", "A=1"},
      {"perl(Foo)=2", "'perl(Foo)=2'"},
      {"", "''"},
      {"rpm src $x/a.rpm", "'rpm src $x/a.rpm'"},
      {"~root", "'~root'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell_operand(c.text), c.quoted) << "text: " << c.text;
  }
}

// Each quoted word reaches a command as exactly one argument equal to the
// original text, and nothing in it runs.
TEST(ShellQuote, EveryTextReachesTheCommandUnchanged) {
  TempDir dir;
  const std::string marker = dir / "ran";
  // No text may contain a NUL byte, since popen takes the command as a C string.
  const std::vector<std::string> texts = {
      "",
      " ",
      "plain",
      "two words",
      "tab\there",
      "line\nbreak",
      "'",
      "''",
      "\\'",
      "end\\",
      "\"double\"",
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "; touch " + marker,
      "| touch " + marker,
      "&& touch " + marker + " #",
      "${IFS}*?[a]{b,c}!<>&",
      "\xc3\xa9t\xc3\xa9\x01\x7f\xff",
      "A=1",
      "=x",
  };
  for (const std::string& text : texts) {
    const std::string out = dir / "out";
    for (auto quote : {shell_quote, shell_operand}) {
      // printf repeats its format for each argument, so a split "two words" would give
      // "two|words|" instead of "two words|". The output path goes in unquoted and must stay free
      // of shell characters.
      const std::string command = "printf '%s|' " + quote(text) + " > " + out;
      std::FILE* pipe = ::popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      // pclose waits for the shell to end, so the output is complete before it is read.
      const int status = ::pclose(pipe);
      // Stops here on failure, as the file could still hold the previous round's output.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "command: " << command;
      EXPECT_EQ(read_file(out), text + "|") << "command: " << command;
    }
  }
  // The marker appears if the shell ran any of the embedded touch commands, under either quoting
  // function.
  EXPECT_FALSE(lexists(marker));
}

}  // namespace
