# The install run over shell-script packages: the fixture's scripts copied
# into a temporary directory, run by "sh" in dependency order, and a failing
# script's error and error-report lines.
ziradizi_unit_test(installers_script_install_tests SANDBOX
  SOURCES tests/script_install_test.cpp
  USES installers)
target_compile_definitions(installers_script_install_tests PRIVATE
  ZIRADIZI_SCRIPT_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/script-source/")
