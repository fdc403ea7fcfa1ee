# The lazy-addon sources over builds of the fixture update source.
ziradizi_unit_test(lazy_addon_tests
  SOURCES tests/lazy_addon_test.cpp tests/product_test_support.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES sources_product configurators_base)
target_compile_definitions(lazy_addon_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
