# The error reports of this build: the tool's installation and what the
# flows' error handlers rely on.
ziradizi_unit_test(updates_error_report_tests
  SOURCES tests/error_report_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES updates core)
