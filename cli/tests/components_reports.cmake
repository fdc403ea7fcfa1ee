# The component, options, installation-types and package reports over trees,
# settings and packages built in code.
ziradizi_unit_test(components_reports_tests
  SOURCES tests/components_reports_test.cpp tests/packages_report_test.cpp
  USES driver)
target_compile_definitions(components_reports_tests PRIVATE
  ZIRADIZI_CLI_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
# Compiled on their own, not with the rest of their program: their
# file-local helpers share names with those of its other files.
set_source_files_properties(tests/packages_report_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
