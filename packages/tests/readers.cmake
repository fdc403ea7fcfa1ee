# The package file readers.
#
# .rpm files: the fixtures are built from tests/fixtures/*.spec by rpmbuild
# once per test run, by the CTest fixture "packages_rpm_fixtures", into the
# build-tree directory ZIRADIZI_RPM_FIXTURES_DIR (a cache entry, so that the
# tests of other folders can use the same packages: require the fixture and
# pass the directory on as this file does).
set(ZIRADIZI_RPM_FIXTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/rpm-fixtures
    CACHE INTERNAL "Directory of the .rpm fixtures built by the packages_rpm_fixtures test fixture")
add_test(NAME packages_rpm_fixtures
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/make-rpm-fixtures.sh ${ZIRADIZI_RPM_FIXTURES_DIR})
set_tests_properties(packages_rpm_fixtures PROPERTIES FIXTURES_SETUP packages_rpm_fixtures LABELS unit)

# RPMPackage against rpm -qp on the fixtures.
ziradizi_test_program(packages_rpm_reader_tests
  SOURCES tests/rpm_package_test.cpp
  USES packages)
target_compile_definitions(packages_rpm_reader_tests PRIVATE
  ZIRADIZI_RPM_FIXTURES_DIR="${ZIRADIZI_RPM_FIXTURES_DIR}")
ziradizi_unit_cases(packages_rpm_reader_tests FIXTURES packages_rpm_fixtures)

# DebPackage on .deb files that dpkg-deb builds at test time, StdPackage's
# file-name rule, and PkgPackage over the fixture ports tree through the
# FreeBSD stand-in make (bmake).
ziradizi_unit_test(packages_reader_tests
  SOURCES tests/deb_package_test.cpp tests/std_package_test.cpp tests/pkg_package_test.cpp
  USES packages)
target_compile_definitions(packages_reader_tests PRIVATE ZIRADIZI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
