#include "updates/error_report.h"

#include "common/not_available.h"

void setVersionBanner(const std::string& /*version*/, const std::string& /*buildDate*/,
                      int /*revision*/) {
  // No error report is kept by this build, so the banner has no reader.
}

ErrorReportStream& ErrorReportStream::write(const std::string& /*text*/) {
  // No error report is kept by this build.
  return *this;
}

void sendErrorReport(const std::string& /*text*/) {
  // No error-report tool is carried by this build.
}

void setFeedbackAgreed() {
  // No error report is kept by this build, so nothing reads the consent.
}

void setFeedbackEnabled(bool /*enable*/) { not_available("setFeedbackEnabled"); }
