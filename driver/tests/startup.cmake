# The start-up's policies: handler table, proxy export, run-mode dispatch.
ziradizi_unit_test(startup_tests
  SOURCES tests/startup_test.cpp
  USES driver)

# The executable and the probe in the sandbox, one sandbox per case.
ziradizi_system_script(tests/system/startup_binary.sh TIMEOUT 120)
# Twenty installs of root's beside two planting loops: about 90 s on two quiet
# cores, half as long again when the machine's other cores are busy.
ziradizi_timeout(planting_loops_timeout 300)
set_tests_properties(startup_binary.roots_installs_beside_planting_loops
  PROPERTIES TIMEOUT ${planting_loops_timeout})
# Skipped where the kernel writes no core into a crashed process's working
# directory (a core_pattern that pipes cores elsewhere).
set_tests_properties(startup_binary.crashes_leave_no_core PROPERTIES SKIP_RETURN_CODE 77)

# The same start-up with the probe's test entries.
ziradizi_system_script(tests/system/startup_probe.sh TIMEOUT 120)
