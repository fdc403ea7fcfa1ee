# The release and OS list reports over small in-memory catalogues.
ziradizi_unit_test(releases_reports_tests
  SOURCES tests/releases_reports_test.cpp
  USES driver)
