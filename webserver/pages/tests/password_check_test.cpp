// The password check against pam_wrapper's modules. Run by
// password_check_test.sh, which writes the PAM services below into
// $PAM_WRAPPER_SERVICE_DIR and starts this program with libpam_wrapper
// preloaded (pam_wrapper reads its services when the process starts):
//   system-auth, common-auth, other  pam_matrix, passwords "sys-pw",
//                                    "common-pw", "other-pw"
//   echo                             pam_matrix with "echo"
//   verbose                          pam_matrix with "verbose"
//   doubled                          two pam_matrix lines
//   chatty                           pam_chatty num_lines=4 info error, then
//                                    pam_matrix
//   locked                           pam_matrix, and pam_deny for the account
// Every pam_matrix of the last five accepts root with "right-pw". The account
// lines of all but "locked" come from "other" (pam_permit), as on Debian.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "webserver/pages/password_check.h"

namespace {

// The search resumes one character after the start of a match, so overlapping matches would each
// count.
int countOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The files are empty because only their presence decides: system-auth wins over common-auth when
// both exist, and "other" is taken when neither does. The rules PAM applies come from the
// wrapper's service directory, not from these files.
TEST(PasswordCheckTest, ServiceChoiceByTheFilesOfTheDirectory) {
  core_test::TempDir both, common, neither;
  core_test::write_file(both / "system-auth", "");
  core_test::write_file(both / "common-auth", "");
  core_test::write_file(common / "common-auth", "");
  struct Case {
    // Refers to a directory declared at the top of the test, which outlives the list of cases.
    const core_test::TempDir& dir;
    std::string service;
    std::string password;
  };
  for (const Case& c : std::vector<Case>{{both, "system-auth", "sys-pw"},
                                         {common, "common-auth", "common-pw"},
                                         {neither, "other", "other-pw"}}) {
    SCOPED_TRACE(c.service);
    EXPECT_EQ(pamServiceFor(c.dir.path()), c.service);
    // The service's own password succeeds, so the service really was used.
    EXPECT_TRUE(checkPassword("root", c.password.c_str(), c.dir.path()));
    core_test::LogTail log;
    EXPECT_FALSE(checkPassword("root", "wrong-pw", c.dir.path()));
    // The failure line names the service, a second proof of which one was asked. The text is
    // matched letter by letter, spelling included.
    EXPECT_NE(log.text().find("DEBUG: pam_authenticate failed. facilyty=" + c.service + ": "),
              std::string::npos)
        << log.text();
  }
}

// "echo" refuses even the right password: its module prompts with echo on, and the conversation
// leaves such prompts unanswered. "chatty" shows that messages before the prompt don't disturb the
// answer, and "locked" that a right password alone isn't enough.
TEST(PasswordCheckTest, ModuleTable) {
  struct Case {
    const char* service;
    const char* password;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{{"doubled", "right-pw", true},
                                         {"doubled", "wrong-pw", false},
                                         {"echo", "right-pw", false},
                                         {"chatty", "right-pw", true},
                                         {"locked", "right-pw", false},
                                         {"locked", "wrong-pw", false}}) {
    EXPECT_EQ(checkPasswordWithService("root", c.password, c.service), c.accepted)
        << c.service << " " << c.password;
  }
}

// One refused and one accepted check share the log, so a count of 1 also shows that success writes
// no such line. The 7 is PAM_AUTH_ERR in Linux-PAM. Neither the refused nor the accepted password
// may appear.
TEST(PasswordCheckTest, WrongPasswordLogsOneDebugLineAndNoPassword) {
  core_test::LogTail log;
  EXPECT_FALSE(checkPasswordWithService("root", "typed-secret-1", "doubled"));
  EXPECT_TRUE(checkPasswordWithService("root", "right-pw", "doubled"));
  const std::string text = log.text();
  EXPECT_EQ(countOf(text, "DEBUG: pam_authenticate failed. facilyty=doubled: 7 - "), 1) << text;
  EXPECT_EQ(text.find("typed-secret-1"), std::string::npos);
  EXPECT_EQ(text.find("right-pw"), std::string::npos);
}

// The right password passes pam_authenticate, so the refusal has to come from the account step
// that follows, and the log must name only that step.
TEST(PasswordCheckTest, BarredAccountFailsAfterTheRightPassword) {
  core_test::LogTail log;
  EXPECT_FALSE(checkPasswordWithService("root", "right-pw", "locked"));
  const std::string text = log.text();
  EXPECT_EQ(countOf(text, "DEBUG: pam_acct_mgmt failed. facilyty=locked: "), 1) << text;
  EXPECT_EQ(text.find("pam_authenticate failed"), std::string::npos) << text;
  EXPECT_EQ(text.find("right-pw"), std::string::npos);
}

TEST(PasswordCheckTest, ModuleMessagesGoToTheLog) {
  {
    core_test::LogTail log;
    EXPECT_TRUE(checkPasswordWithService("root", "right-pw", "chatty"));
    // num_lines=4 with both info and error gives four messages of each style; info goes out as a
    // Notice and error as an ERROR.
    EXPECT_EQ(countOf(log.text(), "Notice: PAM Message: "), 4) << log.text();
    EXPECT_EQ(countOf(log.text(), "ERROR: PAM Error: "), 4) << log.text();
  }
  core_test::LogTail verbose;
  // The result is ignored because only the log matters here, and a message at either level is
  // enough.
  checkPasswordWithService("root", "wrong-pw", "verbose");
  const std::string text = verbose.text();
  EXPECT_TRUE(text.find("Notice: PAM Message: ") != std::string::npos ||
              text.find("ERROR: PAM Error: ") != std::string::npos)
      << text;
}

// Needs a process running as root. A different case or a trailing space makes another name, and
// null is answered with false.
TEST(PasswordCheckTest, OnlyTheRunningUserByteForByte) {
  EXPECT_EQ(runningUserName(), "root");
  EXPECT_TRUE(isRunningUser("root"));
  EXPECT_FALSE(isRunningUser("Root"));
  EXPECT_FALSE(isRunningUser("root "));
  EXPECT_FALSE(isRunningUser(nullptr));
}

// A service that can't be started throws instead of returning false, so a caller can tell a broken
// setup from a wrong password.
TEST(PasswordCheckTest, StartFailureThrowsWithServiceAndCode) {
  try {
    checkPasswordWithService("root", "right-pw", "no-such-service");
    FAIL() << "no exception";
  } catch (const error& e) {
    // rfind with position 0 tests only the beginning of the text; the PAM code and message after
    // it are left open.
    EXPECT_EQ(e.getText().rfind("unable to start PAM facility no-such-service: ", 0), 0u)
        << e.getText();
    EXPECT_EQ(e.getClass(), 4);
    EXPECT_EQ(e.getRetry(), 1);
    EXPECT_EQ(e.getSystemState(), 1);
    EXPECT_EQ(e.getSupport(), 3);
  }
}

// The user change can't be undone once all three ids are set, so it happens in a child process,
// which sends the caught error back through a pipe. The user id 54321 must have no password entry.
TEST(PasswordCheckTest, UserWithoutPasswordEntry) {
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    std::string text;
    // Leaving without writing makes the parent read 0 bytes, so a failed user change fails the
    // test at ASSERT_GT. The same happens when runningUserName throws nothing, since text then
    // stays empty.
    if (::setresuid(54321, 54321, 54321) != 0) ::_exit(2);
    try {
      runningUserName();
    } catch (const error& e) {
      text = e.getText() + std::to_string(e.getClass()) + std::to_string(e.getRetry()) +
             std::to_string(e.getSystemState()) + std::to_string(e.getSupport());
    }
    (void)!::write(channel[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  char buffer[256];
  // The parent has closed its own write end by now; otherwise this read would block forever after
  // a child that wrote nothing.
  const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_GT(n, 0);
  // The buffer has no terminator, so the length comes from n. The digits after the newline are
  // class 4, retry 1, system state 1 and support 3.
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
            "Can't get user info for pid=54321\n4113");
}

std::vector<pam_message> messages(const std::vector<int>& styles) {
  std::vector<pam_message> list;
  for (const int style : styles) list.push_back(pam_message{style, "prompt"});
  return list;
}

int converse(const std::vector<int>& styles, const char* password, pam_response** responses) {
  std::vector<pam_message> list = messages(styles);
  std::vector<const pam_message*> pointers;
  // Pointers are taken only after the list is complete, since a later push_back could move the
  // messages. Both vectors must live until pamConversation returns.
  for (const pam_message& m : list) pointers.push_back(&m);
  return pamConversation(static_cast<int>(pointers.size()), pointers.data(), responses,
                         const_cast<char*>(password));
}

TEST(PamConversationTest, StyleTable) {
  // A non-null dummy makes the reset to null visible. It is never dereferenced or freed.
  pam_response* responses = reinterpret_cast<pam_response*>(1);
  // One unsupported style fails the whole call, even after a prompt that could be answered, and no
  // partial answers are handed out.
  EXPECT_EQ(converse({PAM_PROMPT_ECHO_OFF, PAM_RADIO_TYPE}, "pw", &responses), PAM_CONV_ERR);
  EXPECT_EQ(responses, nullptr);
  responses = reinterpret_cast<pam_response*>(1);
  EXPECT_EQ(converse({6}, "pw", &responses), PAM_CONV_ERR);
  EXPECT_EQ(responses, nullptr);

  EXPECT_EQ(converse({}, "pw", &responses), PAM_SUCCESS);
  // Frees whatever the call left there; free accepts null too, so both outcomes are fine for zero
  // messages.
  std::free(responses);
  // A module that only shows a message may give no place for answers.
  EXPECT_EQ(converse({PAM_ERROR_MSG, PAM_PROMPT_ECHO_OFF}, "pw", nullptr), PAM_SUCCESS);

  // Each message has an answer slot at the same index. Only echo-off prompts get a string; the
  // other slots stay null.
  ASSERT_EQ(converse({PAM_PROMPT_ECHO_OFF, PAM_PROMPT_ECHO_ON, PAM_PROMPT_ECHO_OFF, PAM_TEXT_INFO},
                     "", &responses),
            PAM_SUCCESS);
  ASSERT_NE(responses[0].resp, nullptr);
  EXPECT_STREQ(responses[0].resp, "") << "an empty password is an empty answer";
  EXPECT_EQ(responses[1].resp, nullptr);
  EXPECT_STREQ(responses[2].resp, "");
  EXPECT_EQ(responses[3].resp, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(responses[i].resp_retcode, 0);
    // The caller owns each answer string as well as the array. The strings go first, because they
    // are reached through the array.
    std::free(responses[i].resp);
  }
  std::free(responses);
}

}  // namespace
