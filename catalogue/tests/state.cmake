# The installation state of releases, the update modes and the removal of
# releases that cannot be installed.
ziradizi_unit_test(catalogue_state_tests
  SOURCES tests/state_test.cpp
  USES catalogue)
