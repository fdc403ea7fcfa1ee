# The yum metadata source and the repomd.xml reader.
#
# .rpm files: zf-extra and zf-other are built from tests/fixtures/*.spec by
# rpmbuild once per test run, by the CTest fixture "repodata_rpm_fixtures",
# into the build-tree directory ZIRADIZI_REPODATA_FIXTURES_DIR (a cache
# entry, so that the tests of other folders can use the same packages:
# require the fixture and pass the directory on as this file does).
set(ZIRADIZI_REPODATA_FIXTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/repodata-fixtures
    CACHE INTERNAL "Directory of the .rpm files built by the repodata_rpm_fixtures test fixture")
add_test(NAME repodata_rpm_fixtures
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/make-repodata-fixtures.sh
                 ${ZIRADIZI_REPODATA_FIXTURES_DIR})
set_tests_properties(repodata_rpm_fixtures PROPERTIES FIXTURES_SETUP repodata_rpm_fixtures LABELS unit)
