# The zypper configurator and installer. The pure parts (command lines,
# the dry run's summary and messages, "zypper info") run anywhere; the rest
# runs the real zypper and rpm, one sandbox per case, over the tool source
# that the case tool_source generates once per test run
# (driver/tests/tools_cli.cmake).
ziradizi_unit_test(zypper_tests
  SOURCES tests/zypper_test.cpp
  USES package_tools)

ziradizi_test_program(zypper_sandbox_tests
  SOURCES tests/zypper_sandbox_test.cpp
  USES product_test_support package_tools)
target_compile_definitions(zypper_sandbox_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source"
  ZYPPER_TOOL_SOURCE="${PROJECT_BINARY_DIR}/tests/tool-source"
  ZYPPER_REPLAY="${PROJECT_SOURCE_DIR}/tests/standins/zypper-replay")
# Each case needs the tool source.
ziradizi_system_test_cases(zypper_sandbox_tests TIMEOUT 180 FIXTURES tool_source)
add_dependencies(zypper_tests zypper_sandbox_tests)
