# The configurator base's lifecycle, its package lookup and the
# auto_configurator holder; the confirmation hook.
ziradizi_unit_test(configurators_base_tests
  SOURCES tests/system_specific_configurator_test.cpp tests/freebsd_settings_test.cpp
  USES configurators_base packages core)
