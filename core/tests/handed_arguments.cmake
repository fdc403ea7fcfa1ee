# The secret words of a started installer's arguments, handed over in the
# environment.
ziradizi_unit_test(core_handed_arguments_tests
  SOURCES tests/handed_arguments_test.cpp
  USES core)
