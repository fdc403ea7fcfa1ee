#ifndef ZIRADIZI_UPDATES_ERROR_REPORT_H
#define ZIRADIZI_UPDATES_ERROR_REPORT_H

// Error reports: the in-memory report of a failed run and its sending
// through the panel's error-report tool when the user allowed it.
//
// This build keeps no report and sends nothing: ErrorReportStream writes
// nothing, sendErrorReport does nothing, setFeedbackAgreed records nothing
// (no report exists to read the consent) and the user's lasting choice
// cannot be stored yet (setFeedbackEnabled fails with "setFeedbackEnabled is
// not available in this build.").

#include <string>

#include <boost/format.hpp>

// Keeps the banner text (version, build date, revision) for error reports;
// main calls it first.
void setVersionBanner(const std::string& version, const std::string& buildDate, int revision);

// A stream into the error report with a log level: pieces are logged as
// lines of their own at that level when it is 0 or more (-1: report only).
class ErrorReportStream {
 public:
  explicit ErrorReportStream(int level) : level(level) {}

  // Writes one piece. Never throws.
  ErrorReportStream& write(const std::string& text);

  ErrorReportStream& operator<<(const std::string& text) { return write(text); }
  ErrorReportStream& operator<<(const char* text) { return write(text ? text : ""); }
  ErrorReportStream& operator<<(const boost::format& format) { return write(format.str()); }

  int level;
};

// Counts as consent to send error reports for this run while the user has
// not decided either way.
void setFeedbackAgreed();

// Records the user's lasting consent (true) or refusal (false) to send error
// reports.
void setFeedbackEnabled(bool enable);

// Sends the error report, with the error's text, when the user allowed it.
void sendErrorReport(const std::string& text);

#endif
