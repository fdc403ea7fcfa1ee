# Random letters from a byte source.
ziradizi_unit_test(core_random_letters_tests
  SOURCES tests/random_letters_test.cpp
  USES core)
