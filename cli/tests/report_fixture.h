#ifndef ZIRADIZI_DRIVER_TESTS_REPORT_FIXTURE_H
#define ZIRADIZI_DRIVER_TESTS_REPORT_FIXTURE_H

// A fixture for the report tests: text mode without a status prefix,
// English, and a fresh process-wide options object (program name only) over
// an empty temporary home; the reporter and the options are reset again
// after every case.

#include <gtest/gtest.h>

#include <string>

#include "core/tests/test_support.h"
#include "messages/messages.h"
#include "services/options.h"
#include "services/reporter.h"

namespace report_test {

class ReportFixture : public ::testing::Test {
 protected:
  ReportFixture() {
    Messages::setLocale("C");
    resetReporter();
    Options::resetInstance();
    char program[] = "zedeviduv_ozozirovi";
    char* argv[] = {program, nullptr};
    Options::saveArguments(1, argv);
    Options::instance(home_.path());
  }
  ~ReportFixture() override {
    resetReporter();
    Options::resetInstance();
    Options::saveArguments(0, nullptr);
  }

  static void resetReporter() {
    Reporter::xml_output = false;
    Reporter::status_prefix.clear();
  }

  const std::string& home() const { return home_.path(); }

 private:
  core_test::TempDir home_;
};

}  // namespace report_test

#endif
