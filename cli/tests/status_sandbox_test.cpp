// The status answer and the status report over the real shared status
// record. They use the fixed lock file and segment key, so every case runs
// in a sandbox of its own (see status.cmake).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "core/lock.h"
#include "core/progress.h"
#include "cli/status_reporter.h"
#include "cli/status_server/request_answer.h"
#include "messages/messages.h"
#include "services/reporter.h"
#include "tests/sandbox/in_sandbox.h"

namespace {

// Expected answers are compared as whole strings, so a change of wording, quoting or spacing in
// the server's XML breaks these cases.
const char kParseError[] = "<error text=\"error parse request\" />";
const char kNoCookie[] = "<error text=\"not specified secure cookie in request\" />";
const char kWrongCookie[] = "<error text=\"secure cookie don't match\" />";
// The answer for a record nobody has written to: neither a finished nor a failed attribute, but
// both elements present with zeros and empty strings.
const char kFreshProgress[] =
    "<progress><stage stage=\"0\" stage_n=\"0\" id=\"\" title=\"\" />"
    "<step step=\"0\" step_n=\"0\" id=\"\" title=\"\" /></progress>";
const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

// The record of a run that failed in stage 4 at step 2 of 5.
void write_failed_run() {
  // The 5 given here comes back as step_n. Each later step call raises the step number by one, so
  // two calls give step 2 of 5.
  Progress::stage(Progress::kInst, 5);
  Progress::step("first", "Installing w");
  Progress::step("second", "Installing x");
  Progress::fail("boom");
}

// The fixture resets only static state of this process. It does not clear the shared record, so a
// case expecting a fresh one depends on its own sandbox.
class StatusRecordTest : public ::testing::Test {
 protected:
  StatusRecordTest() {
    Reporter::xml_output = false;
    Reporter::status_prefix.clear();
    status_server::clearStopRequest();
  }
  ~StatusRecordTest() override {
    Reporter::xml_output = false;
    Reporter::status_prefix.clear();
  }

  // Printing is not passive: on a finished record, put also tries to stop the status server.
  static std::string print(const StatusReporter& report) {
    std::ostringstream out;
    report.put(out);
    return out.str();
  }
};

TEST_F(StatusRecordTest, AnswersCheckTheCookie) {
  Progress::setCookie("abc");
  struct Case {
    const char* request;
    const char* answer;
  };
  // The rows show the order of the checks: parsing, then presence of the cookie, then its value.
  // An empty cookie counts as present but wrong. "ab" and "abcd" are a shortened and a lengthened
  // "abc", so a comparison of prefixes would fail here.
  const Case cases[] = {
      {"", kParseError},
      {"   \n", kParseError},
      {"<status", kParseError},
      {"<status/>", kNoCookie},
      {"<?xml version=\"1.0\"?>", kNoCookie},  // well-formed, but no element
      {"<!-- only a comment -->", kNoCookie},
      {"<status other=\"abc\"/>", kNoCookie},
      {"<status cookie=\"\"/>", kWrongCookie},
      {"<status cookie=\"abd\"/>", kWrongCookie},
      {"<status cookie=\"ab\"/>", kWrongCookie},
      {"<status cookie=\"abcd\"/>", kWrongCookie},
      {"<status cookie=\"ABC\"/>", kWrongCookie},
      {"<status><inner cookie=\"abc\"/></status>", kNoCookie},  // only the first element counts
      {"<status cookie=\"abc\"/>", kFreshProgress},
      {"<anything cookie='abc'>text</anything>", kFreshProgress},
  };
  for (const Case& c : cases) EXPECT_EQ(answerStatusRequest(c.request), c.answer) << c.request;
  EXPECT_FALSE(status_server::stopRequested());
}

TEST_F(StatusRecordTest, WithoutCookieEveryWellFormedRequestIsAnswered) {
  // With no cookie in the record, a missing one and an arbitrary one are both accepted; only the
  // parse check remains.
  EXPECT_EQ(answerStatusRequest("<status/>"), kFreshProgress);
  EXPECT_EQ(answerStatusRequest("<status cookie=\"whatever\"/>"), kFreshProgress);
  EXPECT_EQ(answerStatusRequest(""), kParseError);
  EXPECT_EQ(answerStatusRequest("not xml"), kParseError);
}

TEST_F(StatusRecordTest, FailedRunIsAnsweredAndStopsTheServer) {
  write_failed_run();
  // Recording the failure does not raise the stop flag; giving out the answer does.
  EXPECT_FALSE(status_server::stopRequested());
  EXPECT_EQ(
      answerStatusRequest("<status/>"),
      "<progress finished=\"true\" failed=\"true\"><error>boom</error>"
      "<stage stage=\"4\" stage_n=\"4\" id=\"inst\" title=\"Starting installation of packages\" />"
      "<step step=\"2\" step_n=\"5\" id=\"second\" title=\"Installing x\" /></progress>");
  EXPECT_TRUE(status_server::stopRequested());
}

TEST_F(StatusRecordTest, OnlyAFinishedRunStopsTheServer) {
  Progress::stage(Progress::kDownload, 3);
  Progress::step("dl", "Downloading");
  const std::string running = answerStatusRequest("<status/>");
  EXPECT_EQ(running.find("finished"), std::string::npos) << running;
  EXPECT_FALSE(status_server::stopRequested());

  // A request refused for its cookie does not stop the server either.
  Progress::finish();
  // Set after the run has finished, so that the refusal alone keeps the stop flag down.
  Progress::setCookie("abc");
  EXPECT_EQ(answerStatusRequest("<status/>"), kNoCookie);
  EXPECT_FALSE(status_server::stopRequested());

  const std::string finished = answerStatusRequest("<status cookie=\"abc\"/>");
  // Position 0 means the answer starts with this text, which also proves that no failed attribute
  // or error element comes before the stage.
  EXPECT_EQ(finished.find("<progress finished=\"true\"><stage stage=\"3\""), 0u) << finished;
  EXPECT_TRUE(status_server::stopRequested());
}

TEST_F(StatusRecordTest, ReportOfAFreshMachineCreatesTheSegment) {
  EXPECT_EQ(print(StatusReporter(Reporter::STATUS_OK, Messages::getMessage("status_not_locked"))),
            "\nHolvantis Products Installer is not running.\n\n");
  EXPECT_EQ(print(StatusReporter(Reporter::STATUS_BUSY,
                                 Messages::getMessage("status_locked_by_another"))),
            "\nBUSY: Update operation was locked by another update process.\n\n");

  // Size 0 without IPC_CREAT only looks up an existing segment, so this fails unless the reports
  // above created it.
  int id = ::shmget(StatusShm::kKey, 0, 0);
  ASSERT_GE(id, 0) << "no segment under the status key";
  struct shmid_ds info;
  ASSERT_EQ(::shmctl(id, IPC_STAT, &info), 0);
  // Size and key are written as literals so that a change to the record's layout or to the
  // constant shows up here. Processes find the segment by its key, and shmget fails when asked for
  // more than an existing segment's size.
  EXPECT_EQ(info.shm_segsz, 20564u);
  EXPECT_EQ(StatusShm::kKey, 0x4e7b0);
}

TEST_F(StatusRecordTest, ReportOfAFailedAndOfAFinishedRun) {
  write_failed_run();
  EXPECT_EQ(print(StatusReporter(Reporter::STATUS_OK, Messages::getMessage("status_not_locked"))),
            "\nHolvantis Products Installer is not running.\n\n"
            "Ziradizi failed: boom\n\n"
            "Overall progress: 4/4: - Starting installation of packages\n"
            "Current step: 2/5: - Installing x\n");

  // The record still holds the failed run. The next report must show no "boom" and step 1 of 2,
  // not 3, so the calls for a new run have to clear the old error and step count.
  Progress::stage(Progress::kPrep, 2);
  Progress::step("prep", "Preparing");
  Progress::finish();
  EXPECT_EQ(print(StatusReporter(Reporter::STATUS_BUSY, "busy text")),
            "\nBUSY: busy text\n\n"
            "Ziradizi finished. \n\n"
            "Overall progress: 1/4: - Preparing the system\n"
            "Current step: 1/2: - Preparing\n");
}

TEST_F(StatusRecordTest, ReportStaysSilentAboutStageZero) {
  // Stage 0 with steps: still no progress lines.
  Progress::stage(Progress::kInit, 3);
  Progress::step("s", "Something");
  EXPECT_EQ(print(StatusReporter(Reporter::STATUS_OK, "msg")), "\nmsg\n\n");
}

TEST_F(StatusRecordTest, ReportAsXmlHasTheProgressElementInEveryStage) {
  Reporter::xml_output = true;
  // The prefix goes directly before the status word, so "query_" and "ok" give "query_ok".
  Reporter::status_prefix = "query_";
  EXPECT_EQ(
      print(StatusReporter(Reporter::STATUS_OK, "Holvantis Products Installer is not running.")),
      std::string(kXmlHead) +
          "<ziradizi status=\"query_ok\" error_message=\"Holvantis Products Installer is not "
          "running.\">" +
          kFreshProgress + "</ziradizi>\n");

  write_failed_run();
  EXPECT_EQ(print(StatusReporter(Reporter::STATUS_BUSY, "locked")),
            std::string(kXmlHead) +
                "<ziradizi status=\"query_busy\" error_message=\"locked\">"
                "<progress finished=\"true\" failed=\"true\"><error>boom</error>"
                "<stage stage=\"4\" stage_n=\"4\" id=\"inst\" title=\"Starting installation of "
                "packages\" />"
                "<step step=\"2\" step_n=\"5\" id=\"second\" title=\"Installing x\" /></progress>"
                "</ziradizi>\n");
}

TEST_F(StatusRecordTest, ReportOfAFinishedRunSignalsNoOneForASlotHolderWithoutProcessId) {
  // Without the sandbox a faulty stop would signal every process of the
  // machine.
  ASSERT_TRUE(sandbox::in_sandbox()) << "this test runs only inside tests/sandbox/run-in-sandbox";

  // Slot 1 held through an open-file-description lock, as anyone who can
  // open the lock file may take it: the kernel names no process for such a
  // holder, and Lock::test gives -1.
  const int fd = ::open(Lock::kPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // Zeroing also sets l_pid to 0, which F_OFD_SETLK requires.
  struct flock hold = {};
  hold.l_type = F_WRLCK;
  hold.l_whence = SEEK_SET;
  // Slot 1 is the single byte at offset 1 of the lock file.
  hold.l_start = 1;
  hold.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &hold), 0);
  // The lock belongs to the open file description, so it conflicts even with a test from this same
  // process. Passed to kill, -1 would mean every process the caller may signal.
  ASSERT_EQ(Lock::test(1), -1);

  // A process that has nothing to do with the status server.
  const pid_t bystander = ::fork();
  ASSERT_GE(bystander, 0);
  if (bystander == 0) {
    // pause returns after a handled signal, hence the loop; the child must never run on into the
    // test code.
    for (;;) ::pause();
  }

  // The report of a finished run stops "the server": the holder of slot 1.
  Progress::finish();
  EXPECT_EQ(print(StatusReporter(Reporter::STATUS_OK, "msg")), "\nmsg\n\nZiradizi finished. \n\n");

  ::usleep(300 * 1000);
  int status = 0;
  // With WNOHANG, 0 means the child is still running; its process id would mean it has ended.
  EXPECT_EQ(::waitpid(bystander, &status, WNOHANG), 0)
      << "the bystander ended, signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  ::kill(bystander, SIGKILL);
  ::waitpid(bystander, &status, 0);
  ::close(fd);
}

}  // namespace
