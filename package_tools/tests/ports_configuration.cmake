# The setters of the FreeBSD ports settings record.
ziradizi_unit_test(ports_configuration_tests
  SOURCES tests/ports_configuration_test.cpp
  USES package_tools)
