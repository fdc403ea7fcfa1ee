#include <gtest/gtest.h>

#include "core/tests/test_support.h"
#include "updates/error_report.h"

namespace {

// The flows call installErrorReportTool just before the packages are
// installed. This build carries no tool: the call must log why at level 2
// and let the installation go on.
TEST(ErrorReportToolTest, AMissingToolIsLoggedAndTheInstallationGoesOn) {
  core_test::LogTail log;
  EXPECT_NO_THROW(installErrorReportTool());
  EXPECT_NE(std::string::npos,
            log.text().find("Unknown error occured while trying to install error report utility.\n"))
      << log.text();
}

}  // namespace
