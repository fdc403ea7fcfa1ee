#ifndef ZIRADIZI_ERROR_REPORTS_ERROR_REPORT_H
#define ZIRADIZI_ERROR_REPORTS_ERROR_REPORT_H

// Error reports: the in-memory report of a failed run, sent through the
// panel's error-report tool when the user's feedback consent allows it.
//
// The report lines and their buffer (ErrorReportStream) are in
// error_report_stream.h; this header re-exports them for the flows.
//
// The tool is a small program of our own that the installer carries as
// data (see send_error_report/); it is written to
// "/usr/local/trv/admin/bin/send-error-report" at most once per process, by
// a private temporary file renamed over the path, and started only when the
// file there is still exactly the carried one, root's and not writable by
// others.
//
// Consent: the loaded build descriptions allow feedback at all
// (setFeedbackAllowed, error_reports/feedback_allowed.h); the user's
// lasting choice is one of the markers "/var/holvantis/feedback-enabled" and
// "/var/holvantis/feedback-disabled" (the disabled one wins); a command-line
// run agrees for itself while the user has not chosen (setFeedbackAgreed).

#include <string>
#include <vector>

#include "error_reports/error_report_stream.h"

// Keeps the banner of the reports: "Ziradizi <version> (built on <date> svn
// rev. <revision>)". main calls it first.
void setVersionBanner(const std::string& version, const std::string& buildDate, int revision);

// Keeps the run's arguments as the reports show them; the caller masks the
// secrets among them first.
void setCommandLine(const std::vector<std::string>& arguments);
// Every kept argument, each followed by one blank; "" when none were kept.
std::string getCommandLineText();

// Writes the tool once per process and returns its path. The parent
// directories are made first: their failure throws the file-system
// library's exception and the tool counts as not written. A failure to
// write the file itself leaves no partial file and only counts as written
// (a later send refuses what stands at the path).
std::string writeErrorReportTool();

// Writes the tool and its second name, the symbolic link
// "/usr/local/trv/admin/sbin/send-error-report" -> "../bin/send-error-report",
// before the packages are installed. Never throws: a failure is logged at
// level 2 and the installation goes on.
void installErrorReportTool();

// When the consent allows it and the buffer holds lines, starts the tool
// with the report on its standard input: the summary (the error's text),
// "\n", the banner, "\n", the command line text, "\n\n", the buffer, the
// whole with the passwords of its URLs masked (maskUrlPasswords). Does
// not wait for the tool. The buffer is emptied in every case. Never throws:
// a failure is logged at level 2.
void sendErrorReport(const std::string& summary);

// This run agrees to send reports while the user has not chosen.
void setFeedbackAgreed();
// Stores the user's lasting choice as the one marker left (mode 0600),
// creating "/var/holvantis" when missing. Failures of the file operations
// pass as their `error`.
void setFeedbackEnabled(bool enable);

enum { kFeedbackEnabled = 0, kFeedbackDisabled = 1, kFeedbackUnknown = 2 };
// 1 when the disabled marker exists, else 0 when the enabled one exists,
// else 2.
int getFeedbackState();
bool isFeedbackStateUnknown();
bool isFeedbackEnabled();
// Whether a report may be sent: allowed, and either enabled or unknown with
// this run's agreement.
bool canSendErrorReports();

// Seams for the tests, so that no test writes to the fixed paths; the
// program never calls them.
namespace error_report_testing {
// The tool's path and its second name (empty: the product's paths). The
// link's text stays "../bin/send-error-report".
void setToolPaths(const std::string& tool, const std::string& secondName);
// The image written as the tool (empty: the carried one).
void setToolImage(const std::string& image);
// The directory of the consent markers (empty: "/var/holvantis").
void setConsentDirectory(const std::string& directory);
// Forgets that the tool was written and that this run agreed.
void resetProcessState();
}  // namespace error_report_testing

#endif
