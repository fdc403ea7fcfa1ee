// ReportTail: what the code under test added to the error-report buffer
// since the tail was made. Shared by the tests of the installers that write
// error-report lines.

#ifndef ZIRADIZI_ERROR_REPORTS_TESTS_REPORT_TAIL_H
#define ZIRADIZI_ERROR_REPORTS_TESTS_REPORT_TAIL_H

#include <cstddef>
#include <string>

#include "error_reports/error_report_stream.h"

namespace report_test {

class ReportTail {
 public:
  ReportTail() : start_(errorReportText().size()) {}
  std::string text() const { return errorReportText().substr(start_); }

 private:
  std::size_t start_;
};

}  // namespace report_test

#endif
