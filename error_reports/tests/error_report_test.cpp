// Error reports and the feedback consent, through the seams of the fixed
// paths: the tool, its second name and the consent markers live in a
// scratch directory, and the tool written is a small shell stand-in that
// keeps the report it is given.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "error_reports/error_report.h"
#include "error_reports/feedback_allowed.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Keeps its standard input in $REPORT_OUT, whole or not at all, and only
// when called with the one argument "install".
const char kStandIn[] =
    "#!/bin/sh\n"
    "[ \"$#\" = 1 ] && [ \"$1\" = install ] || exit 2\n"
    "cat >\"$REPORT_OUT.part\" && mv \"$REPORT_OUT.part\" \"$REPORT_OUT\"\n";

const char kBanner[] = "Ziradizi 3.10.1 (built on 2011-09-29 09:16 svn rev. 303666)";

// Waits (bounded) until the file exists, and gives its content.
std::string awaitFile(const std::string& path) {
  const auto limit = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::seconds(10));
  while (!core_test::lexists(path)) {
    if (std::chrono::steady_clock::now() > limit) {
      ADD_FAILURE() << "no file " << path << " in time";
      return "";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return core_test::read_file(path);
}

// The error whose messages are `newest` over `oldest`.
error twoMessages(const std::string& newest, const std::string& oldest) {
  error e(4, 1, 1, 2);
  e << oldest;
  e.pushMessage(0, 0, 0, 0) << newest;
  return e;
}

class ErrorReports : public ::testing::Test {
 protected:
  ErrorReports() : reportOut_("REPORT_OUT", dir_ / "report.txt") {}

  void SetUp() override {
    ASSERT_EQ(0, ::mkdir((dir_ / "admin").c_str(), 0755));
    tool_ = dir_ / "admin/bin/send-error-report";
    secondName_ = dir_ / "admin/sbin/send-error-report";
    consent_ = dir_ / "consent";
    error_report_testing::setToolPaths(tool_, secondName_);
    error_report_testing::setToolImage(kStandIn);
    error_report_testing::setConsentDirectory(consent_);
    error_report_testing::resetProcessState();
    setVersionBanner("3.10.1", "2011-09-29 09:16", 303666);
    setCommandLine({"zedeviduv_ozozirovi", "--source", "/x"});
    setFeedbackAllowed(true);
    setFeedbackAgreed();
    takeErrorReportText();
  }

  void TearDown() override {
    error_report_testing::setToolPaths("", "");
    error_report_testing::setToolImage("");
    error_report_testing::setConsentDirectory("");
    error_report_testing::resetProcessState();
    setFeedbackAllowed(false);
    setCommandLine({});
    takeErrorReportText();
  }

  std::string report() { return awaitFile(dir_ / "report.txt"); }

  core_test::TempDir dir_;
  core_test::ScopedEnv reportOut_;
  std::string tool_;
  std::string secondName_;
  std::string consent_;
};

// The consent over its three inputs: whether the loaded builds allow
// feedback, the markers the user left, and this run's own agreement.
TEST_F(ErrorReports, ConsentFollowsAllowedMarkersAndAgreement) {
  struct Case {
    bool allowed;
    bool enabledMarker;
    bool disabledMarker;
    bool agreed;
    int state;
    bool send;
  };
  const Case cases[] = {
      // No marker: only this run's agreement sends.
      {true, false, false, true, kFeedbackUnknown, true},
      {true, false, false, false, kFeedbackUnknown, false},
      // The user's choice, whatever this run says.
      {true, true, false, false, kFeedbackEnabled, true},
      {true, false, true, true, kFeedbackDisabled, false},
      // Both markers: the disabled one wins.
      {true, true, true, true, kFeedbackDisabled, false},
      // Builds that do not allow feedback: nothing is ever sent.
      {false, true, false, true, kFeedbackEnabled, false},
      {false, false, false, true, kFeedbackUnknown, false},
  };
  ASSERT_EQ(0, ::mkdir(consent_.c_str(), 0755));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "allowed " << c.allowed << " enabled " << c.enabledMarker
                                    << " disabled " << c.disabledMarker << " agreed " << c.agreed);
    ::unlink((consent_ + "/feedback-enabled").c_str());
    ::unlink((consent_ + "/feedback-disabled").c_str());
    if (c.enabledMarker) core_test::write_file(consent_ + "/feedback-enabled", "");
    if (c.disabledMarker) core_test::write_file(consent_ + "/feedback-disabled", "");
    error_report_testing::resetProcessState();
    if (c.agreed) setFeedbackAgreed();
    setFeedbackAllowed(c.allowed);
    EXPECT_EQ(c.state, getFeedbackState());
    EXPECT_EQ(c.state == kFeedbackUnknown, isFeedbackStateUnknown());
    EXPECT_EQ(c.state == kFeedbackEnabled, isFeedbackEnabled());
    EXPECT_EQ(c.send, canSendErrorReports());
  }
}

// The user's lasting choice leaves exactly one marker, empty and private,
// whatever was there before; the directory is made when missing.
TEST_F(ErrorReports, StoringTheChoiceLeavesOneMarker) {
  consent_ = dir_ / "var/holvantis";
  error_report_testing::setConsentDirectory(consent_);
  auto markers = [&] {
    return core_test::command_output("cd '" + consent_ + "' && ls -A | tr '\\n' ' '");
  };

  setFeedbackEnabled(true);
  EXPECT_EQ("feedback-enabled ", markers());
  EXPECT_EQ(0755u, core_test::mode_of(consent_));

  core_test::write_file(consent_ + "/feedback-disabled", "old");
  ::chmod((consent_ + "/feedback-enabled").c_str(), 0644);
  core_test::write_file(consent_ + "/feedback-enabled", "old");
  setFeedbackEnabled(true);
  EXPECT_EQ("feedback-enabled ", markers());
  EXPECT_EQ("", core_test::read_file(consent_ + "/feedback-enabled"));
  EXPECT_EQ(0600u, core_test::mode_of(consent_ + "/feedback-enabled"));
  EXPECT_EQ(kFeedbackEnabled, getFeedbackState());

  core_test::write_file(consent_ + "/feedback-disabled", "old");
  setFeedbackEnabled(false);
  EXPECT_EQ("feedback-disabled ", markers());
  EXPECT_EQ("", core_test::read_file(consent_ + "/feedback-disabled"));
  EXPECT_EQ(0600u, core_test::mode_of(consent_ + "/feedback-disabled"));
  EXPECT_EQ(kFeedbackDisabled, getFeedbackState());
}

TEST_F(ErrorReports, AChoiceThatCannotBeStoredFailsAndChangesNothing) {
  core_test::write_file(consent_, "a file\n");
  for (const bool enable : {true, false}) {
    SCOPED_TRACE(enable);
    const auto failure = core_test::thrown_error([&] { setFeedbackEnabled(enable); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ("Failed to open the file " + consent_ +
                  (enable ? "/feedback-enabled" : "/feedback-disabled") +
                  " for writing: Not a directory.\n",
              failure->getText());
    EXPECT_EQ("a file\n", core_test::read_file(consent_));
  }
}

// The report: the error's messages newest first, an empty line, the banner,
// the arguments each followed by a blank, an empty line, then the lines of
// the buffer, those of level -1 too, which the log never sees.
TEST_F(ErrorReports, AReportHoldsSummaryBannerArgumentsAndTheLines) {
  core_test::LogTail log;
  ErrorReportStream(-1) << "report-only line" << std::endl;
  ErrorReportStream(1) << "Return code: " << 3 << std::endl;
  sendErrorReport(twoMessages("B", "A").getText());
  EXPECT_EQ(std::string("B\nA\n\n") + kBanner +
                "\nzedeviduv_ozozirovi --source /x \n\nreport-only line\nReturn code: 3\n",
            report());
  EXPECT_EQ("", errorReportText());
  EXPECT_THAT(log.text(), HasSubstr("Return code: 3\n"));
  EXPECT_THAT(log.text(), Not(HasSubstr("report-only line")));
}

// What the tool gets is masked whole: the summary, the command line and a
// URL whose parts were written as separate pieces of a line.
TEST_F(ErrorReports, TheReportSentHasNoUrlPassword) {
  setCommandLine({"zedeviduv_ozozirovi", "--source", "http://zz:S3cr/et@h:9/p.inf3"});
  ErrorReportStream(-1) << "Get " << "http://u:" << "hush@m/x" << std::endl;
  sendErrorReport("Cannot parse /m/http_/zz_S3cret@h_9/t.inf3\n");
  EXPECT_EQ(std::string("Cannot parse /m/http_/zz_***@h_9/t.inf3\n\n") + kBanner +
                "\nzedeviduv_ozozirovi --source http://zz:***@h:9/p.inf3 \n\nGet http://u:***@m/x\n",
            report());
}

// A process that fails again (the web interface lives on) reports only the
// lines since the previous report, through the tool it wrote once.
TEST_F(ErrorReports, ASecondFailureSendsOnlyItsOwnLinesThroughTheSameTool) {
  ErrorReportStream(-1) << "first run" << std::endl;
  sendErrorReport("first\n");
  EXPECT_THAT(report(), HasSubstr("\n\nfirst run\n"));
  struct stat written;
  ASSERT_EQ(0, ::lstat(tool_.c_str(), &written));
  ::unlink((dir_ / "report.txt").c_str());

  ErrorReportStream(-1) << "second run" << std::endl;
  sendErrorReport("second\n");
  const std::string second = report();
  EXPECT_THAT(second, HasSubstr("second\n\n"));
  EXPECT_THAT(second, HasSubstr("\n\nsecond run\n"));
  EXPECT_THAT(second, Not(HasSubstr("first")));
  struct stat again;
  ASSERT_EQ(0, ::lstat(tool_.c_str(), &again));
  EXPECT_EQ(written.st_ino, again.st_ino) << "the tool was written again";
}

// Nothing to say, or no consent: nothing is started, no tool is written, and
// the buffer is emptied all the same.
TEST_F(ErrorReports, NoLinesOrNoConsentSendNothingAndEmptyTheBuffer) {
  sendErrorReport("nothing collected\n");
  EXPECT_FALSE(core_test::lexists(tool_));

  setFeedbackAllowed(false);
  ErrorReportStream(-1) << "not allowed" << std::endl;
  sendErrorReport("not allowed\n");
  EXPECT_FALSE(core_test::lexists(tool_));
  EXPECT_EQ("", errorReportText());
}

// Before the installation: the tool as the carried image, root's and
// executable by root alone, its second name a relative link, and the
// SELinux type asked for.
TEST_F(ErrorReports, InstallingWritesTheToolAndItsSecondName) {
  core_test::LogTail log;
  installErrorReportTool();
  EXPECT_EQ(kStandIn, core_test::read_file(tool_));
  struct stat st;
  ASSERT_EQ(0, ::lstat(tool_.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(0700u, st.st_mode & 07777);
  char target[256] = "";
  ASSERT_GT(::readlink(secondName_.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ("../bin/send-error-report", target);
  EXPECT_THAT(log.text(),
              HasSubstr("Execute command chcon system_u:object_r:bin_t:s0 " + tool_ + "\n"));
  EXPECT_THAT(log.text(), Not(HasSubstr("error report utility")));
}

TEST_F(ErrorReports, AToolThatCannotBeInstalledIsLoggedAndTheRunGoesOn) {
  core_test::write_file(dir_ / "admin/bin", "not a directory\n");
  core_test::LogTail log;
  EXPECT_NO_THROW(installErrorReportTool());
  EXPECT_THAT(log.text(),
              HasSubstr("Error occured while trying to install error report utility: "));
  EXPECT_THAT(log.text(), HasSubstr("/admin/bin"));
  EXPECT_EQ("not a directory\n", core_test::read_file(dir_ / "admin/bin"));
}

// What stands at the tool's path when a report is due must be the carried
// tool in a directory only root can change; otherwise nothing is started.
// A link planted before the tool is written is replaced, its target left
// alone.
TEST_F(ErrorReports, OnlyTheCarriedToolIsStarted) {
  const std::string refused =
      "Error occured while trying to analyse error report: the error-report tool at " + tool_ +
      " is not the one this installer carries; not started\n";
  struct Case {
    const char* what;
    std::string (*tamper)(const std::string& tool);  // the text of a planted file, if any
    bool sent;
  };
  const Case cases[] = {
      {"untouched", [](const std::string&) { return std::string(); }, true},
      {"one byte changed",
       [](const std::string& tool) {
         std::string text = core_test::read_file(tool);
         text[text.size() - 2] = 'X';
         core_test::write_file(tool, text);
         return std::string();
       },
       false},
      {"a group-writable directory",
       [](const std::string& tool) {
         ::chmod(tool.substr(0, tool.rfind('/')).c_str(), 0775);
         return std::string();
       },
       false},
      {"a tool others may write",
       [](const std::string& tool) {
         ::chmod(tool.c_str(), 0702);
         return std::string();
       },
       false},
      {"a link to a copy of the tool",
       [](const std::string& tool) {
         const std::string copy = tool + ".copy";
         core_test::write_file(copy, kStandIn);
         ::unlink(tool.c_str());
         if (::symlink(copy.c_str(), tool.c_str()) != 0) ADD_FAILURE() << "symlink";
         return std::string();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core_test::LogTail log;
    ::unlink((dir_ / "report.txt").c_str());
    error_report_testing::resetProcessState();
    setFeedbackAgreed();
    installErrorReportTool();
    c.tamper(tool_);
    ErrorReportStream(-1) << "line" << std::endl;
    sendErrorReport("summary\n");
    EXPECT_EQ("", errorReportText());
    if (c.sent) {
      EXPECT_THAT(report(), HasSubstr("summary\n"));
      EXPECT_THAT(log.text(), Not(HasSubstr("analyse error report")));
    } else {
      EXPECT_THAT(log.text(), HasSubstr(refused));
    }
    ::chmod((dir_ / "admin/bin").c_str(), 0755);
    ::unlink(tool_.c_str());
  }
}

TEST_F(ErrorReports, APlantedLinkIsReplacedAndItsTargetLeftAlone) {
  ASSERT_EQ(0, ::mkdir((dir_ / "admin/bin").c_str(), 0755));
  const std::string victim = dir_ / "victim";
  core_test::write_file(victim, "keep me\n");
  ASSERT_EQ(0, ::symlink(victim.c_str(), tool_.c_str()));
  installErrorReportTool();
  EXPECT_EQ("keep me\n", core_test::read_file(victim));
  struct stat st;
  ASSERT_EQ(0, ::lstat(tool_.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ErrorReportStream(-1) << "line" << std::endl;
  sendErrorReport("summary\n");
  EXPECT_THAT(report(), HasSubstr("summary\n"));
}

}  // namespace
