# The hold-pattern and downgrade checks of the resolved package set.
ziradizi_unit_test(package_set_checks_tests
  SOURCES tests/package_set_checks_test.cpp
  USES installers resolver_test_harness)
