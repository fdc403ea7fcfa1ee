# The start-up's policies: handler table, proxy export, run-mode dispatch.
ziradizi_unit_test(startup_tests
  SOURCES tests/startup_test.cpp
  USES driver)

# The executable and the probe in the sandbox, one sandbox per case.
ziradizi_system_script(tests/system/startup_binary.sh TIMEOUT 120)

# The same start-up with the probe's test entries.
ziradizi_system_script(tests/system/startup_probe.sh TIMEOUT 120)
