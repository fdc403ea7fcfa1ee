# The run's FreeBSD settings and the confirmation hook.
ziradizi_unit_test(freebsd_settings_tests
  SOURCES tests/freebsd_settings_test.cpp
  USES package_tools core)
