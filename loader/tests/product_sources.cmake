# Builds loaded from the fixture update source and scratch sources
# (tests/product_test_support.h), shared with the package tools' tests.
ziradizi_test_support(product_test_support
  SOURCES tests/product_test_support.cpp
  USES loader
  DEFINITIONS ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")

# The product package sources, the source of installed standard products
# and the source manager, over a scratch update source that is read in place
# and through a loopback HTTP server.
ziradizi_unit_test(product_sources_tests
  SOURCES tests/source_tarvo_test.cpp tests/source_sys_std_source_test.cpp
          tests/source_manager_test.cpp
  USES download_test_support product_test_support loader)
target_compile_definitions(product_sources_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers"
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
# Compiled on their own, not with the rest of their program: their
# file-local helpers share names with those of its other files.
set_source_files_properties(tests/source_manager_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
