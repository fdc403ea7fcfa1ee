ziradizi_unit_test(products_progress_tests
  SOURCES tests/products_progress_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES updates_products_progress)
