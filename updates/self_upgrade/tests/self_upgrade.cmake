# The installer version that the catalogue demands, and the cached name of a
# new executable.
ziradizi_unit_test(self_upgrade_tests
  SOURCES tests/self_upgrade_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES updates_self_upgrade)
