#ifndef ZIRADIZI_UPDATES_ERROR_REPORT_H
#define ZIRADIZI_UPDATES_ERROR_REPORT_H

// Error reports: the in-memory report of a failed run and its sending
// through the panel's error-report tool when the user allowed it.
//
// The report lines and their buffer (ErrorReportStream) live in
// updates/error_report_lines/, below the installers that write them; this
// header re-exports them for the flows.
//
// This build collects the report but sends nothing: sendErrorReport does
// nothing, the error-report tool is not carried (installErrorReportTool logs
// that it could not be installed and returns), setFeedbackAgreed records
// nothing and the user's lasting choice cannot be stored yet
// (setFeedbackEnabled fails with "setFeedbackEnabled is not available in
// this build.").

#include <string>

#include <boost/format.hpp>

#include "updates/error_report_lines/error_report_stream.h"

// Keeps the banner text (version, build date, revision) for error reports;
// main calls it first.
void setVersionBanner(const std::string& version, const std::string& buildDate, int revision);

// Writes the panel's error-report tool and its second name before the
// packages are installed. Never throws: a failure is logged at level 2 and
// the installation goes on.
void installErrorReportTool();

// Counts as consent to send error reports for this run while the user has
// not decided either way.
void setFeedbackAgreed();

// Records the user's lasting consent (true) or refusal (false) to send error
// reports.
void setFeedbackEnabled(bool enable);

// Sends the error report, with the error's text, when the user allowed it.
void sendErrorReport(const std::string& text);

#endif
