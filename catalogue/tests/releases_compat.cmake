# The compatibility check of the selected releases.
ziradizi_unit_test(releases_compat_tests
  SOURCES tests/releases_compat_test.cpp
  USES catalogue)
