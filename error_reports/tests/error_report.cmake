# Error reports and the feedback consent, through the seams of the fixed
# paths (the tool, its second name, the consent markers).
ziradizi_unit_test(updates_error_report_tests
  SOURCES tests/error_report_test.cpp
  USES error_reports core)
