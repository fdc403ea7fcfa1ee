# The reporter base and the XML status document.
ziradizi_unit_test(reporter_tests
  SOURCES tests/reporter_test.cpp
  USES driver)
