# The script-package and RPM installers' resolution over a small repository
# and component tree, and what this build refuses to do.
ziradizi_unit_test(installers_tests SANDBOX
  SOURCES tests/resolve_all_test.cpp
  USES installers resolver_test_harness)
