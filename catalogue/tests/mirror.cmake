# Mirroring: the catalogue walk that picks the builds and the steps that copy
# a build, against the scripted HTTP server of the download tests; the yum
# metadata rows run createrepo_c over the .rpm fixtures of the packages tests
# (CTest fixture packages_rpm_fixtures).
ziradizi_test_program(catalogue_mirror_tests
  SOURCES tests/mirror_test.cpp
  USES download_test_support catalogue)
target_compile_definitions(catalogue_mirror_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers"
  ZIRADIZI_RPM_FIXTURES_DIR="${ZIRADIZI_RPM_FIXTURES_DIR}")
gtest_discover_tests(catalogue_mirror_tests
  NO_PRETTY_VALUES
  TEST_PREFIX "catalogue_mirror_tests."
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  PROPERTIES LABELS unit FIXTURES_REQUIRED packages_rpm_fixtures
  DISCOVERY_TIMEOUT 60)
