# The lazy-addon sources over builds of the fixture update source.
ziradizi_unit_test(lazy_addon_tests
  SOURCES tests/lazy_addon_test.cpp
  USES product_test_support loader packages)
target_compile_definitions(lazy_addon_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
