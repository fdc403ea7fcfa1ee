# The configurator base's lifecycle and the auto_configurator holder.
ziradizi_unit_test(configurators_tests
  SOURCES tests/system_specific_configurator_test.cpp
  USES configurators)
