# Loading the catalogue from an update source: the fixture update source,
# the catalogue file's variants, names and roots, and the installer-version
# check; over a local source and over the loopback HTTP and FTP servers of
# the download tests.
ziradizi_unit_test(catalogue_loading_tests
  SOURCES tests/loading_test.cpp tests/loading_wire_test.cpp
  USES download_test_support catalogue)
target_compile_definitions(catalogue_loading_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers"
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
