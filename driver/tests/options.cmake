# The options: defaults, order of configuration, command line, rc file,
# environment and the per-product settings file.
ziradizi_unit_test(options_tests
  SOURCES tests/options_test.cpp tests/rc_settings_test.cpp
  USES driver)
target_compile_definitions(options_tests PRIVATE
  OPTIONS_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
