# The librpm transaction in a forked child against a scratch package
# database under a temporary HOME. The packages carry no files, so nothing
# outside the temporary directory changes; they are built once per test run
# by the fixture "installers_rpmtx_fixtures".
set(ZIRADIZI_RPMTX_FIXTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/rpmtx-fixtures)
add_test(NAME installers_rpmtx_fixtures
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/make-rpmtx-fixtures.sh
                 ${ZIRADIZI_RPMTX_FIXTURES_DIR})
set_tests_properties(installers_rpmtx_fixtures PROPERTIES
  FIXTURES_SETUP installers_rpmtx_fixtures LABELS unit)

ziradizi_test_program(installers_rpm_transaction_tests
  SOURCES tests/rpm_transaction_test.cpp
  USES installers)
target_compile_definitions(installers_rpm_transaction_tests PRIVATE
  ZIRADIZI_RPMTX_FIXTURES_DIR="${ZIRADIZI_RPMTX_FIXTURES_DIR}")
ziradizi_unit_cases(installers_rpm_transaction_tests SANDBOX FIXTURES installers_rpmtx_fixtures)
