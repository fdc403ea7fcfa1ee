# The yum configurator and installer. The pure parts (the repository file,
# the "yum info" reader, the helper's command line and answer) run
# anywhere; the rest runs in the sandbox, one case each, with the stand-ins
# of yum (tests/standins/yum as /usr/bin/yum) and of the helper program
# (tests/standins/yum-helper), the real rpm, and the fixture packages of
# the tool source that the case tool_source generates once per test run
# (driver/tests/tools_cli.cmake).
ziradizi_unit_test(yum_tests
  SOURCES tests/yum_test.cpp
  USES product_test_support package_tools)
target_compile_definitions(yum_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")

ziradizi_test_program(yum_sandbox_tests
  SOURCES tests/yum_sandbox_test.cpp
  USES product_test_support package_tools)
target_compile_definitions(yum_sandbox_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source"
  YUM_TOOL_SOURCE="${PROJECT_BINARY_DIR}/tests/tool-source"
  YUM_STANDIN="${PROJECT_SOURCE_DIR}/tests/standins/yum"
  YUM_HELPER_STANDIN="${PROJECT_SOURCE_DIR}/tests/standins/yum-helper"
  YUM_HELPER_TEXT="${PROJECT_SOURCE_DIR}/package_tools/yum/yum_install.py")
# Each case needs the tool source.
ziradizi_system_test_cases(yum_sandbox_tests TIMEOUT 180 FIXTURES tool_source)
add_dependencies(yum_tests yum_sandbox_tests)
