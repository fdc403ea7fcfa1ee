# The remote status server, the status report and the additional-source
# reports.
#
# Pure logic (the alarm schedule, the cookie comparison, the progress
# element, the source reports) runs anywhere. Everything that touches the
# fixed lock file, segment key or port runs in the sandbox, one sandbox per
# case, in English and in UTC.
ziradizi_unit_test(status_unit_tests
  SOURCES tests/status_unit_test.cpp tests/status_source_reports_test.cpp
  USES driver)

ziradizi_test_program(status_sandbox_tests
  SOURCES tests/status_sandbox_test.cpp
  USES driver)
ziradizi_system_test_cases(status_sandbox_tests)

ziradizi_test_program(status_daemon_tests
  SOURCES tests/status_daemon_test.cpp
  USES driver status_test_client)
target_compile_definitions(status_daemon_tests PRIVATE
  STATUS_SERVER_START="$<TARGET_FILE:status_server_start>"
  STATUS_FIXTURE="$<TARGET_FILE:status_fixture>"
  ZIRADIZI_BINARY="$<TARGET_FILE:zedeviduv_ozozirovi>"
  ZIRADIZI_SCRIPT_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/script-source")
add_dependencies(status_daemon_tests status_server_start status_fixture locktool zedeviduv_ozozirovi)
ziradizi_system_test_cases(status_daemon_tests)

# Building the unit tests also builds what the system tests run.
add_dependencies(status_unit_tests status_sandbox_tests status_daemon_tests)
