# The catalogue records, the build choice for an OS and addon compatibility.
ziradizi_unit_test(catalogue_records_tests
  SOURCES tests/records_test.cpp
  USES catalogue)
