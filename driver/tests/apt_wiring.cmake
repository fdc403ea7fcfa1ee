# The configurator chooser and the installer factory over the fixture
# update source's Debian build: the APT configurator and its installer.
# It compares the real /etc/apt before and after, so it runs in the sandbox.
ziradizi_test_program(apt_wiring_tests
  SOURCES tests/apt_wiring_test.cpp
  USES loader_test_support driver)
target_compile_definitions(apt_wiring_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source"
  ZIRADIZI_SOURCE_TREE="${PROJECT_SOURCE_DIR}"
  ZIRADIZI_BUILD_TREE="${PROJECT_BINARY_DIR}")
ziradizi_system_test_cases(apt_wiring_tests TIMEOUT 60)
