# The error type, internal errors, the checked pointers and the one
# failure of every placeholder.
ziradizi_unit_test(core_errors_tests
  SOURCES tests/error_test.cpp tests/checked_pointer_test.cpp
          tests/not_available_test.cpp
  USES core)
