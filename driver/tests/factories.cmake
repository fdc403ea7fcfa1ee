# The shared choices of the front ends: configurator, installer, system
# source, installation type, release selection, mirroring, web failure record.
ziradizi_unit_test(factories_tests
  SOURCES tests/factories_test.cpp
  USES driver)
