# The configurator base's lifecycle, its package lookup and the
# auto_configurator holder.
ziradizi_unit_test(configurators_base_tests
  SOURCES tests/system_specific_configurator_test.cpp
  USES packages core)
