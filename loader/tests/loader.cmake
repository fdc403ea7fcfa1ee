# The loaded fixture builds (tests/loader_test_support.h), shared with the
# installers' and the driver's tests.
ziradizi_test_support(loader_test_support
  SOURCES tests/loader_test_support.cpp
  USES loader)

# The build loader over the fixture update source and over small update
# sources written by the tests, the installation-types data, the build
# description guard (over a local source and the loopback HTTP server) and
# the memory held across repeated loads.
ziradizi_unit_test(catalogue_loader_tests
  SOURCES tests/build_loader_fixture_test.cpp tests/build_loader_variants_test.cpp
          tests/inst_types_test.cpp tests/inf3_guard_test.cpp tests/catalogue_memory_test.cpp
  USES download_test_support loader_test_support loader)
target_compile_definitions(catalogue_loader_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers"
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
# Compiled on their own, not with the rest of their program: their
# file-local helpers share names with those of its other files.
set_source_files_properties(tests/build_loader_variants_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
