# Report lines: what reaches the log and the buffer, and concurrent writers.
ziradizi_unit_test(updates_error_report_lines_tests
  SOURCES tests/error_report_stream_test.cpp
  USES error_reports core)
