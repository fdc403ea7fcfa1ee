# The up2date configurator and installer and the Red Hat network check. The
# pure parts (the release test, command lines, source lines and the sources
# file's block) run anywhere; the rest touches the fixed paths
# (/etc/sysconfig/rhn, the script's directory under /tmp) and runs the
# project's up2date-nox stand-in and the configuration script under
# /usr/bin/python3 with the fake client module, one sandbox per case.
ziradizi_unit_test(up2date_tests
  SOURCES tests/up2date_test.cpp
  USES package_tools)

ziradizi_test_program(up2date_sandbox_tests
  SOURCES tests/up2date_sandbox_test.cpp
  USES product_test_support package_tools)
target_compile_definitions(up2date_sandbox_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source"
  UP2DATE_STANDINS="${PROJECT_SOURCE_DIR}/tests/standins")
ziradizi_system_test_cases(up2date_sandbox_tests TIMEOUT 120)
add_dependencies(up2date_tests up2date_sandbox_tests)

# The configuration script's contract against the fake client module of
# tests/standins/pyfakes, under ZIRADIZI_UP2DATE_SCRIPT_PYTHON (a developer
# with a Python 2 can run the same table under it).
set(ZIRADIZI_UP2DATE_SCRIPT_PYTHON /usr/bin/python3 CACHE FILEPATH
  "Interpreter that runs the up2date configuration script in its contract test")
add_test(NAME up2date_configure.contract
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/up2date_configure_test.py
          --interpreter ${ZIRADIZI_UP2DATE_SCRIPT_PYTHON}
          --script ${CMAKE_CURRENT_SOURCE_DIR}/up2date/up2date_configure.py
          --fakes ${PROJECT_SOURCE_DIR}/tests/standins/pyfakes)
set_tests_properties(up2date_configure.contract PROPERTIES LABELS unit)
