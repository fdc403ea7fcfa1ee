# The command-line flow, in-process over the fixture update source (and
# copies of it, local and served by the download tests' loopback HTTP
# server): the catalogue steps, the configurator guard of the component
# steps, and the installation steps with a recording installer.
ziradizi_unit_test(command_line_flow_tests SANDBOX
  SOURCES tests/command_line_flow_test.cpp
  USES download_test_support driver)
target_compile_definitions(command_line_flow_tests PRIVATE
  ZIRADIZI_FIXTURE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source/"
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers")

# The same flow with the machine's own package source, configurator and
# installer over a copy of the script-package source whose zf-spam script
# fails: the scripts write below /opt, so it runs only in the sandbox (in
# English, as the texts it expects).
ziradizi_test_program(command_line_flow_sandbox_tests
  SOURCES tests/command_line_flow_sandbox_test.cpp
  USES driver)
target_compile_definitions(command_line_flow_sandbox_tests PRIVATE
  ZIRADIZI_SCRIPT_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/script-source")
ziradizi_system_test(command_line_flow_sandbox.script_failure
  COMMAND env -u LANG -u LC_ALL -u LC_MESSAGES -u LANGUAGE
          $<TARGET_FILE:command_line_flow_sandbox_tests>
  TIMEOUT 120)
# Building the unit tests also builds what the system test runs.
add_dependencies(command_line_flow_tests command_line_flow_sandbox_tests)
