# The micro-update manager of this build. The feedback permission beside it
# is shown where it is set, by the build loader's tests.
ziradizi_unit_test(updates_micro_updates_tests
  SOURCES tests/micro_updates_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES updates_micro_updates core)
