#include "updates/error_report.h"

#include <exception>

#include "common/not_available.h"
#include "core/log/log.h"

void setVersionBanner(const std::string& /*version*/, const std::string& /*buildDate*/,
                      int /*revision*/) {
  // No error report is sent by this build, so the banner has no reader.
}

void installErrorReportTool() {
  // The tool's failures must not stop the installation that follows.
  try {
    not_available("The error-report tool");
  } catch (const std::exception& e) {
    LogStream(2) << "Error occured while trying to install error report utility: " << e.what()
                 << "\n";
  } catch (...) {
    LogStream(2) << "Unknown error occured while trying to install error report utility."
                 << "\n";
  }
}

void sendErrorReport(const std::string& /*text*/) {
  // No error-report tool is carried by this build.
}

void setFeedbackAgreed() {
  // No error report is sent by this build, so nothing reads the consent.
}

void setFeedbackEnabled(bool /*enable*/) { not_available("setFeedbackEnabled"); }
