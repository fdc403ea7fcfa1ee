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
ziradizi_unit_cases(catalogue_mirror_tests FIXTURES packages_rpm_fixtures)
