# The command-line flow, in-process over the fixture update source: the
# catalogue steps, and the configurator guard of the component steps.
ziradizi_unit_test(command_line_flow_tests
  SOURCES tests/command_line_flow_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES driver)
target_compile_definitions(command_line_flow_tests PRIVATE
  ZIRADIZI_FIXTURE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source/")
