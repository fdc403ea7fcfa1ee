# The start report: its reader's early stop, and the launcher's report that
# a started program takes from its environment.
ziradizi_unit_test(core_start_report_tests
  SOURCES tests/start_report_test.cpp
  USES core)
