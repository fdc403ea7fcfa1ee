# The error type, internal errors and the checked pointers.
ziradizi_unit_test(core_errors_tests
  SOURCES tests/error_test.cpp tests/checked_pointer_test.cpp
  USES core)
