# Macros in build-description texts.
ziradizi_unit_test(components_macros_tests
  SOURCES tests/macros_test.cpp
  USES messages)
