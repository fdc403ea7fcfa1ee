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

# The source in-process against the scripted server and local repositories
# (group "yum source"), and the element-by-element reader against the
# whole-document walk (group "reader equivalence").
ziradizi_test_program(source_repodata_tests
  SOURCES tests/source_repodata_test.cpp tests/repodata_equivalence_test.cpp tests/repodata_test_support.cpp
          tests/whole_document_repodata.cpp
  USES download_test_support sources)
target_compile_definitions(source_repodata_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${CMAKE_CURRENT_SOURCE_DIR}/tests/servers"
  ZIRADIZI_REPODATA_FIXTURES_DIR="${ZIRADIZI_REPODATA_FIXTURES_DIR}")
ziradizi_unit_cases(source_repodata_tests FIXTURES repodata_rpm_fixtures)
