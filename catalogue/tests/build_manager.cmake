# The catalogue object: the walk, the queries and the release selection.
ziradizi_unit_test(catalogue_build_manager_tests
  SOURCES tests/build_manager_test.cpp
  USES catalogue)
